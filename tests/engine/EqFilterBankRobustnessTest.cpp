/*
 * Drives the EQ filter bank with bad input through eqtest::BankFixture, whose bank, buffer,
 * changeBand, section and runNoise the tests share. The tests check that tiny and non-finite
 * filter states are cleared at the end of a block, and that process stays within both the tick
 * count and the buffer. They also check that out-of-range band settings, applied with or without a
 * structural change, give only finite output. Finally, odd sample rates must be clamped, and
 * one-tick and zero-tick coefficient ramps must reach their targets at once.
 */
#include "EqBankFixture.h"

#include <cmath>
#include <limits>
#include <vector>

// The EQ filter bank under bad values: non-finite samples, bad band settings, odd rates and sizes.

namespace
{
using eqtest::band;
using eqtest::rampTicks;
using EqFilterBankRobustnessTest = eqtest::BankFixture;

TEST_F (EqFilterBankRobustnessTest, TinyAndNotANumberStatesAreClearedAfterEachBlock)
{
    changeBand (0, band (0, 1000.0f, 6.0f, 8.0f), true);
    changeBand (1, band (4, 100.0f, 0.0f, 0.7071f, 1), true);

    // A state that becomes tiny during a block is 0 after it.
    section (0).svf.s1 = 5e-9f;
    section (0).svf.s2 = -3e-9f;
    buffer.clear();
    // Sixteen ticks of silence. Starting from states near ±5e-9, the states must read exactly 0
    // afterwards, not merely be smaller.
    bank.process (buffer, 16, 2);
    EXPECT_EQ (section (0).svf.s1, 0.0f);
    EXPECT_EQ (section (0).svf.s2, 0.0f);

    // A not-a-number sample poisons its own block only.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (c, i, 0.25f);

    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 20, std::numeric_limits<float>::infinity());
    // Thirty-two ticks at factor 2 cover samples 0 to 63, so both bad samples fall inside this
    // block.
    bank.process (buffer, 32, 2);

    for (const auto* s : bank.chains[0].activeSections)
        EXPECT_FALSE (std::isnan (s->svf.s1) || std::isnan (s->svf.s2));

    // An infinite last sample leaves infinite states; they do not carry over either.
    runNoise (32);
    // The infinities sit on sample 63, the last sample the block processes, so no later sample
    // follows them inside the block. The three noise blocks after it must then stay finite
    // everywhere.
    buffer.setSample (0, 63, std::numeric_limits<float>::infinity());
    buffer.setSample (1, 63, -std::numeric_limits<float>::infinity());
    bank.process (buffer, 32, 2);

    for (int block = 0; block < 3; ++block)
    {
        runNoise (32);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << block << " " << c << " " << i;
    }
}

TEST_F (EqFilterBankRobustnessTest, ProcessStaysInsideTheBuffer)
{
    changeBand (0, band (0, 1000.0f, 12.0f, 2.0f), true);

    // Zero ticks or an empty buffer: nothing happens.
    juce::AudioBuffer<float> b (2, 16);
    b.clear();
    b.setSample (0, 0, 1.0f);
    // Zero and negative tick counts and a factor of 0 must each leave the buffer alone: sample 1
    // stays 0, although a 12 dB bell would ring after the impulse at sample 0.
    bank.process (b, 0, 2);
    bank.process (b, -4, 2);
    bank.process (b, 4, 0);
    EXPECT_EQ (b.getSample (0, 1), 0.0f);

    juce::AudioBuffer<float> empty (2, 0);
    bank.process (empty, 8, 2);

    // More ticks than the buffer holds: only the whole ticks inside it run.
    juce::AudioBuffer<float> holder (2, 64);
    holder.clear();
    juce::AudioBuffer<float> view (holder.getArrayOfWritePointers(), 2, 0, 15);
    view.setSample (0, 0, 1.0f);
    // At factor 2, 15 samples hold 7 whole ticks, samples 0 to 13. Sample 14 is half a tick and is
    // left alone, and sample 15 lies outside the view, so a write there would show in holder.
    bank.process (view, 100, 2);
    EXPECT_NE (holder.getSample (0, 13), 0.0f);
    EXPECT_EQ (holder.getSample (0, 14), 0.0f);
    EXPECT_EQ (holder.getSample (0, 15), 0.0f);
}

