/*
 * Unit tests of the EQ plot's pure geometry and mapping helpers, with no panel or processor. Each
 * test builds an `EqPlotGeometry` from a fixed 600 x 200 plot at (8, 2) and a 400-point
 * logarithmic frequency table. The tests check pixel positions, clamping, node hit testing, region
 * tests on rounded coordinates, and the arithmetic behind drag, wheel, scope-window and grid
 * helpers. The expected values trace the margins and limits the helpers keep.
 */
#include "eq/EqPlotGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A logarithmic axis from 10 Hz to 20 kHz; the geometry takes any ascending table.
std::vector<float> logAxis (int n = 400)
{
    std::vector<float> t;
    for (int i = 0; i < n; ++i)
        t.push_back (10.0f * std::pow (2000.0f, (float) i / (float) (n - 1)));
    return t;
}

EqBandSnapshot node (int type, float freq, float gain)
{
    EqBandSnapshot b;
    b.type = type;
    b.freqHz = freq;
    b.gainDb = gain;
    b.inUse = true;
    return b;
}

// Left 8, top 2, right 608, bottom 202.
const juce::Rectangle<float> plot { 8.0f, 2.0f, 600.0f, 200.0f };
} // namespace

TEST (EqPlotGeometry, CurveAreaLevelsAndFrequencyMapping)
{
    const auto axis = logAxis();
    const vorla::EqPlotGeometry g (plot, axis, 12.0f);

    // 8 + 38: a 38 px strip left of the curve is kept for the dB scale, leaving 600 - 38 = 562 px
    // of curve.
    EXPECT_FLOAT_EQ (g.curveLeft, 46.0f);
    EXPECT_FLOAT_EQ (g.curveWidth, 562.0f);
    // One less than the curve width, so the last frequency lands on the last pixel.
    EXPECT_FLOAT_EQ (g.xSpan, 561.0f);

    // +r at the top, -r at the bottom, 0 dB in the middle.
    EXPECT_FLOAT_EQ (g.yOfDb (12.0f), 2.0f);
    // -range maps to the plot bottom (2 + 200), and 0 dB to the middle, 102.
    EXPECT_FLOAT_EQ (g.yOfDb (-12.0f), 202.0f);
    EXPECT_FLOAT_EQ (g.zeroY(), 102.0f);

    // Ends of the axis, outside frequencies held at the ends, and the inverse.
    EXPECT_FLOAT_EQ (g.xOfFrequency (10.0f), g.curveLeft);
    // Frequencies below the table's first entry are clamped to the left end, and those above its
    // last entry to the right end.
    EXPECT_FLOAT_EQ (g.xOfFrequency (1.0f), g.curveLeft);
    EXPECT_FLOAT_EQ (g.xOfFrequency (20000.0f), g.curveLeft + g.xSpan);
    EXPECT_FLOAT_EQ (g.xOfFrequency (90000.0f), g.curveLeft + g.xSpan);
    EXPECT_FLOAT_EQ (g.frequencyAtX (0.0f), 10.0f);
    // Positions past either end of the curve give the table's end frequencies.
    EXPECT_FLOAT_EQ (g.frequencyAtX (10000.0f), 20000.0f);

    for (const float f : { 31.0f, 440.0f, 1234.5f, 9999.0f })
        EXPECT_NEAR (g.frequencyAtX (g.xOfFrequency (f)), f, f * 1e-4f) << f;

    // A narrow plot keeps 32 px of curve; a range outside 2..24 is drawn at its limit.
    const vorla::EqPlotGeometry narrow ({ 0.0f, 0.0f, 50.0f, 100.0f }, axis, 30.0f);
    // 50 px of plot less the 32 px minimum of curve leaves 18. The requested range 30 is clamped
    // to 24, and 1 is raised to 2.
    EXPECT_FLOAT_EQ (narrow.curveLeft, 18.0f);
    EXPECT_FLOAT_EQ (narrow.range, 24.0f);
    EXPECT_FLOAT_EQ (vorla::EqPlotGeometry (plot, axis, 1.0f).range, 2.0f);

    // Too short a table: 1000 Hz everywhere.
    const std::vector<float> single { 50.0f };
    // A single-entry table yields 1000 Hz at every x.
    EXPECT_FLOAT_EQ (vorla::EqPlotGeometry (plot, single, 12.0f).frequencyAtX (300.0f), 1000.0f);
}

