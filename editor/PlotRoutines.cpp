/*
 * Draws the shared plot pieces around one process-wide frequency axis table, where each drawn x
 * position is an index into the table, so grid lines and spectrum bins are placed by looking their
 * frequencies up in the same table. frequencyAxisTable caches that table per rate.
 * drawFrequencyGrid spreads table indices evenly across the width. buildSpectrumCurvePath converts
 * bin frequencies to fractional indices, caches the resulting x positions per thread, keeps the
 * loudest bin in each pixel column and smooths the columns before building the path.
 * drawPanelFrame carves the title and plot areas out of a panel, and drawPanelTitle writes
 * coloured runs into the title strip.
 */
#include "editor/PlotRoutines.h"

#include "editor/VorlaColours.h"

#include <algorithm>
#include <cmath>

namespace vorla
{
namespace
{
// The single cached axis together with the rate it was built for; builds counts rebuilds and is
// what frequencyAxisTableBuildCount reports.
struct AxisTable
{
    std::vector<float> frequencies;
    double rate = 0.0;
    int builds = 0;
};

// A function-local static, so the table is created on first use and shared by every caller.
AxisTable& axisTable()
{
    static AxisTable table;
    return table;
}

float log2f32 (float x) { return std::log (x) / std::log (2.0f); }

// Builds an ascending axis that ends at top. At 48 kHz top is 23999, and 48 x log2 (2399.9) =
// 538.98 gives 539 log points from 10 Hz up. The first log step is about 0.146 Hz, so ceil (10 /
// 0.146) gives 69 linear points from 1 to 10 Hz.
std::vector<float> buildAxis (double rate)
{
    // Half the rate, or 0.5 for rates of 1 Hz and below.
    const float half = rate > 1.0 ? (float) (rate * 0.5) : 0.5f;
    float top = half - 1.0f;

    // Caps top at 96 kHz. A non-finite or sub-10 Hz top falls back to half the rate, at most 100;
    // for example, rate 20 gives top 9, which is replaced by 10.
    if (top > 96000.0f)
        top = 96000.0f;
    else if (! std::isfinite (top) || top < 10.0f)
        top = std::min (half, 100.0f);

    std::vector<float> axis;

    // When top is above 10 Hz, the axis is linear up to 10 Hz and logarithmic above it; the last
    // linear entry and the first log entry are both 10.
    if (top > 10.0f)
    {
        // 48 points per octave between 10 Hz and top, and at least two, so logPart[1] exists and
        // logCount - 1 is never zero.
        const int logCount = std::max (2, (int) std::ceil (48.0f * log2f32 (top / 10.0f)));
        const double logSpan = std::log10 ((double) top) - 1.0;
        std::vector<float> logPart ((size_t) logCount);

        for (int j = 0; j < logCount; ++j)
            logPart[(size_t) j] = (float) std::pow (10.0, 1.0 + (double) j / (double) (logCount - 1) * logSpan);

        const float firstStep = logPart[1] - logPart[0];
        // The count of linear points comes from the first log step; the minimum of two keeps
        // linearCount - 1 from being zero.
        const int linearCount = std::max (2, (int) std::ceil (10.0f / firstStep));

        axis.reserve ((size_t) (linearCount + logCount));

        for (int j = 0; j < linearCount; ++j)
            axis.push_back ((float) (1.0 + 9.0 * (double) j / (double) (linearCount - 1)));

        axis.insert (axis.end(), logPart.begin(), logPart.end());
        return axis;
    }

    // Low-rate branch: a purely linear axis from 1 Hz to top, with at least 8 points. At rate 20,
    // top is 10 and 48 x log2 10 = 159.45, which gives 160 points.
    const int count = std::max (8, (int) std::ceil (48.0f * log2f32 (std::max (top, 1.01f))));
    axis.reserve ((size_t) count);

    for (int j = 0; j < count; ++j)
        axis.push_back ((float) (1.0 + (double) j / (double) (count - 1) * (double) (top - 1.0f)));

    return axis;
}

// The index of the first entry at or above f, clamped into the table.
int gridIndexOf (const std::vector<float>& table, float f)
{
    // With an empty table the min would yield -1; drawFrequencyGrid requires two entries before
    // calling this.
    const auto it = std::lower_bound (table.begin(), table.end(), f);
    return std::min ((int) (it - table.begin()), (int) table.size() - 1);
}

// Per-thread scratch of the spectrum curve.
struct CurveScratch
{
    // binX holds the x position of each bin, or -1 for bins off the axis; it is rebuilt only when
    // one of the key fields below differs from the current call.
    std::vector<float> binX;
    int keyFftSize = -1;
    double keyRate = 0.0;
    float keyAreaX = 0.0f, keySpan = 0.0f, keyTop = 0.0f;
    int keyBins = -1;

