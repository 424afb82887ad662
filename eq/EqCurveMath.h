#pragma once

#include "eq/EqPlotGeometry.h"

#include <array>
#include <optional>
#include <vector>

// The EQ graph's response curves, from the same section responses the filter
// banks realise, and the Q correction of a slope change. Pure functions and a
// cache of plain values; message thread in practice, any thread allowed.
namespace vorla
{
// Linear magnitude at f of a band of type 0, 1, 2, 5 or 6 (bell, shelves,
// notch, band-pass) run at `rate`; 1 for any other type. A notch is the notch
// section times a bell of the band's gain, as the bank builds it.
double bandMagnitudeForType (int type, double rate, float freqHz, float gainDb, float q, double frequencyHz);

// Linear magnitude at f of any band as the graph draws it (low-pass and
// high-pass through their Butterworth cascade).
double bandCurveMagnitude (const EqBandSnapshot& band, double rate, double frequencyHz);

// A magnitude in dB as the graph draws it: -100 dB at most below.
float plotLevelDb (double magnitude) noexcept;

// The Q at which a low-pass or high-pass band of the new slope index has the
// same magnitude at its own frequency as with the old index and Q `q`.
// Nothing when either index is 6 dB/oct or both are the same. The result lies
// within 0.05..40; 0.70710677 when the response is not finite anywhere it
// was needed; `q` itself when the present magnitude is not finite.
std::optional<float> compensatedQForSlopeChange (int type, int oldIndex, int newIndex, double oversampledRate,
                                                 float freqHz, float q);

// The curve of every band and the total curve, one value per pixel column of
// the curve area. A band's curve is computed again only when its type,
// frequency, gain, Q or slope, the rate or the columns change; the total only
// when a curve or the set of counted bands changes. A repaint with nothing
// changed computes no response at all.
class EqCurveCache
{
public:
    static constexpr int numBands = 8;

    // Brings the curves up to date for this geometry, rate and bands. Bands
    // not in use are neither computed nor counted; bypassed bands are
    // computed but not counted in the total.
    void update (const EqPlotGeometry& geometry, double sampleRate, const std::array<EqBandSnapshot, numBands>& bands);

    int numColumns() const noexcept { return (int) columnX.size(); }
    const std::vector<float>& getColumnX() const noexcept { return columnX; }
    const std::vector<float>& getColumnFrequencies() const noexcept { return columnFrequency; }
    // Levels in dB (see plotLevelDb); valid for bands in use.
    const std::vector<float>& getBandDb (int band) const noexcept { return bandCurves[(size_t) band].db; }
    const std::vector<float>& getTotalDb() const noexcept { return totalDb; }

    // Band curves computed by the last update (for tests and measurements).
    int getLastRecomputedCurveCount() const noexcept { return lastRecomputed; }

private:
    struct ColumnKey
    {
        double rate = -1.0;
        float curveLeft = 0.0f, curveWidth = -1.0f, xSpan = 0.0f, tableTop = 0.0f;
        int tableSize = 0;
        bool operator== (const ColumnKey& o) const noexcept;
    };

    struct BandCurve
    {
        bool valid = false;
        EqBandSnapshot shape;
        std::vector<double> magnitude;
        std::vector<float> db;
    };

    static bool sameShape (const EqBandSnapshot& a, const EqBandSnapshot& b) noexcept;
    void rebuildColumns (const EqPlotGeometry& geometry);
    void computeBand (BandCurve& curve, const EqBandSnapshot& band);

    ColumnKey columnKey;
    double evaluationRate = 48000.0;
    std::vector<float> columnX, columnFrequency;
    std::array<BandCurve, numBands> bandCurves;
    std::array<bool, numBands> counted {};
    bool totalValid = false;
    std::vector<float> totalDb;
    int lastRecomputed = 0;
};
} // namespace vorla
