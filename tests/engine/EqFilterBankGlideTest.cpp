/*
 * Uses the fixture's stereo bank, running at 2x of 48 kHz with a 64-tick ramp, to fix how band
 * changes reach the filter sections. A change flagged as not structural glides the coefficients
 * linearly, one step per tick, and keeps the filter states. A structural change, or a change in
 * section count, clears that band's states and snaps to the new coefficients. reset freezes glides
 * where they stand. A new rate clears the states and glides to the new coefficients. Expected end
 * values come from a separately prepared bank given only the target band, so the glides are
 * compared with the bank's own coefficient computation.
 */
#include "EqBankFixture.h"

#include <cmath>
#include <limits>
#include <vector>

// Coefficient glides, structural changes, reset and rate changes of the EQ filter bank.

namespace
{
using eqtest::band;
using eqtest::rampTicks;
using EqFilterBankGlideTest = eqtest::BankFixture;

TEST_F (EqFilterBankGlideTest, GainChangeGlidesLinearlyOneStepPerTickWithoutClearingStates)
{
    // The flagged change snaps the band to 0 dB at once, giving a settled starting point.
    changeBand (0, band (0, 1000.0f, 0.0f, 1.0f), true);
    runNoise (100);

    auto& s = section (0);
    const auto g0 = s.svf.g;
    const auto k0 = s.svf.k;
    const auto s1 = s.svf.s1, s2 = s.svf.s2;
    ASSERT_NE (s1, 0.0f);

    changeBand (0, band (0, 1000.0f, 6.0f, 1.0f), false);
    // For 6 dB, A1 = 10^(6/40) ≈ 1.4125, and k1 = 1/A1 ≈ 0.708 for this Q of 1.
    const auto A1 = std::pow (10.0f, 6.0f / 40.0f);
    const auto k1 = 1.0f / A1;

    // Nothing moves before the first tick, and the states are kept.
    EXPECT_EQ (s.svf.A, 1.0f);
    EXPECT_EQ (s.svf.k, k0);
    EXPECT_EQ (s.svf.s1, s1);
    EXPECT_EQ (s.svf.s2, s2);

    // Each runNoise (1) is one tick, two samples at factor 2. After tick t the glide is t/64 of
    // the way, so at t = 32 A ≈ 1 + 0.4125 × 0.5 ≈ 1.206.
    for (int t = 1; t <= rampTicks; ++t)
    {
        runNoise (1);
        const auto fraction = (float) t / (float) rampTicks;
        EXPECT_NEAR (s.svf.A, 1.0f + (A1 - 1.0f) * fraction, 1e-5f) << t;
        EXPECT_NEAR (s.svf.k, k0 + (k1 - k0) * fraction, 1e-5f) << t;
        // The frequency did not change, so g must not move during the gain glide.
        EXPECT_EQ (s.svf.g, g0) << t;
        // Channel 1 runs the same coefficients at every tick.
        EXPECT_EQ (section (0, 0, 1).svf.A, s.svf.A);
        EXPECT_EQ (section (0, 0, 1).svf.m1, s.svf.m1);
        EXPECT_EQ (section (0, 0, 1).svf.a1, s.svf.a1);
    }

    // The end value is exact, not merely close, and further ticks leave it there.
    EXPECT_EQ (s.svf.A, A1);
    EXPECT_FALSE (s.isGliding());
    runNoise (10);
    EXPECT_EQ (s.svf.A, A1);
}

TEST_F (EqFilterBankGlideTest, FrequencyAndQChangesGlideTheirCoefficients)
{
    changeBand (1, band (2, 2000.0f, 6.0f, 1.0f), true);
    auto& s = section (1);
    const auto gStart = s.svf.g;
    const auto kStart = s.svf.k;

    changeBand (1, band (2, 4000.0f, 6.0f, 2.0f), false);
    // A second bank with only the end band gives the coefficients the glide must land on.
    EqFilterBank target;
    eqtest::prepareBank (target, 48000.0, 2, 2, rampTicks);
    eqtest::useSingleBand (target, band (2, 4000.0f, 6.0f, 2.0f), 1);
    const auto gEnd = target.chains[0].bandSections[1][0].svf.g;
    const auto kEnd = target.chains[0].bandSections[1][0].svf.k;

    runNoise (rampTicks / 2);
    // After 32 of 64 ticks, g and k sit at the linear midpoint.
    EXPECT_NEAR (s.svf.g, 0.5f * (gStart + gEnd), 1e-5f);
    EXPECT_NEAR (s.svf.k, 0.5f * (kStart + kEnd), 1e-5f);
    runNoise (rampTicks / 2);
    // Both ends are compared exactly, so the last step lands on the target with no accumulated
    // rounding.
    EXPECT_EQ (s.svf.g, gEnd);
    EXPECT_EQ (s.svf.k, kEnd);
    EXPECT_EQ (s.svf.a1, target.chains[0].bandSections[1][0].svf.a1);
    EXPECT_EQ (s.svf.m0, target.chains[0].bandSections[1][0].svf.m0);

    // A first-order section glides its cutoff.
    changeBand (3, band (3, 500.0f, 0.0f, 0.7071f, 1), true);
    auto& lp = section (3);
    changeBand (3, band (3, 1500.0f, 0.0f, 0.7071f, 1), false);
    EXPECT_EQ (lp.firstOrder.getCutoffFrequency(), 500.0f);
    runNoise (rampTicks / 4);
    EXPECT_NEAR (lp.firstOrder.getCutoffFrequency(), 750.0f, 0.01f);
    EXPECT_EQ (section (3, 0, 1).firstOrder.getCutoffFrequency(), lp.firstOrder.getCutoffFrequency());
    runNoise (rampTicks);
    EXPECT_EQ (lp.firstOrder.getCutoffFrequency(), 1500.0f);
}

TEST_F (EqFilterBankGlideTest, StructuralChangesClearTheBandAndSnap)
{
    // The third case is not flagged, yet the section count changes, and it must still clear and
    // snap.
    struct Change { EqBandSnapshot from, to; bool flagged; } changes[] = {
        { band (0, 1000.0f, 6.0f, 1.0f), band (2, 1000.0f, 6.0f, 1.0f), true },             // type
        { band (3, 1000.0f, 0.0f, 0.7071f, 2), band (3, 1000.0f, 0.0f, 0.7071f, 4), true },  // slope of a cut band
        { band (0, 1000.0f, 6.0f, 1.0f), band (3, 800.0f, 0.0f, 0.7071f, 3), false },        // section count alone
    };

    for (const auto& c : changes)
    {
        changeBand (5, c.from, true);
        changeBand (6, band (0, 3000.0f, 6.0f, 1.0f), true);
        runNoise (200);
        // Band 6's state is recorded to show that clearing band 5 leaves other bands untouched.
        const auto otherS1 = section (6).svf.s1;
        ASSERT_NE (section (5).svf.s1, 0.0f);

        bank.bands[5] = c.to;
        bank.structureChanged[5] = c.flagged;
        bank.dirty = true;
        bank.updateCoefficients();

        // The loop runs over band 5's new section count, on both channels.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < bank.sectionCount[5]; ++i)
            {
                EXPECT_EQ (section (5, i, ch).svf.s1, 0.0f);
                EXPECT_EQ (section (5, i, ch).svf.s2, 0.0f);
                EXPECT_FALSE (section (5, i, ch).isGliding());
            }

        // Another band keeps its states.
        EXPECT_EQ (section (6).svf.s1, otherS1);

        // The new coefficients are in place at once: a fresh bank gives the same output.
        EqFilterBank fresh;
        eqtest::prepareBank (fresh, 48000.0, 2, 2, rampTicks);
        eqtest::useSingleBand (fresh, c.to, 5);
        // Band 6 is switched off so the bank holds only band 5, like fresh. 128 ticks at factor 2
        // then cover 256 samples that must match exactly.
        bank.bandOff[6] = true;
        bank.rebuildActiveSections();

        juce::AudioBuffer<float> copy;
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, random.nextFloat() - 0.5f);
        copy.makeCopyOf (buffer);
        bank.process (buffer, 128, 2);
        fresh.process (copy, 128, 2);

        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (0, i), copy.getSample (0, i)) << i;