    // Per-call working arrays with one entry per pixel column; they are kept here so their storage
    // is reused between paints.
    std::vector<float> columnLevel, columnMagnitude, smoothed;
};

CurveScratch& curveScratch()
{
    // thread_local, so curves built on different threads never share this cache.
    static thread_local CurveScratch scratch;
    return scratch;
}

// Level mapping for one curve; peak, floor and bottomDb are filled from the magnitudes before any
// call.
struct CurveScale
{
    bool dB = true;
    float peak = 1.0e-12f, floor = 0.0f, bottomDb = 0.0f;

    float levelOf (float v) const
    {
        if (dB)
        {
            // Zero, negative and non-finite values sit at the bottom. With bottomDb at -72 (peak
            // 1.0), a magnitude of 0.01 is -40 dB and maps to 32 / 72 = 0.44.
            if (! std::isfinite (v) || v <= 0.0f)
                return 0.0f;

            return juce::jlimit (0.0f, 1.0f, (20.0f * std::log10 (std::max (v, 1.0e-12f)) - bottomDb) / 72.0f);
        }

        // The linear scale needs a spread: when peak and floor differ by no more than 1e-4 of the
        // peak, as with a flat spectrum, every value maps to 0. The negated comparison also gives
        // 0 when the difference is NaN.
        if (! std::isfinite (v) || ! (peak - floor > std::max (1.0e-4f * peak, 1.0e-20f)))
            return 0.0f;

        return juce::jlimit (0.0f, 1.0f, (v - floor) / (peak - floor));
    }
};
} // namespace

const std::vector<float>& frequencyAxisTable (double sampleRate)
{
    auto& table = axisTable();
    // Non-positive rates fall back to 48 kHz.
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;

    // A rate within 0.0005 Hz of the cached one returns the vector as it is. Otherwise the vector
    // is reassigned, so pointers to its elements taken earlier may no longer be valid.
    if (! table.frequencies.empty() && std::abs (table.rate - rate) <= 0.0005)
        return table.frequencies;

    table.frequencies = buildAxis (rate);
    table.rate = rate;
    ++table.builds;
    return table.frequencies;
}

int frequencyAxisTableBuildCount() noexcept { return axisTable().builds; }

float fractionalIndexInSortedTable (const float* begin, const float* end, float value)
{
    const int n = (int) (end - begin);

    // Values at or below the first entry give 0, and values at or above the last give n - 1.
    if (n < 2 || begin[0] >= value)
        return 0.0f;

    if (value >= begin[n - 1])
        return (float) (n - 1);

    // Invariant: begin[lo] <= value < begin[hi]. Among equal entries lo settles on the last one,
    // so 10 Hz maps to the log part's 10, not the linear part's.
    int lo = 0, hi = n - 1;

    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;

        if (value >= begin[mid])
            lo = mid;
        else
            hi = mid;
    }

    // Interpolates inside the bracket: for the table 1, 2, 4 and value 3, the bracket is 2..4 and
    // the result is 1 + 1 / 2 = 1.5. The 1e-12 floor keeps the divisor positive.
    const float d = begin[hi] - begin[lo] > 1.0e-12f ? begin[hi] - begin[lo] : 1.0e-12f;
    return (float) lo + (value - begin[lo]) / d;
}

