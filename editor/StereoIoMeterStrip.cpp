/*
 * Paints two level bars, left and right, on a rounded field, mapping linear level to height over a
 * -72 to +12 dB scale. Above a level of 1 (0 dBFS), the bar is split into a green part up to the 0
 * dB line and a red part above it. nextDisplayedMeterLevel supplies the falling motion of a shown
 * level, and meterLevelText the tooltip's readout.
 */
#include "editor/StereoIoMeterStrip.h"

#include "editor/VorlaColours.h"

#include <cmath>

namespace vorla
{
// Example: level 0.5 is -6.02 dB, which gives 65.98 / 84 of the scale, about 0.785.
float meterBarHeight (float level, float scaleHeight)
{
    if (! (level > 1.0e-9f))
        return 0.0f;

    if (level > 400.0f)
        return scaleHeight;

    const float db = 20.0f * std::log10 (level);

    if (db < -72.0f)
        return 0.0f;

    if (db > 12.0f)
        return scaleHeight;

    return scaleHeight * (72.0f + db) / 84.0f;
}

juce::String meterLevelText (float level)
{
    // Levels up to 1e-7, and NaN, read -inf; the readout bottoms out at -100 dB.
    if (! (level > 1.0e-7f))
        return "-inf";

    auto db = 20.0f * std::log10 (level);

    if (db <= -100.0f)
        db = -100.0f;

    return juce::String::formatted ("%.1f", (double) db) + " dBFS";
}

// A level rises at once but falls by at most 14 % per call: 1.0 then 0.86, 0.74 toward a silent
// input. It snaps to 0 below 1e-5.
float nextDisplayedMeterLevel (float shown, float incoming)
{
    if (incoming >= shown)
        return incoming;

    const float next = juce::jmax (0.86f * shown, incoming);
    return next < 0.00001f ? 0.0f : next;
}

// The two bars share the width minus 12 px. Example: width 30 gives barWidth 9, leftX 4 and rightX
// 17. zeroDbY uses 72 / 84, the height meterBarHeight gives for level 1.
MeterBarLayout computeMeterBarLayout (int width, int height)
{
    MeterBarLayout m;
    m.barWidth = juce::jmax (4.0f, (float) (width - 12) / 2.0f);
    m.leftX = 4.0f;
    m.rightX = m.barWidth + 8.0f;
    m.cornerSize = m.barWidth < 7.0f ? 2.0f : 2.5f;
    m.scaleHeight = juce::jmax (4.0f, (float) height - 8.0f);
    m.bottom = (float) height - 4.0f;
    m.zeroDbY = m.bottom - m.scaleHeight * 0.85714287f;
    return m;
}
} // namespace vorla

namespace
{
void fillSegment (juce::Graphics& g, float x, float top, float bottom, float width, float corner,
                  juce::Colour dark, juce::Colour light)
{
    g.setGradientFill (juce::ColourGradient (light, x, top, dark, x, bottom, false));
    g.fillRoundedRectangle (x, top, width, bottom - top, corner);
}

// At or below level 1 the bar is one green segment at least 1.5 px tall. Above that, green fills
// to zeroDbY and red goes from there to the top.
void paintBar (juce::Graphics& g, const vorla::MeterBarLayout& m, float x, float level)
{
    const juce::Colour greenDark (0xff14532d), greenLight (0xff86efac);
    const juce::Colour redDark (0xffb04242), redLight (0xffffcdd2);

    const float top = m.bottom - vorla::meterBarHeight (level, m.scaleHeight);
    const bool aboveZeroDb = level > 1.0f;

    if (! aboveZeroDb)
    {
        const float height = juce::jmax (1.5f, m.bottom - top);
        fillSegment (g, x, m.bottom - height, m.bottom, m.barWidth, m.cornerSize, greenDark, greenLight);
        return;
    }

    if (m.bottom - m.zeroDbY >= 1.0f)
        fillSegment (g, x, m.zeroDbY, m.bottom, m.barWidth, m.cornerSize, greenDark, greenLight);

    // Skips a red segment less than 1 px tall.
    if (m.zeroDbY - top >= 1.0f && top < m.zeroDbY)
        fillSegment (g, x, top, m.zeroDbY, m.barWidth, m.cornerSize, redDark, redLight);
}
} // namespace

void StereoIoMeterStrip::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> frame (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f));

    g.setColour (vorla::colours::field.withAlpha (0.92f));
    g.fillRoundedRectangle (frame, 4.0f);
    g.setColour (vorla::colours::outline.withAlpha (0.42f));
    g.drawRoundedRectangle (frame, 4.0f, 1.0f);

    const auto m = vorla::computeMeterBarLayout (getWidth(), getHeight());
    paintBar (g, m, m.leftX, leftLevel);
    paintBar (g, m, m.rightX, rightLevel);
}

// Appends the current left and right readings to the set tooltip each time it is asked for.
juce::String StereoIoMeterStrip::getTooltip()
{
    return juce::SettableTooltipClient::getTooltip() + " Now: L " + vorla::meterLevelText (leftLevel)
         + ", R " + vorla::meterLevelText (rightLevel) + ".";
}
