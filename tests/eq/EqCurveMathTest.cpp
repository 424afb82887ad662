#include "eq/EqCurveMath.h"
#include "tests/engine/EqTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
std::vector<float> logAxis (int n = 500)
{
    std::vector<float> t;
    for (int i = 0; i < n; ++i)
        t.push_back (10.0f * std::pow (2400.0f, (float) i / (float) (n - 1)));
    return t;
}

double db (double m) { return 20.0 * std::log10 (m); }
} // namespace

TEST (EqCurveMath, BandMagnitudesOfTheSectionTypes)
{
    constexpr double rate = 96000.0;
    EXPECT_NEAR (db (vorla::bandMagnitudeForType (0, rate, 1000.0f, 6.0f, 1.0f, 1000.0)), 6.0, 1e-3);
    EXPECT_NEAR (db (vorla::bandMagnitudeForType (1, rate, 200.0f, -9.0f, 0.7f, 10.0)), -9.0, 0.05);
    EXPECT_NEAR (db (vorla::bandMagnitudeForType (2, rate, 2000.0f, 4.0f, 0.7f, 30000.0)), 4.0, 0.05);
    // A notch of +6 dB: notch times bell, zero at its frequency, drawn at -100 dB.
    const auto notch = vorla::bandMagnitudeForType (5, rate, 1000.0f, 6.0f, 2.0f, 1000.0);
    EXPECT_LT (notch, 1e-4);
    EXPECT_EQ (vorla::plotLevelDb (0.0), -100.0f);
    EXPECT_EQ (vorla::plotLevelDb (1e-7), -100.0f);
    EXPECT_NEAR (db (vorla::bandMagnitudeForType (5, rate, 1000.0f, 6.0f, 2.0f, 20.0)), 0.0, 0.01);
    // Cut types are not this routine's: 1.
    EXPECT_EQ (vorla::bandMagnitudeForType (3, rate, 1000.0f, 6.0f, 2.0f, 5000.0), 1.0);
    // Q and frequency are limited as the bank limits them; the result stays finite.
    EXPECT_TRUE (std::isfinite (vorla::bandMagnitudeForType (0, rate, 500000.0f, 6.0f, 0.0f, 1000.0)));
    EXPECT_NEAR (vorla::bandMagnitudeForType (0, rate, 1000.0f, 6.0f, 100.0f, 1000.0),
                 vorla::bandMagnitudeForType (0, rate, 1000.0f, 6.0f, 40.0f, 1000.0), 1e-12);
    // A cut band's curve goes through its Butterworth cascade.
    EXPECT_NEAR (db (vorla::bandCurveMagnitude (eqtest::band (4, 1000.0f, 0.0f, 0.70710677f, 4), rate, 1000.0)), -3.01, 0.05);
    EXPECT_LT (db (vorla::bandCurveMagnitude (eqtest::band (4, 1000.0f, 0.0f, 0.70710677f, 4), rate, 250.0)), -46.0);
}

TEST (EqCurveMath, SlopeChangeKeepsTheLevelAtTheBandFrequency)
{
    constexpr double rate = 96000.0;

    struct Case { int type, from, to; float freq, q; };
    for (const auto c : { Case { 4, 3, 7, 1000.0f, 0.70710677f }, Case { 3, 1, 4, 5000.0f, 2.0f },
                          Case { 4, 7, 2, 80.0f, 0.4f }, Case { 3, 5, 6, 200.0f, 1.3f } })
    {
        const auto q = vorla::compensatedQForSlopeChange (c.type, c.from, c.to, rate, c.freq, c.q);
        ASSERT_TRUE (q.has_value());
        EXPECT_GE (*q, 0.05f);
        EXPECT_LE (*q, 40.0f);
        const auto before = bandResponseAtCentre (c.type, c.from + 1, rate, c.freq, c.q);
        const auto after = bandResponseAtCentre (c.type, c.to + 1, rate, c.freq, *q);
        EXPECT_NEAR (db (after), db (before), 1e-3) << c.type << " " << c.from << "->" << c.to;
    }

    // No Q at 6 dB/oct, nothing to do for the same slope.
    EXPECT_FALSE (vorla::compensatedQForSlopeChange (4, 3, 0, rate, 1000.0f, 1.0f).has_value());
    EXPECT_FALSE (vorla::compensatedQForSlopeChange (4, 0, 3, rate, 1000.0f, 1.0f).has_value());
    EXPECT_FALSE (vorla::compensatedQForSlopeChange (4, 3, 3, rate, 1000.0f, 1.0f).has_value());

    // Out of reach: a 48 dB/oct band at Q 0.05 lies far below anything a
    // 12 dB/oct band reaches at its own frequency; the nearer end is 0.05.
    EXPECT_EQ (vorla::compensatedQForSlopeChange (4, 7, 1, rate, 1000.0f, 0.05f), std::optional<float> (0.05f));

    // Rates that are not usable fall back to 48 kHz or 1 kHz and still give a Q.
    for (const double r : { 0.0, -5.0, 500.0 })
        EXPECT_TRUE (vorla::compensatedQForSlopeChange (3, 2, 5, r, 100.0f, 1.0f).has_value()) << r;
}