void drawFrequencyGrid (juce::Graphics& g, juce::Rectangle<float> area, juce::Rectangle<int> labelArea,
                        const std::vector<float>& table, int labelInset)
{
    const int n = (int) table.size();

    if (n < 2)
        return;

    // Index 0 maps to the left edge and index n - 1 to width - 1 pixels right of it, so the last
    // line stays inside the area; a width of 1 or less puts every line at the left edge.
    const float span = area.getWidth() > 1.0f ? area.getWidth() - 1.0f : 0.0f;
    const auto xOfIndex = [&] (int i) { return span > 0.0f ? area.getX() + (float) i / (float) (n - 1) * span : area.getX(); };

    const float lineTop = area.getY() + 1.0f;
    // Lines run from one pixel below the top to 16 pixels above the bottom, and nothing is drawn
    // when that length is not positive.
    const float lineLength = area.getY() + area.getHeight() - 16.0f - lineTop;
    const auto drawLine = [&] (float x)
    {
        if (lineLength > 0.0f)
            g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (x), lineTop, 1.0f, lineLength));
    };

    const float last = table.back();
    std::vector<int> majorIndices;

    struct Major
    {
        float frequency;
        const char* label;
    };

    static const Major majors[] = { { 10.0f, "10" },     { 20.0f, "20" },      { 100.0f, "100" },
                                    { 1000.0f, "1k" },   { 10000.0f, "10k" }, { 20000.0f, "20k" } };

    g.setFont (juce::Font (11.0f));

    for (const auto& major : majors)
    {
        // Majors above the axis top, with 1 Hz of slack, are skipped; at 48 kHz the top is 23999,
        // so all six are drawn.
        if (major.frequency > last + 1.0f)
            continue;

        const int index = gridIndexOf (table, major.frequency);
        // Recorded so that a minor line landing on the same index is not drawn over a major one.
        majorIndices.push_back (index);
        const float x = xOfIndex (index);

        g.setColour (colours::secondaryText.withAlpha (0.58f));
        // Each label is a 36 x 12 box centred on the line's x, with its bottom labelInset pixels
        // above labelArea's bottom.
        g.drawText (major.label, juce::Rectangle<int> (juce::roundToInt (x - 18.0f), labelArea.getBottom() - labelInset, 36, 12),
                    juce::Justification::centredBottom, true);

        g.setColour (colours::outline.withAlpha (0.32f));
        drawLine (x);
    }

    // One colour is set for all minor lines, because drawLine uses whatever colour is current.
    g.setColour (colours::secondaryText.withAlpha (0.14f));
    std::vector<int> minorIndices;

    for (int p = 1; p <= 4; ++p)
    {
        for (int i = 2; i <= 9; ++i)
        {
            // p = 1..4 and i = 2..9 give 20..90, 200..900, 2000..9000 and 20000..90000 Hz; 20 and
            // 20000 are majors, so they are skipped explicitly.
            const float f = (float) i * std::pow (10.0f, (float) p);

            if (f > last + 1.0f || f == 20.0f || f == 20000.0f)
                continue;

            const int index = gridIndexOf (table, f);

            // On a coarse axis several frequencies can share one index, so each used index gets
            // only one line.
            if (std::find (majorIndices.begin(), majorIndices.end(), index) != majorIndices.end()
                || std::find (minorIndices.begin(), minorIndices.end(), index) != minorIndices.end())
                continue;

            minorIndices.push_back (index);
            drawLine (xOfIndex (index));
        }
    }
}