        // Band 6 is switched back on, so the next case starts with both bands.
        bank.bandOff[6] = false;
        bank.rebuildActiveSections();
    }

    // Changing the slope of a Bell is no structural change.
    changeBand (7, band (0, 1000.0f, 6.0f, 1.0f, 1), true);
    runNoise (50);
    const auto s1 = section (7).svf.s1;
    // Going from slope 1 to 5 on a Bell keeps its state.
    changeBand (7, band (0, 1000.0f, 6.0f, 1.0f, 5), false);
    EXPECT_EQ (section (7).svf.s1, s1);
}

TEST_F (EqFilterBankGlideTest, ResetStopsGlidesWhereTheyAre)
{
    changeBand (0, band (0, 1000.0f, 0.0f, 1.0f), true);
    changeBand (0, band (0, 1000.0f, 12.0f, 1.0f), false);
    runNoise (rampTicks / 4);

    auto& s = section (0);
    // After 16 of 64 ticks, A lies strictly between 1 and 10^(12/40) ≈ 1.995.
    const auto reachedA = s.svf.A;
    const auto reachedK = s.svf.k;
    ASSERT_GT (reachedA, 1.0f);
    ASSERT_LT (reachedA, std::pow (10.0f, 12.0f / 40.0f));

    bank.reset();
    EXPECT_EQ (s.svf.s1, 0.0f);
    EXPECT_EQ (s.svf.s2, 0.0f);
    EXPECT_FALSE (s.isGliding());

    // After reset, a full ramp of ticks moves nothing, because the glide was dropped at the
    // reached values.
    runNoise (rampTicks);
    EXPECT_EQ (s.svf.A, reachedA);
    EXPECT_EQ (s.svf.k, reachedK);

    // The next coefficient update takes the target up again.
    bank.dirty = true;
    bank.updateCoefficients();
    runNoise (rampTicks);
    EXPECT_EQ (s.svf.A, std::pow (10.0f, 12.0f / 40.0f));
}

