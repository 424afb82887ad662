/*
 * Tests the stereo I/O meter strip: the ballistics that set the shown level each tick, the mapping
 * from linear level to bar height on a dB scale, the bar layout, the tooltip that appends current
 * levels, and the colours of rendered bars. The pure functions are called directly, while the
 * strip itself is rendered to an image with renderComponent and sampled pixel by pixel.
 */
#include "editor/StereoIoMeterStrip.h"

#include "tests/support/EditorRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (MeterStripTest, BallisticsRiseAtOnceAndFallByATickFactor)
{
    // A higher input replaces the shown level at once. A lower input lets it fall by a factor of
    // 0.86 per tick, but never below the input, so 1.0 falling toward 0.9 shows 0.9.
    EXPECT_FLOAT_EQ (vorla::nextDisplayedMeterLevel (0.2f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ (vorla::nextDisplayedMeterLevel (0.5f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ (vorla::nextDisplayedMeterLevel (1.0f, 0.0f), 0.86f);
    EXPECT_FLOAT_EQ (vorla::nextDisplayedMeterLevel (1.0f, 0.9f), 0.9f);

    // Full scale followed by silence reads 0 from the 77th tick on.
    float shown = 1.0f;
    int ticks = 0;

    // The 1000-tick cap ends the loop if 0 is never reached. The expected count of 77 shows that
    // the decay lands on exactly 0, not on an ever smaller value.
    while (shown > 0.0f && ticks < 1000)
    {
        shown = vorla::nextDisplayedMeterLevel (shown, 0.0f);
        ++ticks;
    }

    EXPECT_EQ (ticks, 77);
}

TEST (MeterStripTest, BarHeightsOnTheDbScale)
{
    struct Case
    {
        float level, expectedHeight;
    };

    // The scale runs one unit per dB, from -72 dB at 0 to +12 dB at 84, so 0 dB sits at 72 and -36
    // dB at 36. Zero, NaN and anything at or below -72 dB give 0, and anything above +12 dB is
    // clamped to 84.
    const float s = 84.0f;
    const Case cases[] = {
        { 0.0f, 0.0f },
        { 1.0e-9f, 0.0f },
        { std::pow (10.0f, -73.0f / 20.0f), 0.0f },        // below -72 dB
        { std::pow (10.0f, -36.0f / 20.0f), 36.0f },       // -36 dB
        { 1.0f, 72.0f },                                   // 0 dB line at 72/84
        { 2.0f, 72.0f + 20.0f * std::log10 (2.0f) },       // +6 dB
        { std::pow (10.0f, 13.0f / 20.0f), s },            // above +12 dB
        { 500.0f, s },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        EXPECT_NEAR (vorla::meterBarHeight (c.level, s), c.expectedHeight, 1.0e-3f);
    }

    // For a 22x185 strip, the bars are 5 wide at x 4 and x 13 with their bottom at 181. The zero
    // line sits 72/84 of the 177-unit scale above the bottom.
    const auto m = vorla::computeMeterBarLayout (22, 185);
    EXPECT_FLOAT_EQ (m.barWidth, 5.0f);
    EXPECT_FLOAT_EQ (m.leftX, 4.0f);
    EXPECT_FLOAT_EQ (m.rightX, 13.0f);
    EXPECT_FLOAT_EQ (m.cornerSize, 2.0f);
    EXPECT_FLOAT_EQ (m.bottom, 181.0f);
    EXPECT_FLOAT_EQ (m.zeroDbY, 181.0f - 177.0f * 0.85714287f);

    // A level of 1.0 fills exactly to the 0 dB line.
    EXPECT_NEAR (m.bottom - vorla::meterBarHeight (1.0f, m.scaleHeight), m.zeroDbY, 1.0e-3f);
}

TEST (MeterStripTest, TooltipAddsTheCurrentLevels)
{
    StereoIoMeterStrip strip;
    strip.setTooltip ("Input level (peak, per channel).");
    // With no levels set, both channels read -inf.
    EXPECT_EQ (strip.getTooltip(), juce::String ("Input level (peak, per channel). Now: L -inf, R -inf."));

    // 2.0 is +6.0 dBFS and 0.5 is -6.0 dBFS, printed to one decimal.
    strip.setLevels (2.0f, 0.5f);
    EXPECT_EQ (strip.getTooltip(), juce::String ("Input level (peak, per channel). Now: L 6.0 dBFS, R -6.0 dBFS."));

    struct Case
    {
        float level;
        const char* text;
    };

    // Levels up to 1e-7 print -inf. Just above that, readings are floored at -100.0 dBFS, so
    // 1.1e-7 and 1e-5 print the same.
    const Case cases[] = {
        { 1.0e-7f, "-inf" },
        { 1.1e-7f, "-100.0 dBFS" },
        { 1.0e-5f, "-100.0 dBFS" },
        { 1.0e-4f, "-80.0 dBFS" },
        { 1.0f, "0.0 dBFS" },
        { 0.1f, "-20.0 dBFS" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vorla::meterLevelText (c.level), juce::String (c.text)) << c.level;
}

TEST (MeterStripTest, SilentBarsShowAGreenSliverAndLoudOnesGoRed)
{
    StereoIoMeterStrip strip;
    // The bounds match the layout computed above, so zeroDbY from computeMeterBarLayout is where
    // this strip draws its zero line.
    strip.setBounds (0, 0, 22, 185);

    const auto pixel = [] (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); };
    const auto isGreen = [] (juce::Colour c) { return c.getGreen() > c.getRed() + 30; };
    const auto isRed = [] (juce::Colour c) { return c.getRed() > c.getGreen() + 30; };

    auto silent = vorla::test::renderComponent (strip);
    // x 6 lies inside the left bar (4..9). A silent bar still shows a green sliver just above the
    // bottom at 181, but nothing 5 pixels higher.
    EXPECT_TRUE (isGreen (pixel (silent, 6, 180)));   // the sliver at the foot
    EXPECT_FALSE (isGreen (pixel (silent, 6, 175)));

    strip.setLevels (2.0f, 1.0f);
    auto loud = vorla::test::renderComponent (strip);
    // Truncated to a pixel row: 5 rows below the line lies the green part of a bar, 4 rows above
    // it the red part.
    const int zeroLine = (int) vorla::computeMeterBarLayout (22, 185).zeroDbY;
    EXPECT_TRUE (isGreen (pixel (loud, 6, zeroLine + 5)));
    // The left channel at 2.0 (+6 dB) reaches above the zero line, so red is drawn there.
    EXPECT_TRUE (isRed (pixel (loud, 6, zeroLine - 4)));    // left: +6 dB above the line
    EXPECT_TRUE (isGreen (pixel (loud, 15, zeroLine + 5)));
    // x 15 lies in the right bar (13..18). At exactly 0 dB that bar ends on the line, so nothing
    // red is drawn above it.
    EXPECT_FALSE (isRed (pixel (loud, 15, zeroLine - 4)));  // right: exactly 0 dB
}