TEST (EqCurveMath, CacheComputesOnlyWhatChanged)
{
    const auto axis = logAxis();
    const vorla::EqPlotGeometry geometry ({ 8.0f, 2.0f, 600.0f, 200.0f }, axis, 12.0f);
    std::array<EqBandSnapshot, 8> bands {};
    bands[0] = eqtest::band (0, 100.0f, 6.0f);
    bands[3] = eqtest::band (4, 40.0f, 0.0f, 0.70710677f, 4);
    bands[6] = eqtest::band (2, 8000.0f, -4.0f);

    vorla::EqCurveCache cache;
    cache.update (geometry, 96000.0, bands);
    EXPECT_EQ (cache.getLastRecomputedCurveCount(), 3);
    EXPECT_EQ (cache.numColumns(), 562);
    EXPECT_FLOAT_EQ (cache.getColumnX().front(), geometry.curveLeft);
    EXPECT_NEAR (cache.getColumnX().back(), geometry.curveLeft + geometry.xSpan, 1e-3f);
    EXPECT_FLOAT_EQ (cache.getColumnFrequencies().front(), axis.front());

    const auto checkTotal = [&] {
        for (int i = 0; i < cache.numColumns(); i += 37)
        {
            double m = 1.0;
            for (const auto& b : bands)
                if (b.inUse && ! b.bypass)
                    m *= vorla::bandCurveMagnitude (b, 96000.0, cache.getColumnFrequencies()[(size_t) i]);
            EXPECT_NEAR (cache.getTotalDb()[(size_t) i], vorla::plotLevelDb (m), 1e-4f) << i;
        }
    };
    checkTotal();

    cache.update (geometry, 96000.0, bands);
    EXPECT_EQ (cache.getLastRecomputedCurveCount(), 0);

    // A cut band's gain does not shape it; its slope does.
    bands[3].gainDb = 5.0f;
    cache.update (geometry, 96000.0, bands);
    EXPECT_EQ (cache.getLastRecomputedCurveCount(), 0);
    bands[3].slopeOrder = 8;
    cache.update (geometry, 96000.0, bands);
    EXPECT_EQ (cache.getLastRecomputedCurveCount(), 1);
    checkTotal();

    // Bypass and in-use change the total only.
    bands[0].bypass = true;
    bands[6].inUse = false;
    cache.update (geometry, 96000.0, bands);
    EXPECT_EQ (cache.getLastRecomputedCurveCount(), 0);
    checkTotal();

    // A band coming into use with another shape is computed; the dB range
    // (a change of the y mapping only) computes nothing.
    bands[6].inUse = true;
    bands[6].freqHz = 9000.0f;
    cache.update (vorla::EqPlotGeometry ({ 8.0f, 2.0f, 600.0f, 200.0f }, axis, 6.0f), 96000.0, bands);
    EXPECT_EQ (cache.getLastRecomputedCurveCount(), 1);
    checkTotal();

    // Another width or rate computes every band in use.
    cache.update (vorla::EqPlotGeometry ({ 8.0f, 2.0f, 500.0f, 200.0f }, axis, 12.0f), 96000.0, bands);
    EXPECT_EQ (cache.getLastRecomputedCurveCount(), 3);
    EXPECT_EQ (cache.numColumns(), 462);
    const vorla::EqPlotGeometry same ({ 8.0f, 2.0f, 500.0f, 200.0f }, axis, 12.0f);
    cache.update (same, 48000.0, bands);
    EXPECT_EQ (cache.getLastRecomputedCurveCount(), 3);
    cache.update (same, 48000.0, bands);
    EXPECT_EQ (cache.getLastRecomputedCurveCount(), 0);

    // Nothing in use: a flat total.
    for (auto& b : bands)
        b.inUse = false;
    cache.update (same, 48000.0, bands);
    for (const auto v : cache.getTotalDb())
        ASSERT_EQ (v, 0.0f);
}