bool buildSpectrumCurvePath (juce::Path& path, const std::vector<float>& magnitudes, int fftSize, bool dBScale,
                             juce::Rectangle<float> area, double sampleRate)
{
    // Cleared first so that a false return always leaves an empty path.
    path.clear();

    // Rates of 1 Hz or less use 48 kHz, so the axis and the bin frequencies below share one rate.
    const double rate = sampleRate > 1.0 ? sampleRate : 48000.0;
    const auto& table = frequencyAxisTable (rate);
    const int n = (int) table.size();

    // Requires a power-of-two transform of at least 4 points and at least N/2 magnitudes;
    // magnitudes past N/2 are ignored.
    if (fftSize < 4 || ! juce::isPowerOfTwo (fftSize) || (int) magnitudes.size() < fftSize / 2 || n < 2)
        return false;

    const int bins = fftSize / 2;
    CurveScale scale;
    scale.dB = dBScale;

    float peak = -std::numeric_limits<float>::infinity();
    float smallest = std::numeric_limits<float>::infinity();
    bool anyFinite = false;

    // Bin 0 is skipped here and when drawing; non-finite bins do not affect the range.
    for (int i = 1; i < bins; ++i)
    {
        const float v = magnitudes[(size_t) i];

        if (! std::isfinite (v))
            continue;

        anyFinite = true;
        peak = std::max (peak, v);
        smallest = std::min (smallest, v);
    }

    // peak is held at 1e-12 or more so its logarithm is finite, and floor never exceeds it; when
    // no bin is finite, both are 1e-12.
    scale.peak = anyFinite ? std::max (peak, 1.0e-12f) : 1.0e-12f;
    scale.floor = anyFinite ? std::min (smallest, scale.peak) : scale.peak;
    // The dB window covers the 72 dB below the peak, but its top is never below -48 dB. A peak of
    // 1e-4 (-80 dB) gives a window from -120 to -48 dB, so a quiet curve sits low in the plot.
    const float topDb = std::max (-48.0f, 20.0f * std::log10 (scale.peak));
    scale.bottomDb = topDb - 72.0f;

    const float span = area.getWidth() > 1.0f ? area.getWidth() - 1.0f : 0.0f;
    auto& s = curveScratch();

    // Bin positions depend only on these keys, so they are recomputed only when the transform
    // size, rate, area position, width or axis top changes.
    if (s.keyFftSize != fftSize || s.keyRate != rate || s.keyAreaX != area.getX() || s.keySpan != span
        || s.keyBins != bins || s.keyTop != table.back())
    {
        s.binX.assign ((size_t) bins, -1.0f);
        // Bins up to 1% above the axis top are still placed; fractionalIndexInSortedTable pins
        // them to the last index.
        const float limit = 1.01f * table.back();

        for (int i = 1; i < bins; ++i)
        {
            // Bin i lies at i x rate / N Hz; for example, bin 1 of a 4096-point transform at 48
            // kHz is 11.72 Hz.
            const auto f = (float) ((double) i * rate / (double) fftSize);

            if (std::isfinite (f) && f > 0.0f && f <= limit)
            {
                const float index = fractionalIndexInSortedTable (table.data(), table.data() + n, f);
                s.binX[(size_t) i] = span > 0.0f ? area.getX() + index / (float) (n - 1) * span : area.getX();
            }
        }

        s.keyFftSize = fftSize;
        s.keyRate = rate;
        s.keyAreaX = area.getX();
        s.keySpan = span;
        s.keyBins = bins;
        s.keyTop = table.back();
    }

    // One column per pixel of width, rounded up, and at least one.
    const int columns = std::max (1, (int) std::ceil (area.getWidth()));
    s.columnLevel.assign ((size_t) columns, -1.0f);
    s.columnMagnitude.assign ((size_t) columns, 0.0f);
    s.smoothed.assign ((size_t) columns, -1.0f);

    for (int i = 1; i < bins; ++i)
    {
        const float x = s.binX[(size_t) i];

        if (x < 0.0f)
            continue;

        // A bin belongs to the whole pixel it falls in; clamping keeps an x at the right edge, and
        // rounding error, inside the array.
        const int column = juce::jlimit (0, columns - 1, (int) std::floor (x - area.getX()));
        const float v = magnitudes[(size_t) i];
        const float level = scale.levelOf (v);

        // Each column keeps its highest-level bin and that bin's raw magnitude. Columns start at
        // -1, which every level beats because levelOf returns 0 or more.
        if (level > s.columnLevel[(size_t) column])
        {
            s.columnLevel[(size_t) column] = level;
            s.columnMagnitude[(size_t) column] = v;
        }
    }

    for (int c = 0; c < columns; ++c)
    {
        const float level = s.columnLevel[(size_t) c];

        if (level < 0.0f)
            continue;

        // The centre has weight 2 and each occupied neighbour weight 1: levels 0.2, 0.5 and 0.8
        // give the middle column (0.2 + 1.0 + 0.8) / 4 = 0.5. An empty neighbour adds nothing.
        float sum = 2.0f * level, weight = 2.0f;

        for (int neighbour : { c - 1, c + 1 })
        {
            if (neighbour >= 0 && neighbour < columns && s.columnLevel[(size_t) neighbour] >= 0.0f)
            {
                sum += s.columnLevel[(size_t) neighbour];
                weight += 1.0f;
            }
        }

        s.smoothed[(size_t) c] = sum / weight;
    }

    const auto yOfLevel = [&] (float level)
    {
        // Level 1 is the area's top and level 0 its bottom, clamped inside the area.
        return juce::jlimit (area.getY(), area.getBottom(), area.getY() + (1.0f - level) * area.getHeight());
    };

    int lastColumn = -1;

    for (int c = 0; c < columns; ++c)
    {
        if (s.smoothed[(size_t) c] < 0.0f)
            continue;

        // Points sit at column centres, and empty columns are bridged by straight segments.
        const juce::Point<float> point (area.getX() + (float) c + 0.5f, yOfLevel (s.smoothed[(size_t) c]));

        if (lastColumn < 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);

        lastColumn = c;
    }

    if (lastColumn < 0)
        return false;

    // Extends the path to the area's right edge, at the last column's unsmoothed level recomputed
    // from its stored magnitude.
    path.lineTo (area.getX() + span, yOfLevel (scale.levelOf (s.columnMagnitude[(size_t) lastColumn])));
    return true;
}

