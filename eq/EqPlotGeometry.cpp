/*
 * Maps between frequency, gain and pixel positions on the EQ plot, and turns mouse and wheel input
 * into new values. The constructor fixes the curve area to the right of the dB scale and the
 * limited dB range once. X positions then go through a fractional index into the ascending axis
 * table, so the spacing follows the table rather than a formula. The free functions keep no state,
 * so painting and mouse code reach the same node positions.
 */
#include "eq/EqPlotGeometry.h"

#include "editor/PlotRoutines.h"

#include <cmath>

namespace vorla
{
EqPlotGeometry::EqPlotGeometry (juce::Rectangle<float> plotArea, const std::vector<float>& axis, float dbRange) noexcept
    : plot (plotArea), table (axis)
{
    // The curve starts right of the 38 px dB scale, but never closer than 32 px to the right edge;
    // a 60 px wide plot at x 0 starts its curve at 28.
    curveLeft = juce::jmin (plot.getX() + plotDbScaleWidth, plotRight() - 32.0f);
    curveWidth = plotRight() - curveLeft;
    // One pixel less than the width, so the last table entry lands on the final pixel column; 0
    // turns the mapping off.
    xSpan = curveWidth > 1.0f ? curveWidth - 1.0f : 0.0f;
    range = limitedPlotDbRange (dbRange);
    // levelOfDb divides by this value; because range is already at least 2, it is at least 4.
    levelSpan = juce::jmax (2.0f * range, 0.000001f);
}

float EqPlotGeometry::axisPositionOf (float frequencyHz) const noexcept
{
    if (table.size() < 2)
        return 0.0f;

    // A frequency outside the table is pinned to its first or last entry before the search.
    const auto limited = frequencyHz < table.front() ? table.front() : juce::jmin (frequencyHz, table.back());
    return fractionalIndexInSortedTable (table.data(), table.data() + table.size(), limited);
}

float EqPlotGeometry::frequencyAtAxisPosition (float position) const noexcept
{
    const auto n = tableSize();

    if (n < 2)
        return 1000.0f;

    // The negated test also sends NaN to the first entry.
    if (! (position > 0.0f))
        return table.front();

    const auto p = juce::jmin (position, (float) (n - 1));
    const auto i = (int) std::floor (p);

    if (i >= n - 1)
        return table.back();

    // Linear interpolation between neighbours: position 2.25 with entries 100 and 200 at indices 2
    // and 3 gives 125.
    return table[(size_t) i] + (p - (float) i) * (table[(size_t) i + 1] - table[(size_t) i]);
}

float EqPlotGeometry::xOfFrequency (float frequencyHz) const noexcept
{
    const auto n = tableSize();

    // A degenerate axis or plot puts every frequency at the curve's left edge.
    if (n < 2 || xSpan == 0.0f)
        return curveLeft;

    return curveLeft + axisPositionOf (frequencyHz) / (float) (n - 1) * xSpan;
}

float EqPlotGeometry::frequencyAtX (float x) const noexcept
{
    const auto n = tableSize();

    if (n < 2)
        return 1000.0f;

    if (xSpan == 0.0f)
        return table.front();

    // Inverse of xOfFrequency: x at curveLeft + xSpan maps to the last index, n - 1.
    return frequencyAtAxisPosition ((x - curveLeft) / xSpan * (float) (n - 1));
}

juce::Point<float> EqPlotGeometry::nodePosition (const EqBandSnapshot& band) const noexcept
{
    const auto x = xOfFrequency (band.freqHz);

    // Cut bands (types 3 and 4) ignore gainDb and sit on the 0 dB line.
    if (isCutBandType (band.type))
        return { x, zeroY() };

    const auto top = plot.getY() + 1.0f;
    const auto bottom = plot.getBottom() - plotLabelStripHeight;
    const auto y = yOfDb (band.gainDb);
    // jlimit would assert for a plot lower than 17 px; keep the top bound then.
    return { x, y > bottom ? bottom : juce::jmax (top, y) };
}

bool EqPlotGeometry::contains (juce::Point<float> p) const noexcept
{
    return p.x >= plot.getX() && p.y >= plot.getY() && p.x < plot.getRight() && p.y < plot.getBottom();
}

bool EqPlotGeometry::containsRounded (juce::Point<int> p) const noexcept
{
    const auto x = juce::roundToInt (plot.getX()), y = juce::roundToInt (plot.getY());
    const auto w = juce::roundToInt (plot.getWidth()), h = juce::roundToInt (plot.getHeight());
    // The bounds are half-open as in contains, so the right and bottom edges lie outside.
    return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h;
}

bool EqPlotGeometry::isOverDbScale (juce::Point<float> p) const noexcept
{
    // The scale is measured from the plot's left edge, not from curveLeft, so it stays 38 px wide
    // even when curveLeft is pulled left.
    return contains (p) && p.x - plot.getX() < plotDbScaleWidth;
}

int findNearestNode (const EqPlotGeometry& geometry, const std::array<EqBandSnapshot, 8>& bands,
                     juce::Point<float> p, float maxSquaredDistance) noexcept
{
    if (geometry.tableSize() < 2)
        return -1;

    int best = -1;
    float bestDistance = 0.0f;

    for (int b = 0; b < (int) bands.size(); ++b)
    {
        if (! bands[(size_t) b].inUse)
            continue;

        const auto node = geometry.nodePosition (bands[(size_t) b]);
        const auto d = (p.x - node.x) * (p.x - node.x) + (p.y - node.y) * (p.y - node.y);

        // A distance equal to the reach still counts, and the strict less-than keeps the lower
        // band on ties.
        if (d <= maxSquaredDistance && (best < 0 || d < bestDistance))
        {
            best = b;
            bestDistance = d;
        }
    }

    return best;
}

int bandTypeForAddPosition (juce::Rectangle<float> plot, juce::Point<float> p) noexcept
{
    // The negated test also catches a NaN width.
    if (! (plot.getWidth() > 0.0f))
        return bandTypeBell;

    const auto fx = (p.x - plot.getX()) / plot.getWidth();
    // With zero height fy is 0.5, which counts as the lower half and picks the cut types in the
    // outer fifths.
    const auto fy = plot.getHeight() > 0.0f ? (p.y - plot.getY()) / plot.getHeight() : 0.5f;

    if (fx < 0.2f)
        return fy < 0.5f ? bandTypeLowShelf : bandTypeHighPass;

    if (fx > 0.8f)
        return fy < 0.5f ? bandTypeHighShelf : bandTypeLowPass;

    return bandTypeBell;
}

float dbRangeAfterScaleDrag (float startRange, float startY, float y) noexcept
{
    // At 8 px per dB, dragging down 40 px from a range of 12 gives 17.
    const auto r = startRange + (y - startY) * 0.125f;

    if (r < minPlotDbRange)
        return minPlotDbRange;

    if (r > maxPlotDbRange)
        return maxPlotDbRange;

    // In-range results round to whole dB, so 12.5 becomes 12.
    return (float) roundHalfEven (r);
}

std::optional<float> dbRangeAfterScaleWheel (float dbRange, float wheelDeltaY) noexcept
{
    // A positive delta narrows the range by 1 dB; from 2 that gives 1, which returns nothing, so
    // the caller keeps the old range.
    const auto r = juce::roundToInt (dbRange) + (wheelDeltaY > 0.0f ? -1 : 1);

    if (r < (int) minPlotDbRange || r > (int) maxPlotDbRange)
        return std::nullopt;

    return (float) r;
}

std::optional<juce::Point<float>> nodeDragTarget (juce::Point<float> start, juce::Point<float> pointer,
                                                  juce::ModifierKeys mods) noexcept
{
    if (mods.isCtrlDown() && mods.isAltDown())
        return std::nullopt;

    const auto k = mods.isShiftDown() ? 0.25f : 1.0f;
    // Ctrl keeps x at the press point; Shift applies a quarter of the pointer motion, so 40 px
    // becomes 10.
    const auto x = mods.isCtrlDown() ? start.x : start.x + (pointer.x - start.x) * k;
    const auto y = mods.isAltDown() ? start.y : start.y + (pointer.y - start.y) * k;
    return juce::Point<float> { x, y };
}

float gainAfterNodeDrag (float startGainDb, float startY, float y, float dbRange, float plotHeight) noexcept
{
    // Decibels per pixel: the full 2r range over the plot height, so 24 dB over 240 px is 0.1 dB
    // per pixel; a height of 1 px or less skips the division.
    auto perPixel = 2.0f * limitedPlotDbRange (dbRange);

    if (plotHeight > 1.0f)
        perPixel /= plotHeight;

    return startGainDb + (startY - y) * perPixel;
}

float qAfterNodeDrag (float startQ, float startY, float y) noexcept
{
    // Upward motion raises Q: 60 px gives e^0.7, about 2.01 times.
    return startQ * std::exp ((startY - y) * 0.011666667f);
}

int slopeIndexAfterWheel (int index, float step, bool wheelDeltaPositive) noexcept
{
    // Index i stands for (i + 1) * 6 dB/oct, so index 3 is 24; a step of 6 with a positive delta
    // targets 18, which is index 2.
    const auto slope = (float) (index + 1) * 6.0f;
    const auto target = wheelDeltaPositive ? slope - step : slope + step;

    int best = 0;
    auto bestDistance = std::abs (target - 6.0f);

    for (int i = 1; i < 8; ++i)
    {
        const auto d = std::abs (target - (float) (i + 1) * 6.0f);

        // The strict comparison sends ties to the lower index: a target of 9 is 3 from both 6 and
        // 12 and gives index 0.
        if (d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }

    return best;
}

int limitedScopeWindowSamples (int samples, double oversampledRate) noexcept
{
    // Without a rate the window stays within 240..24000 samples.
    int lo = 240, hi = 24000;

    if (oversampledRate > 0.0)
    {
        // At 96 kHz the limits are 5 ms (480 samples) and 500 ms (48000 samples); 131072 below is
        // a fixed ceiling.
        lo = juce::jmax (16, roundHalfEven (0.005 * oversampledRate));
        hi = juce::jmax (lo + 1, roundHalfEven (0.5 * oversampledRate));
    }

    if (samples < lo)
        return lo;

    return juce::jmin (samples, hi, 131072);
}

double scopeWindowMs (int samples, double oversampledRate) noexcept
{
    // For example, 4800 samples at 96 kHz is 50 ms.
    return (double) samples * 1000.0 / (oversampledRate > 0.0 ? oversampledRate : 48000.0);
}

std::vector<float> plotGridValues (float dbRange)
{
    const auto r = limitedPlotDbRange (dbRange);
    const auto step = r <= 5.0f ? 1.0f : (r <= 9.0f ? 2.0f : 3.0f);
    std::vector<float> values;

    // The loop starts at the first multiple of step at or above -r, and the small tolerance keeps
    // +r when float steps land just past it; r 10 with step 3 gives -9, -6, and so on up to 9.
    for (auto v = step * std::ceil (-r / step); v <= r + 0.0001f; v += step)
        values.push_back (v);

    return values;
}
} // namespace vorla
