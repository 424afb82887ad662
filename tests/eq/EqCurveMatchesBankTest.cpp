/*
 * Checks that the EQ curve the graph draws agrees with what the processor's input EQ bank actually
 * does to a sine. Each Setup gives an oversampling index and a list of band settings. The test
 * automates oversampling, writes the bands, and prepares the processor at 48 kHz. It then syncs
 * the bank from the parameters and feeds the panel's band snapshots into an EqCurveCache at the
 * oversampled rate. Twenty-six columns spread evenly between 20 Hz and 20 kHz are compared with
 * the measured gain to within 0.05 dB. Columns below -60 dB are skipped, and at least 20
 * comparisons must remain.
 */
#include "tests/eq/EqGraphTestSupport.h"

#include "eq/EqCurveMath.h"
#include "tests/engine/EqTestHelpers.h"
#include "tests/support/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorla::test;

namespace
{
struct BandSetting
{
    // Band index and numeric band type, passed to setBand in this order together with frequency,
    // gain, Q, slope index and bypass.
    int band, type;
    float freq, gain, q;
    int slopeIndex;
    // Defaults to not bypassed; the first setup bypasses its band 3 bell, so that band must not
    // appear in either the drawn curve or the measured gain.
    bool bypass = false;
};

struct Setup
{
    const char* name;
    // Oversampling index: the test expects a rate of 48000 * 2^index, so index 3 runs the bank at
    // 384 kHz.
    int oversamplingIndex;
    std::vector<BandSetting> bands;
};
} // namespace

// The parameter interface comes first: the fixture holds a whole processor,
// which would put it further from the object's start than UBSan's vptr check
// accepts.
class EqCurveMatchesBank : public ::testing::WithParamInterface<Setup>,
                           public EqGraphFixture
{
};

// The graph's total curve, computed from the bands as the panel reads them,
// equals the gain the processor's own input EQ bank gives a sine, set from the
// same parameters, at frequencies across the axis.
TEST_P (EqCurveMatchesBank, TotalCurveEqualsMeasuredGain)
{
    const auto& setup = GetParam();
    automate (*processor.oversamplingParam, (float) setup.oversamplingIndex);

    for (const auto& b : setup.bands)
        setBand (b.band, b.type, b.freq, b.gain, b.q, b.slopeIndex, b.bypass);

    processor.prepareToPlay (48000.0, 512);
    const auto rate = processor.getOversampledSampleRate();
    const auto factor = 1 << setup.oversamplingIndex;
    ASSERT_DOUBLE_EQ (rate, 48000.0 * factor);

    auto& bank = EngineAccess::inputEqBank (processor);
    EngineAccess::syncEqBankFromParameters (processor, bank, 0);
    // Coefficients are rebuilt after the sync so that the measurement uses the parameters just
    // written.
    bank.updateCoefficients();

    std::array<EqBandSnapshot, 8> bands;
    panel->readBandSnapshots (bands);
    vorla::EqCurveCache curve;
    // The curve is computed at the oversampled rate, the same rate the bank runs at, so both sides
    // use the same bilinear frequency warping.
    curve.update (geometry(), rate, bands);

    const auto& frequencies = curve.getColumnFrequencies();
    std::vector<int> columns;

    for (int i = 0; i < curve.numColumns(); ++i)
        if (frequencies[(size_t) i] >= 20.0f && frequencies[(size_t) i] <= 20000.0f)
            columns.push_back (i);

    // More than 200 audible columns guarantees that the 26 evenly spaced picks below land on
    // distinct columns.
    ASSERT_GT (columns.size(), 200u);

    int compared = 0;
    constexpr int points = 26;

    for (int k = 0; k < points; ++k)
    {
        // The pick is k * (n - 1) / 25 in integer arithmetic: k = 0 gives the first audible column
        // and k = 25 gives the last.
        const auto column = columns[(size_t) (k * ((int) columns.size() - 1) / (points - 1))];
        const auto f = (double) frequencies[(size_t) column];
        const auto drawnDb = curve.getTotalDb()[(size_t) column];

        if (drawnDb < -60.0f) // below the measurement's noise; the curve is clipped there anyway
            continue;

        // Settling time is always taken from a 20 Hz band at Q 12, whatever bands the setup uses,
        // plus 50 ms.
        EqBandSnapshot slowest;
        slowest.freqHz = 20.0f;
        slowest.q = 12.0f;
        const auto measured = eqtest::measureSineGain (bank, rate, factor, f, eqtest::settleTime (slowest, f) + 0.05);
        ASSERT_TRUE (measured.finite);
        EXPECT_NEAR (drawnDb, 20.0 * std::log10 (measured.gain), 0.05) << setup.name << " at " << f << " Hz";
        ++compared;
    }

    EXPECT_GE (compared, 20);
}

INSTANTIATE_TEST_SUITE_P (
    BandTypesAndSlopes, EqCurveMatchesBank,
    ::testing::Values (
        Setup { "bell and shelves", 0, { { 0, 0, 1000.0f, 6.0f, 1.4f, 0 }, { 1, 1, 120.0f, -4.0f, 0.7f, 0 },
                                         { 2, 2, 8000.0f, 3.0f, 0.9f, 0 }, { 3, 0, 300.0f, 9.0f, 2.0f, 0, true } } },
        Setup { "notch and band-pass", 1, { { 0, 5, 2000.0f, 3.0f, 4.0f, 0 }, { 4, 6, 500.0f, 2.0f, 0.7f, 0 } } },
        Setup { "cuts 24 and 12 dB/oct", 1, { { 1, 4, 80.0f, 0.0f, 0.70710677f, 3 }, { 2, 3, 12000.0f, 0.0f, 1.2f, 1 } } },
        Setup { "cuts 6 and 48 dB/oct with a bell", 0,
                { { 0, 4, 200.0f, 0.0f, 0.70710677f, 0 }, { 1, 3, 5000.0f, 0.0f, 0.70710677f, 7 },
                  { 2, 0, 1000.0f, -8.0f, 0.5f, 0 } } },
        Setup { "cuts 30 and 18 dB/oct at 4x", 2, { { 5, 4, 60.0f, 0.0f, 0.9f, 4 }, { 6, 3, 15000.0f, 0.0f, 0.7f, 2 } } },
        Setup { "eight bands at 8x", 3,
                { { 0, 4, 30.0f, 0.0f, 0.70710677f, 1 }, { 1, 1, 100.0f, 3.0f, 0.7f, 0 }, { 2, 0, 400.0f, -5.0f, 3.0f, 0 },
                  { 3, 5, 1500.0f, 0.0f, 6.0f, 0 }, { 4, 6, 3000.0f, 4.0f, 0.5f, 0 }, { 5, 0, 6000.0f, 2.0f, 1.0f, 0 },
                  { 6, 2, 10000.0f, -3.0f, 0.7f, 0 }, { 7, 3, 18000.0f, 0.0f, 0.70710677f, 5 } } }),
    [] (const auto& testCase)
    {
        // The test name keeps only lowercase letters and digits, so "cuts 24 and 12 dB/oct"
        // becomes "cuts24and12doct".
        return juce::String (testCase.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789").toStdString();
    });
