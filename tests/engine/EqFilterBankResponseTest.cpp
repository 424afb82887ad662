/*
 * Checks that a sine run through the EQ filter bank comes out at the magnitude
 * eqtest::predictedMagnitude gives for the same band, using expectMatches for each comparison.
 * Each measurement prepares a bank at a base rate times an oversampling factor, loads a single
 * band and resets it. A parameterised suite covers chosen settings of band types 0 to 6, and a
 * second test sweeps every rate and factor. A third test requires an out-of-range band frequency
 * to give bit-identical output to a band set at the limit.
 */
#include "EqTestHelpers.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
using eqtest::band;

// |measured - predicted| within this much, relative to max (predicted, 0.25):
// the float recurrence against the double-precision evaluation of the same
// coefficients (the floor covers the depth of a notch, about -100 dB in float).
constexpr double relativeTolerance = 2e-4;
// Tolerance examples: a predicted 2.0 allows 2e-4 × 2.0 = 4e-4, while a predicted 0.001 deep in a
// notch uses the floor, 2e-4 × 0.25 = 5e-5.
constexpr double magnitudeFloor = 0.25;

// Works at the oversampled rate: base 44100 with factor 2 gives fs 88200, and both the measurement
// and the prediction use that same fs while f stays in Hz.
void expectMatches (EqFilterBank& bank, const EqBandSnapshot& b, double baseRate, int factor, double f)
{
    const auto fs = baseRate * factor;
    const auto m = eqtest::measureSineGain (bank, fs, factor, f, eqtest::settleTime (b, f));
    const auto predicted = eqtest::predictedMagnitude (b, fs, f);

    std::ostringstream where;
    where << "type " << b.type << " fc " << b.freqHz << " gain " << b.gainDb << " q " << b.q
          << " order " << b.slopeOrder << " fs " << fs << " f " << f;

    EXPECT_TRUE (m.finite) << where.str();
    EXPECT_TRUE (m.channelsIdentical) << where.str();
    EXPECT_NEAR (m.gain, predicted, relativeTolerance * std::max (predicted, magnitudeFloor)) << where.str();
}