TEST_F (EqFilterBankGlideTest, SetSampleRateWithTheSameRateDoesNothing)
{
    changeBand (0, band (1, 300.0f, 6.0f, 1.0f), true);
    runNoise (64);
    const auto s1 = section (0).svf.s1;
    const auto g = section (0).svf.g;

    // The fixture already runs at 96 kHz (48 kHz × 2). Both an exact repeat and one 1e-9 away
    // count as the same rate.
    bank.setSampleRate (96000.0);
    bank.setSampleRate (96000.0 + 1e-9);
    EXPECT_EQ (section (0).svf.s1, s1);
    EXPECT_EQ (section (0).svf.g, g);
    EXPECT_FALSE (section (0).isGliding());
}

TEST_F (EqFilterBankGlideTest, NewSampleRateClearsStatesAndGlidesToTheNewCoefficients)
{
    changeBand (0, band (1, 300.0f, 6.0f, 1.0f), true);
    changeBand (1, band (4, 300.0f, 0.0f, 0.7071f, 1), true);
    runNoise (64);
    const auto gOld = section (0).svf.g;

    // 192 kHz is 48 kHz × 4. The states are cleared at once, while g keeps its old value and
    // starts gliding.
    bank.setSampleRate (192000.0);
    EXPECT_EQ (bank.sampleRate, 192000.0);
    EXPECT_EQ (section (0).svf.s1, 0.0f);
    EXPECT_EQ (section (0, 0, 1).svf.s2, 0.0f);
    EXPECT_EQ (section (0).svf.g, gOld);
    EXPECT_TRUE (section (0).isGliding());

    // A full ramp at factor 4 must end exactly at the coefficients of a bank prepared at factor 4.
    runNoise (rampTicks, 4);
    EqFilterBank reference;
    eqtest::prepareBank (reference, 48000.0, 4, 2, rampTicks);
    eqtest::useSingleBand (reference, band (1, 300.0f, 6.0f, 1.0f), 0);
    EXPECT_EQ (section (0).svf.g, reference.chains[0].bandSections[0][0].svf.g);
    EXPECT_FALSE (section (0).isGliding());
    // The first-order section's coefficient follows the rate at once (its cutoff stays).
    EXPECT_EQ (section (1).firstOrder.getCutoffFrequency(), 300.0f);
}

TEST_F (EqFilterBankGlideTest, LoweringTheRateKeepsEveryGlideStable)
{
    // Bands that are valid at 8x but lie above the limit of 1x, as when the
    // oversampling goes from 8x back to 1x.
    bank.setSampleRate (384000.0);
    // Cutoffs up to 90 kHz lie below the 192 kHz Nyquist limit of 384 kHz but above the 24 kHz
    // limit of 48 kHz.
    changeBand (0, band (3, 30000.0f, 0.0f, 0.7071f, 1), true);
    changeBand (1, band (4, 90000.0f, 0.0f, 0.7071f, 3), true);
    changeBand (2, band (0, 60000.0f, 12.0f, 4.0f), true);
    changeBand (3, band (2, 40000.0f, -12.0f, 0.7071f), true);
    runNoise (200, 8);

    bank.setSampleRate (48000.0);

    for (int block = 0; block < 4; ++block)
    {
        // Four blocks of 32 ticks at factor 1 span 128 ticks, two full ramps.
        runNoise (rampTicks / 2, 1);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < rampTicks / 2; ++i)
                ASSERT_LT (std::abs (buffer.getSample (c, i)), 20.0f) << block << " " << c << " " << i;
    }

    // The first-order cutoff must end below the 24 kHz Nyquist limit of 48 kHz.
    EXPECT_LE (section (0).firstOrder.getCutoffFrequency(), 23999.0f);
}
} // namespace