TEST (EqPlotGeometry, NodePositionsStayInsideThePlot)
{
    const auto axis = logAxis();
    const vorla::EqPlotGeometry g (plot, axis, 6.0f);

    // A cut band sits on the 0 dB line whatever its gain.
    EXPECT_FLOAT_EQ (g.nodePosition (node (3, 1000.0f, 9.0f)).y, g.zeroY());
    // Types 3 and 4 ignore their gain and sit at zero dB.
    EXPECT_FLOAT_EQ (g.nodePosition (node (4, 1000.0f, -9.0f)).y, g.zeroY());
    // Gains beyond the range sit at plot y + 1 and plot bottom - 16.
    EXPECT_FLOAT_EQ (g.nodePosition (node (0, 1000.0f, 20.0f)).y, 3.0f);
    // With range 6, +20 dB clamps to plot y + 1 = 3 and -20 dB to bottom - 16 = 186.
    EXPECT_FLOAT_EQ (g.nodePosition (node (0, 1000.0f, -20.0f)).y, 186.0f);
    // Type 5 follows its gain like an ordinary band.
    EXPECT_FLOAT_EQ (g.nodePosition (node (5, 1000.0f, 3.0f)).y, g.yOfDb (3.0f));
    // Frequencies outside the axis sit at its ends.
    EXPECT_FLOAT_EQ (g.nodePosition (node (0, 50000.0f, 0.0f)).x, g.curveLeft + g.xSpan);
    EXPECT_FLOAT_EQ (g.nodePosition (node (0, 2.0f, 0.0f)).x, g.curveLeft);
}

TEST (EqPlotGeometry, NodeHitTestTakesTheNearestAndTheLowerOnTies)
{
    const auto axis = logAxis();
    const vorla::EqPlotGeometry g (plot, axis, 12.0f);
    std::array<EqBandSnapshot, 8> bands {};

    bands[2] = node (0, 1000.0f, 3.0f);
    // Bands 2 and 5 share a position. The lower index wins the tie.
    bands[5] = node (0, 1000.0f, 3.0f); // same place: band 2 wins
    bands[6] = node (0, 5000.0f, 0.0f);
    bands[7] = node (0, 5000.0f, 0.0f);
    bands[7].inUse = false;             // not in use: never hit

    const auto p2 = g.nodePosition (bands[2]);
    EXPECT_EQ (vorla::findNearestNode (g, bands, p2, vorla::nodeHitReachSquared), 2);
    // A reach of 121 squared is 11 px: 11 px away hits, 11.1 px misses.
    EXPECT_EQ (vorla::findNearestNode (g, bands, p2 + juce::Point<float> (11.0f, 0.0f), 121.0f), 2);
    EXPECT_EQ (vorla::findNearestNode (g, bands, p2 + juce::Point<float> (11.1f, 0.0f), 121.0f), -1);
    // A reach of 14400 is 120 px, so a point 100 px away still finds band 2.
    EXPECT_EQ (vorla::findNearestNode (g, bands, p2 - juce::Point<float> (100.0f, 0.0f), 14400.0f), 2);

    const auto p6 = g.nodePosition (bands[6]);
    // Band 7 shares band 6's place but is out of use, so only band 6 can be hit.
    EXPECT_EQ (vorla::findNearestNode (g, bands, p6 + juce::Point<float> (0.0f, 3.0f), 121.0f), 6);

    const std::vector<float> single { 50.0f };
    // With a one-entry table no node is found, even at band 2's own position.
    EXPECT_EQ (vorla::findNearestNode (vorla::EqPlotGeometry (plot, single, 12.0f), bands, p2, 121.0f), -1);
}

TEST (EqPlotGeometry, RegionsUseTheRoundedPlotForEventPositions)
{
    const auto axis = logAxis();
    const vorla::EqPlotGeometry g ({ 8.4f, 2.6f, 100.0f, 50.0f }, axis, 12.0f);

    // The plot rounds to x 8, y 3, width 100, height 50. y 2 lies above it, and x 108 is the
    // exclusive right edge.
    EXPECT_TRUE (g.containsRounded ({ 8, 3 }));
    EXPECT_FALSE (g.containsRounded ({ 8, 2 }));
    EXPECT_FALSE (g.containsRounded ({ 108, 10 }));
    // The rounded curve starts at 8 + 38 = 46. The test counts x 46 as on the scale, 46.4 as past
    // it, and x 8 as not on it.
    EXPECT_TRUE (g.isOverDbScale ({ 46.0f, 10.0f }));
    EXPECT_FALSE (g.isOverDbScale ({ 46.4f, 10.0f }));
    EXPECT_FALSE (g.isOverDbScale ({ 8.0f, 10.0f }));
}

