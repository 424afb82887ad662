#pragma once

#include <JuceHeader.h>

#include "engine/ParameterIds.h"

#include <array>

// The saturation pad's geometry, corner states and shares as plain functions,
// so they can be checked without a window. Pad coordinates: X 0 left to 1
// right, Y 0 bottom to 1 top.
namespace vorla::pad
{
constexpr int numCorners = 4;
constexpr int linearCorner = 0;
constexpr int jfetCorner = 1;
constexpr int opampCorner = 2;
constexpr int transformerCorner = 3;

// One corner of the pad: its name and the parameters its name cycles.
struct SaturationCornerSpec
{
    const char* label;
    const char* muteId;  // nullptr when the corner has none
    const char* flipId;  // nullptr when the corner has none
    const char* modeId;  // nullptr when the corner has none
    float cornerX;
    float cornerY;
};

inline constexpr std::array<SaturationCornerSpec, numCorners> saturationCorners { {
    { "Linear", vorla::ids::linearMute, nullptr, nullptr, 0.0f, 1.0f },
    { "JFET", vorla::ids::jfetMute, vorla::ids::jfetFlip, nullptr, 1.0f, 1.0f },
    { "OPAMP", nullptr, nullptr, vorla::ids::opampMode, 0.0f, 0.0f },
    { "TRANSFORMER", vorla::ids::xfmrMute, vorla::ids::xfmrFlip, nullptr, 1.0f, 0.0f },
} };

// "opampMode" indices.
constexpr int opampOn = 0;
constexpr int opampRetro = 1;
constexpr int opampBypass = 2;

// The pad square inside a component of this size; empty when the component
// is too small to hold one (then the pad draws nothing and ignores the mouse).
juce::Rectangle<int> padArea (int width, int height);

// The 96 x 18 box of a corner's name, diagonally outside its corner.
juce::Rectangle<int> labelBox (const juce::Rectangle<int>& pad, int corner);

// The 96 x 14 box of a corner's share, above a top corner's name or below a
// bottom corner's.
juce::Rectangle<int> shareBox (const juce::Rectangle<int>& pad, int corner);

// The corner whose name box holds the point (coordinates truncated), or -1.
int labelAt (const juce::Rectangle<int>& pad, juce::Point<float> position);

// Where the node of pad position (x, y) is drawn.
juce::Point<float> nodePosition (const juce::Rectangle<int>& pad, float x, float y);

// Within 12 pixels of the node.
bool isOnNode (const juce::Rectangle<int>& pad, float x, float y, juce::Point<float> position);

// Inside the pad square (floats; right and bottom edges outside).
bool isInsidePad (const juce::Rectangle<int>& pad, juce::Point<float> position);

// The pad position under a point, each coordinate limited to 0..1.
juce::Point<float> padPositionAt (const juce::Rectangle<int>& pad, juce::Point<float> position);

// The blend shares of Linear, JFET, OpAmp and Transformer for the node at
// (x, y) with these corners off: the same weights the audio engine uses.
std::array<float, numCorners> cornerShares (float x, float y, const std::array<bool, numCorners>& cornerOff,
                                            bool bypassed);

// A share as the whole percent the pad shows (0 to 100).
int sharePercent (float share);

// The next state of a corner with a mute and a flip parameter: 0 normal,
// 1 flipped, 2 off. Forwards: normal, flipped, off, normal; backwards the
// other way round.
struct MuteFlipState
{
    bool mute = false;
    bool flip = false;
};

MuteFlipState nextMuteFlipState (MuteFlipState current, bool forwards);

// The next "opampMode" index: On, Retro, Bypass, On forwards.
int nextOpampMode (int currentIndex, bool forwards);
} // namespace vorla::pad
