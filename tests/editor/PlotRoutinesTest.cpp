/*
 * Tests the plotting helpers: the cached frequency axis table, fractional lookup within it,
 * building a spectrum curve path from FFT magnitudes, the panel frame and title layout, and the
 * frequency grid. The axis table is the shared scale: spectrum points and grid lines are both
 * placed by their fractional index in it, scaled across the plot width. Results are inspected
 * through path vertices and rendered image pixels.
 */
#include "editor/PlotRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct PathPoint
{
    float x, y;
};

// Collects the end points of move and line elements and skips other element types, so tests can
// see where the path's vertices fall.
std::vector<PathPoint> pointsOf (const juce::Path& path)
{
    std::vector<PathPoint> points;
    juce::Path::Iterator it (path);

    while (it.next())
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });

    return points;
}
} // namespace

TEST (PlotRoutinesTest, FrequencyAxisSizesAndEndsByRate)
{
    struct Case
    {
        double rate;
        size_t points;
        float last;
    };

    // The point count grows with the rate: 608 at 48 kHz, 656 at 96 kHz, 704 at 192 kHz. Tables
    // end 1 Hz below Nyquist, but 384 kHz keeps 704 points and ends at 96 kHz. A rate of 0 falls
    // back to the 48 kHz table.
    const Case cases[] = {
        { 48000.0, 608, 23999.0f }, { 44100.0, 603, 22049.0f }, { 96000.0, 656, 47999.0f },
        { 192000.0, 704, 95999.0f }, { 384000.0, 704, 96000.0f }, { 8000.0, 484, 3999.0f },
        { 0.0, 608, 23999.0f }, // no rate: 48 kHz
    };

    for (const auto& c : cases)
    {
        const auto& table = vorla::frequencyAxisTable (c.rate);
        EXPECT_EQ (table.size(), c.points) << c.rate;
        EXPECT_NEAR (table.back(), c.last, c.last * 1.0e-4f) << c.rate;
        // Every table starts at 1 Hz and is sorted, which the fractional lookup relies on.
        EXPECT_FLOAT_EQ (table.front(), 1.0f) << c.rate;
        EXPECT_TRUE (std::is_sorted (table.begin(), table.end())) << c.rate;
    }

    const auto& table = vorla::frequencyAxisTable (48000.0);
    // From 1 to 10 Hz the points are evenly spaced by 9/68, about 0.13235, so index 67 is 1 +
    // 67*9/68, about 9.8676. 10 Hz then appears twice, at index 68 and at 69, where the
    // logarithmic spacing begins.
    EXPECT_NEAR (table[1], 1.1323529f, 1.0e-5f);
    EXPECT_NEAR (table[67], 9.867647f, 1.0e-4f);
    EXPECT_FLOAT_EQ (table[68], 10.0f); // the last linear point ...
    EXPECT_FLOAT_EQ (table[69], 10.0f); // ... and the first logarithmic one
    EXPECT_NEAR (table[70], 10.1457f, 1.0e-3f);
}

TEST (PlotRoutinesTest, FrequencyAxisIsRebuiltOnlyForAnotherRate)
{
    vorla::frequencyAxisTable (48000.0);
    // frequencyAxisTableBuildCount counts rebuilds. A rate that differs by 0.0004 reuses the
    // cached table, while one that differs by 0.001 rebuilds it.
    const int builds = vorla::frequencyAxisTableBuildCount();

    vorla::frequencyAxisTable (48000.0004);
    EXPECT_EQ (vorla::frequencyAxisTableBuildCount(), builds);

    vorla::frequencyAxisTable (48000.001);
    EXPECT_EQ (vorla::frequencyAxisTableBuildCount(), builds + 1);
}