void drawSpectrumCurve (juce::Graphics& g, const std::vector<float>& magnitudes, int fftSize, juce::Colour colour,
                        bool dBScale, juce::Rectangle<float> area, double sampleRate, float lineWidth)
{
    juce::Path path;

    // Nothing is stroked when the builder reports no points.
    if (! buildSpectrumCurvePath (path, magnitudes, fftSize, dBScale, area, sampleRate))
        return;

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Rectangle<float> drawPanelFrame (juce::Graphics& g, juce::Rectangle<float>& titleArea,
                                       juce::Rectangle<float> b, float bottomReserve)
{
    g.setColour (colours::panel);
    g.fillRoundedRectangle (b, 10.0f);
    g.setColour (colours::outline);
    // The outline is inset half a pixel so the 1-pixel stroke falls on whole pixels; width and
    // height are kept non-negative for tiny bounds.
    g.drawRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, std::max (0.0f, b.getWidth() - 1.0f),
                            std::max (0.0f, b.getHeight() - 1.0f), 10.0f, 1.0f);

    // 11 pixels of padding on every side.
    const float innerX = b.getX() + 11.0f, innerY = b.getY() + 11.0f;
    const float innerW = std::max (0.0f, b.getWidth() - 22.0f), innerH = b.getHeight() - 22.0f;
    juce::Rectangle<float> plot;

    if (innerH > 0.0f)
    {
        // The title takes up to 18 pixels, then a gap of up to 5, then bottomReserve, each limited
        // to what remains, so the plot height never goes negative. For example, 100 px of inner
        // height with a reserve of 24 leaves 100 - 18 - 5 - 24 = 53.
        const float titleH = std::min (innerH, 18.0f);
        titleArea = { innerX, innerY, innerW, titleH };

        float rest = innerH - titleH;
        const float gap = std::min (rest, 5.0f);
        rest -= gap;

        if (bottomReserve > 0.0f)
            rest -= std::min (rest, bottomReserve);

        plot = { innerX, innerY + titleH + gap, innerW, rest };
    }
    else
    {
        // With no room inside, the title and the plot both become zero-height rectangles at the
        // inner corner.
        titleArea = { innerX, innerY, innerW, 0.0f };
        plot = titleArea;
    }

    g.setColour (colours::window);
    g.fillRoundedRectangle (plot, 7.0f);
    g.setColour (juce::Colour (0xff2f2f31));
    g.drawRoundedRectangle (plot, 7.0f, 1.0f);
    return plot;
}

void drawPanelTitle (juce::Graphics& g, const std::vector<PanelTitleRun>& runs, juce::Rectangle<float> area)
{
    const juce::Font font (10.0f, juce::Font::plain);
    g.setFont (font);
    float x = area.getX();

    for (const auto& run : runs)
    {
        g.setColour (run.colour);

        // Characters are drawn one at a time, each advanced by its own width plus 1.3 pixels, and
        // x carries on from one run to the next.
        for (auto p = run.text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto character = juce::String::charToString (*p);
            const float w = font.getStringWidthFloat (character);
            g.drawText (character, juce::Rectangle<float> (x, area.getY(), w + 2.0f, area.getHeight()),
                        juce::Justification::centredLeft, false);
            x += w + 1.3f;
        }
    }
}
} // namespace vorla