TEST (EqPlotGeometry, AddedTypeByPosition)
{
    struct Case { float fx, fy; int type; };
    // Each case is a fraction of the plot width and height with its expected type. The left and
    // right tenths give different types above and below the middle, and points elsewhere give type
    // 0.
    for (const auto c : { Case { 0.1f, 0.3f, 1 }, Case { 0.1f, 0.7f, 4 }, Case { 0.9f, 0.3f, 2 },
                          Case { 0.9f, 0.7f, 3 }, Case { 0.2f, 0.3f, 0 }, Case { 0.5f, 0.9f, 0 } })
    {
        const juce::Point<float> p { plot.getX() + c.fx * plot.getWidth(), plot.getY() + c.fy * plot.getHeight() };
        EXPECT_EQ (vorla::bandTypeForAddPosition (plot, p), c.type) << c.fx << " " << c.fy;
    }

    // A plot of zero width gives type 0.
    EXPECT_EQ (vorla::bandTypeForAddPosition ({ 0.0f, 0.0f, 0.0f, 10.0f }, { 0.0f, 9.0f }), 0);
    // No height: the vertical fraction counts as the middle (not the top half).
    EXPECT_EQ (vorla::bandTypeForAddPosition ({ 0.0f, 0.0f, 100.0f, 0.0f }, { 5.0f, 0.0f }), 4);
}

