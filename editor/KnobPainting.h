#pragma once

#include <JuceHeader.h>

#include <array>

// Geometry and painting of the main rotary knobs and of the level-change
// overlay drawn inside the threshold knob.
namespace vorla
{
// Arc angles, clockwise from 12 o'clock: the travel starts just past 6 o'clock
// and sweeps about 237 degrees.
constexpr float knobArcStartAngle = 3.1447344f;  // 1.001 pi
constexpr float knobArcEndAngle = 7.288495f;     // 2.32 pi
constexpr float knobArcSweep = 4.1437607f;       // 1.319 pi
constexpr float knobArcStrokeWidth = 7.0f;

// The proportion of the travel at which the value arc points straight up.
constexpr double knobTopProportion = 0.7573919892311096;

struct KnobGeometry
{
    float centreX = 0.0f, centreY = 0.0f;
    float diameter = 0.0f, radius = 0.0f;
    float arcRadius = 0.0f; // no arcs when 0 or below
};

KnobGeometry computeKnobGeometry (int x, int y, int width, int height);

// One band of the overlay: the part of the inner circle between the centre
// line and `depth` pixels above (up) or below it.
struct OverlaySegment
{
    bool up = true;
    juce::Colour colour;
    int depth = 0;
};

struct LevelChangeOverlayPlan
{
    int innerRadius = 0; // H: radius of the inner circle
    int centreX = 0, centreY = 0;

    std::array<OverlaySegment, 4> segments {};
    int numSegments = 0;

    bool hasChangeLine = false;
    int changeLineY = 0;
    juce::Colour changeLineColour;
};

// What the overlay draws for the given boost (>= 0), cut (<= 0) and change, all dB.
LevelChangeOverlayPlan planLevelChangeOverlay (float arcRadius, float centreX, float centreY,
                                               float boostDb, float cutDb, float changeDb);

void paintLevelChangeOverlay (juce::Graphics& g, const LevelChangeOverlayPlan& plan);

// Body, track arc and value arc of a main knob; the overlay (when given) goes
// over the body and under the arcs.
void paintMainKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPosition,
                    bool enabled, const LevelChangeOverlayPlan* overlay);
} // namespace vorla
