/*
 * Computes each EQ band's linear magnitude at a frequency, turns magnitudes into plot decibels,
 * finds by bisection a Q that keeps a pass band's centre level when its slope changes, and caches
 * curves per pixel column. EqCurveCache::update first compares a ColumnKey built from the rate and
 * geometry; when it differs, the column frequencies are rebuilt and every band curve is marked
 * stale. A band in use is recomputed only when its stored snapshot no longer matches. The total,
 * the product of the counted bands' magnitudes, is rebuilt only when a counted curve or the
 * counted set changed.
 */
#include "eq/EqCurveMath.h"

#include <cmath>

namespace vorla
{
namespace
{
// The highest band frequency a response is evaluated at for this rate.
float bandFrequencyLimit (double rate) noexcept
{
    // Sets the limit just below Nyquist, so 48000 Hz gives 23999 Hz. A rate of 1 Hz or less, or a
    // limit of 4 Hz or less, falls back to 4 Hz.
    const auto limit = (float) (0.5 * rate - 1.0);
    return rate > 1.0 && limit > 4.0f ? limit : 4.0f;
}

float limitedCurveFrequency (float freqHz, float limit) noexcept
{
    // Frequencies below 1 Hz, negative ones included, become 1 Hz; all others are capped at the
    // limit.
    return freqHz < 1.0f ? 1.0f : juce::jmin (freqHz, limit);
}
} // namespace

double bandMagnitudeForType (int type, double rate, float freqHz, float gainDb, float q, double frequencyHz)
{
    // Q is held to 0.05..40 before it reaches a section, the same range the slope compensation
    // searches.
    const auto qLimited = q < 0.05f ? 0.05f : (q > 40.0f ? 40.0f : q);
    const auto fc = limitedCurveFrequency (freqHz, bandFrequencyLimit (rate));

    const auto single = [&] (EqSectionKind kind, float gain)
    {
        return EqSectionSpec { kind, fc, qLimited, gain }.magnitudeAt (rate, frequencyHz);
    };

    switch (type)
    {
        case bandTypeBell: return single (EqSectionKind::bell, gainDb);
        case bandTypeLowShelf: return single (EqSectionKind::lowShelf, gainDb);
        case bandTypeHighShelf: return single (EqSectionKind::highShelf, gainDb);
        case bandTypeBandPass: return single (EqSectionKind::bandPass, gainDb);
        // Linear magnitudes multiply, so the notch's dB and the bell's dB add. The notch section
        // is built at 0 dB, so only the bell carries the band's gain.
        case bandTypeNotch: return single (EqSectionKind::notch, 0.0f) * single (EqSectionKind::bell, gainDb);
        // Any other type, low-pass and high-pass included, draws as 1.0 (0 dB); cut types must go
        // through bandCurveMagnitude.
        default: return 1.0;
    }
}

double bandCurveMagnitude (const EqBandSnapshot& band, double rate, double frequencyHz)
{
    // Cut bands take the slope-dependent response, and their gain is not used.
    if (isCutBandType (band.type))
    {
        const auto fc = limitedCurveFrequency (band.freqHz, juce::jmax (4.0f, (float) (0.5 * rate - 1.0)));
        return bandResponseMagnitude (band.type, band.slopeOrder, rate, fc, band.q, frequencyHz);
    }

    return bandMagnitudeForType (band.type, rate, band.freqHz, band.gainDb, band.q, frequencyHz);
}

float plotLevelDb (double magnitude) noexcept
{
    // The negated comparison sends zero, negative and NaN magnitudes to the -100 dB floor, so
    // log10 never sees them.
    if (! (magnitude > 1e-18))
        return -100.0f;

    // For example, magnitude 2 gives about 6.02 dB, while 1e-6 gives -120 dB and is raised to
    // -100.
    return (float) juce::jmax (-100.0, 20.0 * std::log10 (magnitude));
}

std::optional<float> compensatedQForSlopeChange (int type, int oldIndex, int newIndex, double oversampledRate,
                                                 float freqHz, float q)
{
    // Slope indices are limited to 0..7 and turned into orders 1..8. Order 1 has no Q to
    // compensate.
    const auto fromOrder = juce::jlimit (0, 7, oldIndex) + 1;
    const auto toOrder = juce::jlimit (0, 7, newIndex) + 1;

    if (fromOrder <= 1 || toOrder <= 1 || fromOrder == toOrder)
        return std::nullopt;

    // A rate above 1000 Hz is used as given. A positive rate at or below 1000 becomes 1000 Hz with
    // a 499 Hz limit. A zero, negative or NaN rate becomes 48000 Hz and keeps the 23999 Hz limit.
    auto rate = oversampledRate;
    float limit = 23999.0f;

    if (rate > 1000.0)
        limit = bandFrequencyLimit (rate);
    else if (rate > 0.0)
        rate = 1000.0, limit = 499.0f;
    else
        rate = 48000.0;

    const auto fe = freqHz < 1.0f ? 1.0f : juce::jmin (limit, freqHz);
    const auto at = [&] (int order, float bandQ) { return bandResponseAtCentre (type, order, rate, fe, bandQ); };
    constexpr float fallbackQ = 0.70710677f;

    // The target is the old order's magnitude at the band's own frequency, which the new order
    // must match.
    const auto target = at (fromOrder, q);

    if (! std::isfinite (target))
        return q;

    // Evaluates the new order at both ends of the Q range; these two values bracket the search.
    const auto magnitudeLow = at (toOrder, 0.05f), magnitudeHigh = at (toOrder, 40.0f);

    if (! std::isfinite (magnitudeLow) || ! std::isfinite (magnitudeHigh))
        return fallbackQ;

    const auto wanted = juce::jmax (target, 0.0);
    auto errorLow = magnitudeLow - wanted;
    const auto errorHigh = magnitudeHigh - wanted;

    // Equal signs at both ends mean the new order cannot reach the target. The end with the
    // smaller error is returned, and a tie returns 0.05.
    if (errorLow * errorHigh > 0.0)
        return std::abs (errorHigh) >= std::abs (errorLow) ? 0.05f : 40.0f;

    float lo = 0.05f, hi = 40.0f;
    // The tolerance is relative for targets above 1 and a fixed 1e-11 below.
    const auto tolerance = juce::jmax (wanted, 1.0) * 1e-11;
    std::optional<float> found;

    // Runs at most 54 bisection steps. The end whose error shares errorLow's sign is moved, so the
    // crossing stays inside lo..hi. The search also stops once the interval is narrower than 1e-7
    // times lo, with lo taken as at least 1.
    for (int evaluation = 0; evaluation < 54 && ! found; ++evaluation)
    {
        const auto mid = (lo + hi) * 0.5f;
        const auto error = at (toOrder, mid) - wanted;

        if (! std::isfinite (error))
            return fallbackQ;

        if (std::abs (error) <= tolerance || juce::jmax (lo, 1.0f) * 1e-7f >= hi - lo)
            found = mid;
        else if (error * errorLow > 0.0)
            lo = mid, errorLow = error;
        else
            hi = mid;
    }

    return juce::jlimit (0.05f, 40.0f, found.value_or ((lo + hi) * 0.5f));
}

//==============================================================================
bool EqCurveCache::ColumnKey::operator== (const ColumnKey& o) const noexcept
{
    // Compares floats exactly, so any change in rate or geometry rebuilds the columns. The last
    // table entry is the only table value compared.
    return rate == o.rate && curveLeft == o.curveLeft && curveWidth == o.curveWidth && xSpan == o.xSpan
           && tableTop == o.tableTop && tableSize == o.tableSize;
}

bool EqCurveCache::sameShape (const EqBandSnapshot& a, const EqBandSnapshot& b) noexcept
{
    // inUse and bypass are left out because they only decide whether a band is computed and
    // counted.
    if (a.type != b.type || a.freqHz != b.freqHz || a.q != b.q)
        return false;

    // A cut band ignores its gain; only a cut band uses its slope.
    return isCutBandType (a.type) ? a.slopeOrder == b.slopeOrder : a.gainDb == b.gainDb;
}

void EqCurveCache::rebuildColumns (const EqPlotGeometry& geometry)
{
    const auto n = geometry.tableSize();
    // Gives one column per pixel of the rounded curve width, never fewer than one.
    const auto count = juce::jmax (1, juce::roundToInt (geometry.curveWidth));

    columnX.resize ((size_t) count);
    columnFrequency.resize ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        // p is a position on the table axis, 0..n-1. For example, xSpan 300 with n 301 gives p = i
        // and x = curveLeft + i. With a tiny span or fewer than two entries, every column sits at
        // 0.
        const auto p = geometry.xSpan > 0.000001f && n >= 2 ? (float) i / geometry.xSpan * (float) (n - 1) : 0.0f;
        columnFrequency[(size_t) i] = geometry.frequencyAtAxisPosition (p);
        columnX[(size_t) i] = n >= 2 ? geometry.curveLeft + p / (float) (n - 1) * geometry.xSpan : geometry.curveLeft;
    }