TEST (EqPlotGeometry, DbScaleZoomByDragAndWheel)
{
    // The range grows by 1 dB per 8 px of downward drag: 24 px adds 3, giving 15. Half steps round
    // to even: 12.5 goes to 12, 13.5 to 14.
    EXPECT_FLOAT_EQ (vorla::dbRangeAfterScaleDrag (12.0f, 100.0f, 124.0f), 15.0f);
    EXPECT_FLOAT_EQ (vorla::dbRangeAfterScaleDrag (12.0f, 100.0f, 104.0f), 12.0f);  // 12.5 to even
    EXPECT_FLOAT_EQ (vorla::dbRangeAfterScaleDrag (12.0f, 100.0f, 112.0f), 14.0f);  // 13.5 to even
    // Results are clamped to 2..24: 12 - 12.5 gives 2, and 12 + 37.5 gives 24.
    EXPECT_FLOAT_EQ (vorla::dbRangeAfterScaleDrag (12.0f, 100.0f, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ (vorla::dbRangeAfterScaleDrag (12.0f, 100.0f, 400.0f), 24.0f);

    // Each wheel direction moves the range by 1 dB whatever the delta's size. No value is returned
    // when the step would leave 2..24.
    EXPECT_EQ (vorla::dbRangeAfterScaleWheel (12.0f, 1.0f), std::optional<float> (11.0f));
    EXPECT_EQ (vorla::dbRangeAfterScaleWheel (12.0f, -0.5f), std::optional<float> (13.0f));
    EXPECT_FALSE (vorla::dbRangeAfterScaleWheel (2.0f, 1.0f).has_value());
    EXPECT_FALSE (vorla::dbRangeAfterScaleWheel (24.0f, -1.0f).has_value());
}

TEST (EqPlotGeometry, NodeDragModifiersAndMappings)
{
    const juce::Point<float> start { 100.0f, 100.0f }, pointer { 140.0f, 0.0f };
    using M = juce::ModifierKeys;

    EXPECT_EQ (*vorla::nodeDragTarget (start, pointer, {}), pointer);
    // Shift moves the node by a quarter of the pointer's offset: (40, -100) becomes (10, -25).
    // Ctrl keeps x fixed, Alt keeps y fixed, and both together give no target.
    EXPECT_EQ (*vorla::nodeDragTarget (start, pointer, M (M::shiftModifier)), juce::Point<float> (110.0f, 75.0f));
    EXPECT_EQ (*vorla::nodeDragTarget (start, pointer, M (M::ctrlModifier)), juce::Point<float> (100.0f, 0.0f));
    EXPECT_EQ (*vorla::nodeDragTarget (start, pointer, M (M::altModifier)), juce::Point<float> (140.0f, 100.0f));
    EXPECT_FALSE (vorla::nodeDragTarget (start, pointer, M (M::ctrlModifier | M::altModifier)).has_value());

    // 100 px up in a 200 px plot with range 12: +12 dB; a plot of 1 px is not divided by.
    EXPECT_FLOAT_EQ (vorla::gainAfterNodeDrag (0.0f, 100.0f, 0.0f, 12.0f, 200.0f), 12.0f);
    // The gain change is the upward travel times 2 x range / plot height: 25 px down with range 12
    // over 200 px is -3, so 2 dB becomes -1 dB.
    EXPECT_FLOAT_EQ (vorla::gainAfterNodeDrag (2.0f, 100.0f, 125.0f, 12.0f, 200.0f), -1.0f);
    EXPECT_FLOAT_EQ (vorla::gainAfterNodeDrag (0.0f, 10.0f, 9.0f, 40.0f, 1.0f), 48.0f);
    EXPECT_NEAR (vorla::qAfterNodeDrag (1.0f, 100.0f, 40.0f), 2.0137527f, 1e-5f);
    // No vertical movement leaves Q at its start value.
    EXPECT_FLOAT_EQ (vorla::qAfterNodeDrag (0.5f, 100.0f, 100.0f), 0.5f);
}

TEST (EqPlotGeometry, SlopeWheelStepsToTheNearestSlope)
{
    // Each 6 units of wheel delta is one slope step. The up flag lowers the index and the other
    // direction raises it.
    EXPECT_EQ (vorla::slopeIndexAfterWheel (3, 6.0f, true), 2);
    EXPECT_EQ (vorla::slopeIndexAfterWheel (3, 6.0f, false), 4);
    EXPECT_EQ (vorla::slopeIndexAfterWheel (3, 1.8f, false), 3);  // a smooth wheel's step rounds back
    // A delta of 3 is half a step and resolves to the lower index. Indices stay within 0..7.
    EXPECT_EQ (vorla::slopeIndexAfterWheel (3, 3.0f, false), 3);  // equal distance: the lower
    EXPECT_EQ (vorla::slopeIndexAfterWheel (0, 6.0f, true), 0);
    EXPECT_EQ (vorla::slopeIndexAfterWheel (7, 6.0f, false), 7);
}

TEST (EqPlotGeometry, ScopeWindowLimitsAndGridValues)
{
    // The window is kept within 5 ms and 500 ms at the given rate: 240 to 24000 samples at 48 kHz.
    EXPECT_EQ (vorla::limitedScopeWindowSamples (10, 48000.0), 240);
    EXPECT_EQ (vorla::limitedScopeWindowSamples (30000, 48000.0), 24000);
    // At 384 kHz, 500 ms would be 192000 samples, but the window is capped at 131072.
    EXPECT_EQ (vorla::limitedScopeWindowSamples (200000, 384000.0), 131072);
    // At 1000 Hz, 5 ms is 5 samples, raised to the floor of 16.
    EXPECT_EQ (vorla::limitedScopeWindowSamples (5, 1000.0), 16);
    // A zero sample rate is treated as 48 kHz here and in `scopeWindowMs`.
    EXPECT_EQ (vorla::limitedScopeWindowSamples (100000, 0.0), 24000);
    EXPECT_DOUBLE_EQ (vorla::scopeWindowMs (480, 48000.0), 10.0);
    EXPECT_DOUBLE_EQ (vorla::scopeWindowMs (480, 0.0), 10.0);

    // Nine lines from -range to +range: step 3 for range 12 and step 1 for range 4.
    EXPECT_EQ (vorla::plotGridValues (12.0f), (std::vector<float> { -12, -9, -6, -3, 0, 3, 6, 9, 12 }));
    EXPECT_EQ (vorla::plotGridValues (4.0f), (std::vector<float> { -4, -3, -2, -1, 0, 1, 2, 3, 4 }));
    EXPECT_EQ (vorla::plotGridValues (8.0f).size(), 9u);
    // For range 20 the grid starts at -18, not at the range itself.
    EXPECT_EQ (vorla::plotGridValues (20.0f).front(), -18.0f);
    // A range below 2 is drawn at 2, giving five lines at 1 dB steps.
    EXPECT_EQ (vorla::plotGridValues (1.0f), (std::vector<float> { -2, -1, 0, 1, 2 }));
}