struct ResponseCase
{
    EqBandSnapshot settings;
    double baseRate;
    int factor;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a failing parameter
// readably.
void PrintTo (const ResponseCase& c, std::ostream* os)
{
    *os << "type " << c.settings.type << " fc " << c.settings.freqHz << " gain " << c.settings.gainDb
        << " q " << c.settings.q << " order " << c.settings.slopeOrder << " at " << c.baseRate << " x " << c.factor;
}

class EqFilterBankResponseTest : public ::testing::TestWithParam<ResponseCase> {};

// For each band type, a sine through the bank has the magnitude the response
// routines give, across the audio band.
TEST_P (EqFilterBankResponseTest, SineThroughTheBankMatchesTheResponseRoutines)
{
    const auto& c = GetParam();
    EqFilterBank bank;
    eqtest::prepareBank (bank, c.baseRate, c.factor);

    for (const double f : { 40.0, 150.0, 700.0, 2000.0, 6500.0, 15000.0, (double) c.settings.freqHz })
    {
        // The limit is taken from the base rate even when oversampled. At base 22050 it is 9922.5
        // Hz, so 15000 Hz is skipped, while at 48000 every listed frequency is below 21600 Hz and
        // runs.
        if (f >= 0.45 * c.baseRate)
            continue;

        // The band is reloaded and the bank reset before each frequency, so no filter state
        // carries over from the previous sine.
        eqtest::useSingleBand (bank, c.settings);
        bank.reset();
        expectMatches (bank, c.settings, c.baseRate, c.factor, f);
    }
}

// The arguments of band are type, frequency, gain in dB, Q and, for the cut types 3 and 4, slope
// order; the cut types carry 0 dB gain.
INSTANTIATE_TEST_SUITE_P (BandTypes, EqFilterBankResponseTest, ::testing::Values (
    ResponseCase { band (0, 1000.0f, 6.0f, 0.7071f), 48000.0, 1 },
    ResponseCase { band (0, 180.0f, -18.0f, 6.0f), 44100.0, 2 },
    ResponseCase { band (0, 9000.0f, 24.0f, 0.2f), 96000.0, 4 },
    ResponseCase { band (1, 300.0f, 12.0f, 0.7071f), 48000.0, 1 },
    ResponseCase { band (1, 120.0f, -20.0f, 2.0f), 22050.0, 8 },
    ResponseCase { band (2, 4000.0f, -9.0f, 0.7071f), 48000.0, 2 },
    ResponseCase { band (2, 8000.0f, 15.0f, 1.5f), 192000.0, 1 },
    ResponseCase { band (3, 1000.0f, 0.0f, 0.7071f, 1), 48000.0, 1 },
    ResponseCase { band (3, 2500.0f, 0.0f, 0.7071f, 3), 44100.0, 2 },
    ResponseCase { band (3, 600.0f, 0.0f, 1.2f, 4), 48000.0, 8 },
    ResponseCase { band (3, 12000.0f, 0.0f, 0.7071f, 8), 96000.0, 1 },
    ResponseCase { band (4, 200.0f, 0.0f, 0.7071f, 1), 88200.0, 1 },
    ResponseCase { band (4, 400.0f, 0.0f, 0.7071f, 2), 48000.0, 4 },
    ResponseCase { band (4, 90.0f, 0.0f, 0.5f, 5), 176400.0, 2 },
    ResponseCase { band (4, 1500.0f, 0.0f, 0.7071f, 7), 48000.0, 1 },
    ResponseCase { band (5, 1000.0f, 0.0f, 4.0f), 48000.0, 1 },
    ResponseCase { band (5, 3000.0f, 9.0f, 1.0f), 44100.0, 8 },
    ResponseCase { band (6, 800.0f, 0.0f, 2.0f), 48000.0, 2 },
    ResponseCase { band (6, 5000.0f, -6.0f, 0.5f), 192000.0, 8 }));

// Every type at every rate the engine runs at: the bank's gain at the band's
// own frequency and an octave below it matches the response routines.
TEST (EqFilterBankRatesTest, EveryTypeMatchesAtEveryEngineRate)
{
    const EqBandSnapshot settings[] = { band (0, 1200.0f, 6.0f, 1.0f), band (1, 500.0f, -6.0f, 0.7071f),
                                        band (2, 3000.0f, 6.0f, 0.7071f), band (3, 2000.0f, 0.0f, 0.7071f, 3),
                                        band (4, 700.0f, 0.0f, 0.7071f, 6), band (5, 1500.0f, 3.0f, 2.0f),
                                        band (6, 900.0f, 0.0f, 1.0f) };

    // Seven base rates × four factors give 28 prepared banks, each measured for 7 bands at 2
    // frequencies: 392 comparisons.
    for (const double baseRate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        for (const int factor : { 1, 2, 4, 8 })
        {
            EqFilterBank bank;
            eqtest::prepareBank (bank, baseRate, factor);

            for (const auto& s : settings)
            {
                for (const double f : { (double) s.freqHz, 0.5 * s.freqHz })
                {
                    eqtest::useSingleBand (bank, s);
                    bank.reset();
                    expectMatches (bank, s, baseRate, factor, f);
                }
            }
        }
    }
}

// A band above the rate's limit is run at fs / 2 - 1 Hz, one below 1 Hz at 1 Hz,
// exactly as a band set to those frequencies.
TEST (EqFilterBankRatesTest, OutOfRangeFrequenciesRunAtTheLimits)
{
    // At 48 kHz the upper limit is 48000 / 2 − 1 = 23999 Hz, and both 0.01 Hz and −50 Hz fall to 1
    // Hz.
    struct { float given, limit; } cases[] = { { 40000.0f, 23999.0f }, { 0.01f, 1.0f }, { -50.0f, 1.0f } };

    for (const int type : { 0, 1, 2, 3, 4, 5, 6 })
    {
        for (const auto& c : cases)
        {
            EqFilterBank given, reference;
            eqtest::prepareBank (given, 48000.0, 1);
            eqtest::prepareBank (reference, 48000.0, 1);
            eqtest::useSingleBand (given, band (type, c.given, 6.0f, 1.0f, 4));
            eqtest::useSingleBand (reference, band (type, c.limit, 6.0f, 1.0f, 4));

            juce::AudioBuffer<float> a (2, 512), b (2, 512);
            juce::Random random (7);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    a.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

            b.makeCopyOf (a);
            given.process (a, 512, 1);
            reference.process (b, 512, 1);

            // Requires exact equality: clamping must produce the very output of the limit
            // frequency, not merely a close response. Only channel 0 is compared.
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "type " << type << " freq " << c.given;
        }
    }
}
} // namespace