    // New columns make every stored curve stale, and the total too.
    for (auto& curve : bandCurves)
        curve.valid = false;

    totalValid = false;
}

void EqCurveCache::computeBand (BandCurve& curve, const EqBandSnapshot& band)
{
    const auto count = columnFrequency.size();
    curve.magnitude.resize (count);
    curve.db.resize (count);

    for (size_t i = 0; i < count; ++i)
    {
        // Uses the rate fixed when the columns were last built, not update's own argument.
        const auto m = bandCurveMagnitude (band, evaluationRate, (double) columnFrequency[i]);
        curve.magnitude[i] = m;
        curve.db[i] = plotLevelDb (m);
    }

    curve.shape = band;
    curve.valid = true;
    ++lastRecomputed;
}

void EqCurveCache::update (const EqPlotGeometry& geometry, double sampleRate,
                           const std::array<EqBandSnapshot, numBands>& bands)
{
    lastRecomputed = 0;

    ColumnKey key;
    // Rates are raised to at least 1000 Hz, while the key's defaults (rate -1, width -1) never
    // match a built key, so the first update always rebuilds.
    key.rate = juce::jmax (sampleRate, 1000.0);
    key.curveLeft = geometry.curveLeft;
    key.curveWidth = geometry.curveWidth;
    key.xSpan = geometry.xSpan;
    key.tableSize = geometry.tableSize();
    // An empty table gives a top of 0 instead of calling back().
    key.tableTop = key.tableSize > 0 ? geometry.table.back() : 0.0f;

    if (! (key == columnKey))
    {
        columnKey = key;
        evaluationRate = key.rate;
        rebuildColumns (geometry);
    }

    for (int b = 0; b < numBands; ++b)
    {
        const auto& band = bands[(size_t) b];
        auto& curve = bandCurves[(size_t) b];
        const auto counts = band.inUse && ! band.bypass;

        // Bands not in use keep their old curve. A bypassed band in use is still computed, so its
        // own curve can be drawn.
        if (band.inUse && ! (curve.valid && sameShape (curve.shape, band)))
        {
            computeBand (curve, band);

            if (counts)
                totalValid = false;
        }

        // Switching a band on or off, or in or out of bypass, changes the product without any
        // recompute, so the counted flags are tracked on their own.
        if (counts != counted[(size_t) b])
        {
            counted[(size_t) b] = counts;
            totalValid = false;
        }
    }

    if (totalValid)
        return;

    totalDb.resize (columnFrequency.size());

    for (size_t i = 0; i < totalDb.size(); ++i)
    {
        double m = 1.0;

        // With no band counted the product stays 1, a flat 0 dB line. Counted bands are in use, so
        // their vectors were filled at the current column count.
        for (int b = 0; b < numBands; ++b)
            if (counted[(size_t) b])
                m *= bandCurves[(size_t) b].magnitude[i];

        totalDb[i] = plotLevelDb (m);
    }

    totalValid = true;
}
} // namespace vorla
