/*
 * Geometry and state rules for the saturation pad, kept free of any component so they depend only
 * on the sizes and values passed in. padArea fits a square into the bounds. The label boxes, share
 * boxes, node position and hit tests all derive from that square, with pad Y measured upward (1 at
 * the top). cornerShares hands its inputs to the engine's saturationWeights. The two cycling rules
 * step the three-state corner controls.
 */
#include "eq/SaturationPadRules.h"

#include "engine/SaturationStage.h"

#include <cmath>

namespace vorla::pad
{
namespace
{
constexpr int labelWidth = 96;
constexpr int labelHeight = 18;
// 12 px reach, squared so it can be compared without a root.
constexpr float nodeReachSquared = 144.0f;

// A corner's side comes from its own pad coordinates: x below 0.5 is left, and y above 0.5 is top,
// because Y grows upward.
bool isLeftCorner (int corner) { return saturationCorners[(size_t) corner].cornerX < 0.5f; }
bool isTopCorner (int corner) { return saturationCorners[(size_t) corner].cornerY > 0.5f; }

float unit (float v) { return juce::jlimit (0.0f, 1.0f, v); }
} // namespace

juce::Rectangle<int> padArea (int width, int height)
{
    if (width <= 24 || height <= 24)
        return {};

    // Example for 400 x 300: m = 276, g = max(28, 46) = 46, side = 230, x = 12 + 50 + 23 = 85, y =
    // 12 + 0 + 23 = 35. At 52 px, m = 28 and g = 28, so side is 0 and there is no pad; at 53 px,
    // side is 1.
    const int m = juce::jmin (width, height) - 24;
    const int g = juce::jmax (28, m / 6);
    const int side = m - g;

    if (side < 1)
        return {};

    return { 12 + (width - 24 - m) / 2 + g / 2, 12 + (height - 24 - m) / 2 + g / 2, side, side };
}

juce::Rectangle<int> labelBox (const juce::Rectangle<int>& pad, int corner)
{
    // Left labels end 4 px before the pad (x - 100 + 96); right labels start 4 px after it. Top
    // labels sit 22 px above; bottom labels start 4 px below.
    const int left = isLeftCorner (corner) ? pad.getX() - 100 : pad.getRight() + 4;
    const int top = isTopCorner (corner) ? pad.getY() - 22 : pad.getBottom() + 4;
    return { left, top, labelWidth, labelHeight };
}

juce::Rectangle<int> shareBox (const juce::Rectangle<int>& pad, int corner)
{
    const auto label = labelBox (pad, corner);
    // The share number sits above a top label and below a bottom label.
    return { label.getX(), isTopCorner (corner) ? label.getY() - 15 : label.getY() + 19, labelWidth, 14 };
}

int labelAt (const juce::Rectangle<int>& pad, juce::Point<float> position)
{
    // Coordinates are truncated to whole pixels before the box test; -1 means no name was hit.
    const juce::Point<int> p ((int) position.x, (int) position.y);

    for (int corner = 0; corner < numCorners; ++corner)
        if (labelBox (pad, corner).contains (p))
            return corner;

    return -1;
}

juce::Point<float> nodePosition (const juce::Rectangle<int>& pad, float x, float y)
{
    const auto side = (float) pad.getWidth();
    // Y is inverted, so y = 1 is the square's top edge; values outside 0..1 are clamped to the
    // edges.
    return { (float) pad.getX() + unit (x) * side, (float) pad.getY() + (1.0f - unit (y)) * side };
}

bool isOnNode (const juce::Rectangle<int>& pad, float x, float y, juce::Point<float> position)
{
    const auto node = nodePosition (pad, x, y);
    const auto dx = position.x - node.x;
    const auto dy = position.y - node.y;
    return dx * dx + dy * dy <= nodeReachSquared;
}

bool isInsidePad (const juce::Rectangle<int>& pad, juce::Point<float> position)
{
    return position.x >= (float) pad.getX() && position.x < (float) pad.getRight()
        && position.y >= (float) pad.getY() && position.y < (float) pad.getBottom();
}

juce::Point<float> padPositionAt (const juce::Rectangle<int>& pad, juce::Point<float> position)
{
    const auto side = (float) pad.getWidth();
    // The inverse of nodePosition, clamped to 0..1. Example: with the pad at x 85 and side 230, a
    // pointer at x 200 gives 115 / 230 = 0.5.
    return { unit ((position.x - (float) pad.getX()) / side), 1.0f - unit ((position.y - (float) pad.getY()) / side) };
}

std::array<float, numCorners> cornerShares (float x, float y, const std::array<bool, numCorners>& cornerOff,
                                            bool bypassed)
{
    const auto on = [&cornerOff] (int corner) { return cornerOff[(size_t) corner] ? 0.0f : 1.0f; };

    // The engine's own blend, fed with plain on/off values.
    const auto w = vorla::saturationWeights (unit (x), unit (y), on (linearCorner), on (jfetCorner),
                                             on (opampCorner), on (transformerCorner), bypassed);
    return { w.linear, w.jfet, w.opamp, w.transformer };
}

int sharePercent (float share)
{
    if (share < 0.0f)
        return 0;

    if (share > 1.0f)
        return 100;

    // Rounded to the nearest percent, so 0.126 gives 13; values outside 0..1 give 0 or 100.
    return (int) std::lround (share * 100.0f);
}

MuteFlipState nextMuteFlipState (MuteFlipState current, bool forwards)
{
    // State 0 is plain, 1 is flipped and 2 is muted; mute outranks flip. Adding 3 before % keeps
    // backward steps non-negative: from plain, backwards gives 2 (muted, flip cleared), and from
    // muted, forwards gives plain.
    const int state = current.mute ? 2 : (current.flip ? 1 : 0);
    const int next = (state + (forwards ? 1 : -1) + 3) % 3;
    return { next == 2, next == 1 };
}

int nextOpampMode (int currentIndex, bool forwards)
{
    // The index is clamped to 0..2, then wrapped: 2 forwards gives 0, and 0 backwards gives 2.
    const int i = juce::jlimit (0, 2, currentIndex);
    return ((i + (forwards ? 1 : -1)) % 3 + 3) % 3;
}
} // namespace vorla::pad