TEST (PlotRoutinesTest, FractionalIndexInTheAxis)
{
    // Copied by value, so the pointers below refer to this vector and not to the cached table.
    const auto table = vorla::frequencyAxisTable (48000.0); // a copy
    const float* b = table.data();
    const float* e = b + table.size();

    // A value below the first entry gives 0, and one above the last gives the last index. 10 Hz
    // matches two entries and gives 69, the second. 10.07 lies about halfway from 10 to 10.1457,
    // so it gives about 69.5. A one-entry range always gives 0.
    EXPECT_FLOAT_EQ (vorla::fractionalIndexInSortedTable (b, e, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ (vorla::fractionalIndexInSortedTable (b, e, 30000.0f), (float) table.size() - 1.0f);
    EXPECT_FLOAT_EQ (vorla::fractionalIndexInSortedTable (b, e, 10.0f), 69.0f);
    EXPECT_NEAR (vorla::fractionalIndexInSortedTable (b, e, 10.07f), 69.5f, 0.02f);
    EXPECT_FLOAT_EQ (vorla::fractionalIndexInSortedTable (b, b + 1, 5.0f), 0.0f);
}

TEST (PlotRoutinesTest, SpectrumCurveRejectsUnusableInput)
{
    const juce::Rectangle<float> area (10.0f, 20.0f, 400.0f, 200.0f);
    juce::Path path;

    struct Case
    {
        int fftSize;
        size_t values;
    };

    // FFT sizes 3, 6 and 0 are rejected, as are 511 magnitudes for a 1024-point FFT, one fewer
    // than its 512 bins. Each rejection leaves the path empty.
    for (const auto& c : { Case { 3, 8 }, Case { 6, 8 }, Case { 0, 8 }, Case { 1024, 511 } })
    {
        const std::vector<float> magnitudes (c.values, 1.0f);
        EXPECT_FALSE (vorla::buildSpectrumCurvePath (path, magnitudes, c.fftSize, true, area, 48000.0)) << c.fftSize;
        EXPECT_TRUE (path.isEmpty());
    }

    // Every bin above the axis' top: no bin has a position.
    const std::vector<float> magnitudes (4, 1.0f);
    EXPECT_FALSE (vorla::buildSpectrumCurvePath (path, magnitudes, 4, true, area, 1.0e9));
}

TEST (PlotRoutinesTest, SilentSpectrumLiesOnTheBottomEdgeOnBothScales)
{
    const juce::Rectangle<float> area (10.0f, 20.0f, 400.0f, 200.0f);
    const std::vector<float> zeros (8192, 0.0f);
    juce::Path path;

    for (bool dB : { true, false })
    {
        // 8192 magnitudes match the 16384/2 bins. Silence sits on the area's bottom edge on both
        // the dB and the linear scale, and the last vertex lies one pixel inside the right edge.
        ASSERT_TRUE (vorla::buildSpectrumCurvePath (path, zeros, 16384, dB, area, 48000.0));
        const auto points = pointsOf (path);
        ASSERT_GT (points.size(), 100u);

        for (const auto& p : points)
            EXPECT_FLOAT_EQ (p.y, area.getBottom()) << dB;

        EXPECT_FLOAT_EQ (points.back().x, area.getX() + area.getWidth() - 1.0f); // the axis' last entry
    }
}

TEST (PlotRoutinesTest, SpectrumPeakSitsAtItsFrequencySmoothedWithItsNeighbours)
{
    // A width of 608 equals the 48 kHz table size, so (width-1)/(size-1) is 1 and x equals the
    // fractional axis index.
    const juce::Rectangle<float> area (0.0f, 0.0f, 608.0f, 100.0f);
    const int n = 16384;
    const double rate = 48000.0;
    const int peakBin = 341; // about 999 Hz
    std::vector<float> magnitudes ((size_t) n / 2, 1.0e-3f);
    magnitudes[(size_t) peakBin] = 100.0f;

    const auto& table = vorla::frequencyAxisTable (rate);
    // Bin frequency is bin*rate/n: 341*48000/16384, about 999.0 Hz.
    const float f = (float) (peakBin * rate / n);
    const float expectedX = vorla::fractionalIndexInSortedTable (table.data(), table.data() + table.size(), f)
                            / (float) (table.size() - 1) * (area.getWidth() - 1.0f);

    for (bool dB : { true, false })
    {
        juce::Path path;
        ASSERT_TRUE (vorla::buildSpectrumCurvePath (path, magnitudes, n, dB, area, rate));

        // Starts far below any vertex, so the first point replaces it; the smallest y is the
        // highest point on screen.
        PathPoint highest { 0.0f, 1.0e9f };

        for (const auto& p : pointsOf (path))
            if (p.y < highest.y)
                highest = p;

        EXPECT_NEAR (highest.x, expectedX, 1.0f) << dB;
        // The full-height column is smoothed with its two empty-level
        // neighbours: (2 x 1 + 0 + 0) / 4 = half height.
        EXPECT_NEAR (highest.y, area.getHeight() * 0.5f, 1.0e-3f) << dB;
    }
}

TEST (PlotRoutinesTest, PanelFrameSplitsTitleAndPlot)
{
    struct Case
    {
        float height, reserve, titleHeight, plotHeight;
    };

    // From the checks below, the title starts 11 below the top and x 15 sits 11 right of the
    // area's x of 4. The plot loses 11 on each side (150-22 = 128) and another 11 at the bottom.
    // At height 300 that gives 300-11-18-5-11 = 255, and a reserve of 24 lowers it to 231. A
    // height of 20 leaves no title, 30 leaves a title of 8 with no plot, and an oversized reserve
    // floors the plot at 0.
    const Case cases[] = {
        { 300.0f, 0.0f, 18.0f, 255.0f },
        { 300.0f, 24.0f, 18.0f, 231.0f },
        { 20.0f, 0.0f, 0.0f, 0.0f },
        { 30.0f, 0.0f, 8.0f, 0.0f },
        { 50.0f, 24.0f, 18.0f, 0.0f }, // a reserve larger than the plot
    };

    juce::Image image (juce::Image::ARGB, 200, 300, true);
    juce::Graphics g (image);

    for (const auto& c : cases)
    {
        juce::Rectangle<float> title;
        const auto plot = vorla::drawPanelFrame (g, title, { 4.0f, 0.0f, 150.0f, c.height }, c.reserve);

        EXPECT_FLOAT_EQ (title.getHeight(), c.titleHeight) << c.height;
        EXPECT_FLOAT_EQ (plot.getHeight(), c.plotHeight) << c.height;
        EXPECT_FLOAT_EQ (title.getX(), 15.0f);
        EXPECT_FLOAT_EQ (plot.getWidth(), 128.0f);

        if (c.titleHeight > 0.0f)
        {
            // The gap between title and plot is 5 or whatever inner height remains, whichever is
            // smaller; at height 30 it is min(5, 30-22-8) = 0.
            EXPECT_FLOAT_EQ (plot.getY(), 11.0f + c.titleHeight + std::min (5.0f, c.height - 22.0f - c.titleHeight));
        }
    }
}

TEST (PlotRoutinesTest, GridLinesSitOnTheAxisIndicesOfTheirFrequencies)
{
    const auto& table = vorla::frequencyAxisTable (48000.0);
    const int width = (int) table.size(); // x of index i is exactly i
    juce::Image image (juce::Image::ARGB, width, 120, true);

    {
        juce::Graphics g (image);
        vorla::drawFrequencyGrid (g, { 0.0f, 0.0f, (float) width, 120.0f }, { 0, 0, width, 120 }, table, 8);
    }

    // lower_bound gives the first entry not below f, the column the line for f is expected in.
    const auto indexOf = [&table] (float f)
    { return (int) (std::lower_bound (table.begin(), table.end(), f) - table.begin()); };

    // Row 50 lies inside the grid lines; row 110 is in the strip at the bottom where only labels
    // are drawn.
    const int y = 50;
    for (float f : { 10.0f, 20.0f, 100.0f, 1000.0f, 10000.0f, 20000.0f, 300.0f, 5000.0f })
        EXPECT_GT (image.getPixelAt (indexOf (f), y).getAlpha(), 0) << f;

    // Nothing is drawn 5 pixels right of the 1 kHz line, so the lines are narrow and sit only at
    // their frequencies.
    EXPECT_EQ (image.getPixelAt (indexOf (1000.0f) + 5, y).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (indexOf (1000.0f), 110).getAlpha(), 0); // below the lines: label strip only

    // A grid area one pixel wide puts everything at its x.
    juce::Image narrow (juce::Image::ARGB, 20, 120, true);
    {
        juce::Graphics g (narrow);
        vorla::drawFrequencyGrid (g, { 5.0f, 0.0f, 1.0f, 120.0f }, { 5, 0, 1, 120 }, table, 8);
    }
    EXPECT_GT (narrow.getPixelAt (5, y).getAlpha(), 0);
    // Nothing spills to x 7, two pixels right of the one-pixel area.
    EXPECT_EQ (narrow.getPixelAt (7, y).getAlpha(), 0);
}

TEST (PlotRoutinesTest, PanelTitleAdvancesAcrossRuns)
{
    juce::Image image (juce::Image::ARGB, 300, 20, true);
    juce::Graphics g (image);
    // Two runs of text in different colours are drawn on one line inside a 300x18 box.
    const std::vector<vorla::PanelTitleRun> runs = { { "Ab", juce::Colours::red }, { "C", juce::Colours::green } };
    vorla::drawPanelTitle (g, runs, { 0.0f, 0.0f, 300.0f, 18.0f });

    bool sawRed = false, sawGreen = false;
    int lastRedX = -1, firstGreenX = 1000;

    for (int x = 0; x < 300; ++x)
    {
        for (int y = 0; y < 20; ++y)
        {
            const auto c = image.getPixelAt (x, y);

            // Skips faint, partly transparent edge pixels, so only solid glyph pixels are sorted
            // by colour.
            if (c.getAlpha() < 100)
                continue;

            if (c.getRed() > c.getGreen())
            {
                sawRed = true;
                lastRedX = std::max (lastRedX, x);
            }
            else
            {
                sawGreen = true;
                firstGreenX = std::min (firstGreenX, x);
            }
        }
    }

    EXPECT_TRUE (sawRed);
    EXPECT_TRUE (sawGreen);
    // Every solid red pixel lies left of every solid green one, so the second run starts after the
    // first one's width.
    EXPECT_GT (firstGreenX, lastRedX); // the green run follows the red one
}