TEST_F (EqFilterBankRobustnessTest, BadBandValuesNeverGiveNonFiniteOutput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float freqs[] = { nan, inf, -inf, -10.0f, 0.0f, 1.0e9f };
    const float gains[] = { nan, inf, -inf, 1.0e4f, -1.0e4f, 100.0f };
    const float qs[] = { nan, inf, -inf, 0.0f, -1.0f, 1.0e6f, 1.0e-9f };

    // Types −1 and 7 lie outside the seven band types. Each type gets 6 + 6 + 7 + 4 = 23 bad
    // cases, each applied with and without a structural change.
    for (int type = -1; type <= 7; ++type)
    {
        std::vector<EqBandSnapshot> cases;

        for (const auto f : freqs) cases.push_back (band (type, f, 6.0f, 1.0f, 4));
        for (const auto g : gains) cases.push_back (band (type, 1000.0f, g, 1.0f, 4));
        for (const auto q : qs) cases.push_back (band (type, 1000.0f, 6.0f, q, 4));
        for (const int order : { -2, 0, 9, 1000 }) cases.push_back (band (type, 1000.0f, 6.0f, 1.0f, order));

        for (const auto& settings : cases)
        {
            for (const bool structural : { true, false })
            {
                changeBand (0, band (0, 1000.0f, 0.0f), true);
                changeBand (0, settings, structural);
                // These rampTicks + 40 ticks cover the whole ramp from the flat bell set just
                // before, plus 40 ticks after it. At factor 2 that is the (rampTicks + 40) × 2
                // samples checked below.
                runNoise (rampTicks + 40);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < (rampTicks + 40) * 2; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)))
                            << "type " << type << " f " << settings.freqHz << " gain " << settings.gainDb
                            << " q " << settings.q << " order " << settings.slopeOrder;

                bank.reset();
            }
        }
    }
}

TEST (EqFilterBankRobustnessRatesTest, OddRatesAndRampLengths)
{
    // Rates below 1 kHz, not a number or absurdly high are kept usable.
    for (const double rate : { 0.0, -48000.0, 500.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 1.0e15 })
    {
        EqFilterBank bank;
        // The bad rate is given as the oversampled rate with rate / 8 as base, then set again
        // through setSampleRate. Either way, sampleRate must end finite and at least 1000.
        bank.prepare (2, 512, 64, rate, rate / 8.0);
        bank.setSampleRate (rate);
        EXPECT_GE (bank.sampleRate, 1000.0);
        EXPECT_TRUE (std::isfinite (bank.sampleRate));
        eqtest::useSingleBand (bank, band (3, 20000.0f, 0.0f, 0.7071f, 4));
        // The second band is switched on by writing fields directly; setting dirty makes
        // updateCoefficients pick up both bands, each at 20 kHz, far above half of a rate near 1
        // kHz.
        bank.bandOff[1] = false;
        bank.bands[1] = band (0, 20000.0f, 12.0f, 3.0f);
        bank.dirty = true;
        bank.updateCoefficients();

        juce::AudioBuffer<float> b (2, 256);
        for (int i = 0; i < 256; ++i)
            b.setSample (0, i, (float) std::sin (0.3 * i)), b.setSample (1, i, 0.5f);

        bank.process (b, 256, 1);

        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (b.getSample (0, i)) && std::isfinite (b.getSample (1, i))) << rate;
    }

    // A ramp of a single tick: a change applies within that tick, at every base rate.
    for (const double baseRate : { 22050.0, 44100.0, 48000.0, 49.0, 88200.0, 96000.0, 192000.0 })
    {
        EqFilterBank bank;
        bank.prepare (2, 8, 1, 8.0 * baseRate, baseRate);
        eqtest::useSingleBand (bank, band (0, 300.0f, 0.0f, 1.0f));
        bank.bands[0].gainDb = 6.0f;
        bank.dirty = true;
        bank.updateCoefficients();

        juce::AudioBuffer<float> b (2, 8);
        b.clear();
        bank.process (b, 1, 8);
        // After one tick of 8 samples, A must already equal the 6 dB target 10^(6/40) ≈ 1.4125 at
        // every base rate, 49 Hz included.
        EXPECT_FLOAT_EQ (bank.chains[0].bandSections[0][0].svf.A, std::pow (10.0f, 6.0f / 40.0f)) << baseRate;
    }

    // No ramp at all: changes apply at once.
    EqFilterBank immediate;
    immediate.prepare (1, 8, 0, 48000.0, 48000.0);
    eqtest::useSingleBand (immediate, band (0, 300.0f, 0.0f, 1.0f));
    immediate.bands[0].gainDb = -6.0f;
    immediate.dirty = true;
    immediate.updateCoefficients();
    // There is no process call here: with a ramp of 0 ticks, updateCoefficients alone sets A to
    // 10^(−6/40) ≈ 0.7079.
    EXPECT_FLOAT_EQ (immediate.chains[0].bandSections[0][0].svf.A, std::pow (10.0f, -6.0f / 40.0f));
}
} // namespace
