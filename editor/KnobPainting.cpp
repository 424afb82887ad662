/*
 * Turns knob bounds and level-change amounts into plain numbers, then paints from them.
 * paintMainKnob derives the geometry, fills the body, draws an optional overlay plan, then the
 * track and value arcs. planLevelChangeOverlay maps boost, cut and change dB onto up to four bands
 * of an inner circle plus one horizontal line; paintLevelChangeOverlay only replays that plan.
 * Twelve dB fills one band's full inner radius, so the overlay saturates at 24 dB.
 */
#include "editor/KnobPainting.h"

#include "editor/VorlaColours.h"

#include <cmath>

namespace vorla
{
namespace
{
// Dark shades fill the first 12 dB of a band and light shades the 12 dB beyond it.
const juce::Colour boostDark { 0xff3f9e5f };
const juce::Colour boostLight { 0xffa5e8ba };
const juce::Colour cutDark { 0xffb84a44 };
const juce::Colour cutLight { 0xffff5f52 };

// Uses the current rounding mode, which by default rounds halves to even, so 2.5 becomes 2.
int roundToNearest (float v) { return (int) std::nearbyint (v); }

void addSegment (LevelChangeOverlayPlan& plan, bool up, juce::Colour colour, float fraction)
{
    // Depth is the clamped fraction of the inner radius: radius 26 with fraction 0.5 gives 13 px,
    // and a fraction at or below zero adds no segment.
    const int depth = roundToNearest ((float) plan.innerRadius * juce::jlimit (0.0f, 1.0f, fraction));

    if (depth <= 0)
        return;

    // At most four calls happen per plan (two for boost, two for cut), so the four slots always
    // suffice.
    plan.segments[(size_t) plan.numSegments++] = { up, colour, depth };
}

juce::Colour brightenedChangeColour (juce::Colour towards)
{
    // Moves 72% of the way from white to the target colour, then darkens it slightly and raises
    // its saturation; used for the line past 12 dB.
    return juce::Colours::white.interpolatedWith (towards, 0.72f).withMultipliedBrightness (0.86f).withMultipliedSaturation (1.3f);
}
} // namespace

KnobGeometry computeKnobGeometry (int x, int y, int width, int height)
{
    // Leaves a 2 px margin on each side: bounds of 100 x 80 give a 96 x 76 box centred within
    // them.
    const float bw = juce::jmax (0.0f, (float) width - 4.0f);
    const float bh = juce::jmax (0.0f, (float) height - 4.0f);

    KnobGeometry k;
    k.centreX = (float) x + 2.0f + bw * 0.5f;
    k.centreY = (float) y + 2.0f + bh * 0.5f;
    // The smaller side minus 4, floored at 8: 96 x 76 gives diameter 72, radius 36 and arc radius
    // 31.75, which keeps the 7 px stroke's outer edge 0.75 px inside the body.
    k.diameter = juce::jmax (8.0f, juce::jmin (bw, bh) - 4.0f);
    k.radius = k.diameter * 0.5f;
    k.arcRadius = k.radius - 3.5f - 0.75f;
    return k;
}

LevelChangeOverlayPlan planLevelChangeOverlay (float arcRadius, float centreX, float centreY,
                                               float boostDb, float cutDb, float changeDb)
{
    LevelChangeOverlayPlan plan;
    // Keeps the inner circle 5 px inside the arc's centre line: arc radius 31.75 gives 26.
    plan.innerRadius = (int) std::floor (arcRadius - 5.0f);
    plan.centreX = roundToNearest (centreX);
    plan.centreY = roundToNearest (centreY);

    const auto h = (float) plan.innerRadius;

    // Boost under 0.05 dB draws nothing. For 18 dB, the dark fraction 1.5 clamps to the full 26 px
    // up, and the light band (0.5) adds 13 px up, drawn over it.
    if (boostDb >= 0.05f)
    {
        const float b = juce::jmin (boostDb, 24.0f);
        addSegment (plan, true, boostDark.withAlpha (0.55f), b / 12.0f);
        addSegment (plan, true, boostLight.withAlpha (0.8f), (b - 12.0f) / 12.0f);
    }

    if (cutDb <= -0.05f)
    {
        // m is the cut's magnitude, capped at 24; a cut of -6 dB gives a dark band 13 px down and
        // no light band.
        const float m = -juce::jmax (cutDb, -24.0f);
        addSegment (plan, false, cutDark.withAlpha (0.55f), m / 12.0f);
        addSegment (plan, false, cutLight.withAlpha (0.8f), (m - 12.0f) / 12.0f);
    }

    // Within 12 dB the line sits at the change's distance from the centre: +6 dB on radius 26 puts
    // it 13 px above centre.
    const float v = juce::jlimit (-24.0f, 24.0f, changeDb);
    const float magnitude = std::abs (v);

    if (magnitude >= 0.05f)
    {
        plan.hasChangeLine = true;

        if (magnitude <= 12.0f)
        {
            const int offset = roundToNearest (magnitude / 12.0f * h);
            plan.changeLineY = v >= 0.0f ? plan.centreY - offset : plan.centreY + offset;
            plan.changeLineColour = juce::Colour (0xfff5f5f7).withAlpha (0.95f);
        }
        else
        {
            // Past 12 dB the line restarts from the opposite edge and moves back towards the
            // centre: +18 dB gives offset 13, so the line sits at centreY + 26 - 13, which is 13
            // px below centre; at 24 dB it reaches the centre.
            const int offset = roundToNearest (h * juce::jlimit (0.0f, 1.0f, (magnitude - 12.0f) / 12.0f));

            if (v > 0.0f)
            {
                plan.changeLineY = plan.centreY + plan.innerRadius - offset;
                plan.changeLineColour = brightenedChangeColour (boostLight);
            }
            else
            {
                plan.changeLineY = plan.centreY - plan.innerRadius + offset;
                plan.changeLineColour = brightenedChangeColour (cutLight);
            }
        }
    }

    return plan;
}

void paintLevelChangeOverlay (juce::Graphics& g, const LevelChangeOverlayPlan& plan)
{
    const int h = plan.innerRadius;
    const int cx = plan.centreX, cy = plan.centreY;

    // The centre line is drawn even when there are no segments, as the zero reference.
    g.setColour (colours::outline.withAlpha (0.65f));
    g.drawLine ((float) (cx - h), (float) cy, (float) (cx + h), (float) cy, 1.0f);

    for (int i = 0; i < plan.numSegments; ++i)
    {
        const auto& segment = plan.segments[(size_t) i];

        juce::Graphics::ScopedSaveState state (g);
        // Each band is the whole inner circle clipped to the strip between the centre line and its
        // depth; the saved state restores the clip after every segment.
        g.reduceClipRegion (segment.up ? juce::Rectangle<int> (cx - h, cy - segment.depth, 2 * h, segment.depth)
                                       : juce::Rectangle<int> (cx - h, cy, 2 * h, segment.depth));
        g.setColour (segment.colour);
        g.fillEllipse ((float) (cx - h), (float) (cy - h), (float) (2 * h), (float) (2 * h));
    }

    // Clipped to the inner circle so the 3 px line never shows outside it; skipped when the inner
    // radius is 0 or less.
    if (plan.hasChangeLine && h > 0)
    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path circle;
        circle.addEllipse ((float) (cx - h), (float) (cy - h), (float) (2 * h), (float) (2 * h));
        g.reduceClipRegion (circle);
        g.setColour (plan.changeLineColour);
        g.drawLine ((float) (cx - h), (float) plan.changeLineY, (float) (cx + h), (float) plan.changeLineY, 3.0f);
    }
}

void paintMainKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPosition,
                    bool enabled, const LevelChangeOverlayPlan* overlay)
{
    const auto k = computeKnobGeometry (x, y, width, height);

    // Body first, then the overlay, then the arcs, so the arcs stay on top.
    g.setColour (colours::field);
    g.fillEllipse (k.centreX - k.radius, k.centreY - k.radius, k.diameter, k.diameter);

    if (overlay != nullptr)
        paintLevelChangeOverlay (g, *overlay);

    // A knob too small for arcs still keeps its body and overlay.
    if (k.arcRadius <= 0.0f)
        return;

    const juce::PathStrokeType stroke (knobArcStrokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (k.centreX, k.centreY, k.arcRadius, k.arcRadius, 0.0f, knobArcStartAngle, knobArcEndAngle, true);
    g.setColour (colours::outline.withAlpha (enabled ? 0.52f : 0.28f));
    g.strokePath (track, stroke);

    juce::Path value;
    // The value arc covers sliderPosition of the sweep: position 0.5 ends about 118.7 degrees
    // clockwise from the start angle.
    value.addCentredArc (k.centreX, k.centreY, k.arcRadius, k.arcRadius, 0.0f, knobArcStartAngle,
                         knobArcStartAngle + knobArcSweep * sliderPosition, true);
    g.setColour (enabled ? colours::accent : colours::accent.withAlpha (0.35f));
    g.strokePath (value, stroke);
}
} // namespace vorla
