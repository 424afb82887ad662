/*
 * Checks the EQ filter bank's defaults, how each band type maps to a chain of sections, and how
 * channels of bank and buffer are matched. The fixture's bank has two chains, one per channel, at
 * a sampleRate of 96000. In each chain, bandSections keeps six sections for every band, and
 * activeSections lists pointers to the sections that run, in band order. The tests verify that
 * coefficients are shared across channels while states stay separate. They also check that a band
 * switched off drops out of activeSections after rebuildActiveSections but keeps its state, and
 * that buffers with more or fewer channels than the bank are handled.
 */
#include "EqBankFixture.h"

#include <cmath>
#include <limits>
#include <vector>

// Construction, section layout and channel handling of the EQ filter bank.

namespace
{
using eqtest::band;
using eqtest::rampTicks;
using EqFilterBankTest = eqtest::BankFixture;

TEST_F (EqFilterBankTest, ConstructionAndPreparation)
{
    EqFilterBank fresh;
    EXPECT_TRUE (fresh.chains.empty());
    EXPECT_TRUE (fresh.dirty);
    EXPECT_EQ (fresh.sampleRate, 48000.0);
    EXPECT_EQ (fresh.rampTicks, 512);
    const float defaults[] = { 62, 125, 250, 500, 1200, 3000, 7000, 14000 };

    for (int b = 0; b < 8; ++b)
    {
        EXPECT_EQ (fresh.bands[(size_t) b].freqHz, defaults[b]);
        EXPECT_EQ (fresh.bands[(size_t) b].type, 0);
        EXPECT_EQ (fresh.bands[(size_t) b].q, 0.70710677f);
        EXPECT_EQ (fresh.bands[(size_t) b].slopeOrder, 1);
    }

    // Unprepared: processing does nothing.
    juce::AudioBuffer<float> impulse (2, 8);
    impulse.clear();
    impulse.setSample (0, 3, 0.5f);
    // With no chains, process leaves the buffer as it was, impulse included.
    fresh.process (impulse, 8, 1);
    EXPECT_EQ (impulse.getSample (0, 3), 0.5f);

    // A default section passes the signal.
    EqSection s;
    EXPECT_EQ (s.kind, EqSection::kindStateVariable);
    EXPECT_EQ (s.svf.m0, 1.0f);
    EXPECT_EQ (s.firstOrder.getCutoffFrequency(), 1000.0f);

    // Prepared: six sections per band and channel, every band one section, all Bells at 0 dB.
    ASSERT_EQ (bank.chains.size(), 2u);
    EXPECT_FALSE (bank.dirty);
    EXPECT_EQ (bank.sampleRate, 96000.0);

    for (const auto& chain : bank.chains)
    {
        for (const auto& sections : chain.bandSections)
            EXPECT_EQ (sections.size(), 6u);

        EXPECT_EQ (chain.activeSections.size(), 8u);
        // A capacity of at least 8 bands × 6 sections = 48 is enough for activeSections to hold
        // any layout.
        EXPECT_GE (chain.activeSections.capacity(), 48u);
    }

    for (int b = 0; b < 8; ++b)
    {
        EXPECT_EQ (bank.sectionCount[(size_t) b], 1);
        EXPECT_FALSE (bank.structureChanged[(size_t) b]);
    }

    EXPECT_TRUE (section (0).svf.isChannel0);
    EXPECT_FALSE (section (0, 0, 1).svf.isChannel0);
    EXPECT_TRUE (section (0).svf.rampsOn);
    EXPECT_FALSE (section (0, 0, 1).svf.rampsOn);
}

TEST_F (EqFilterBankTest, ZeroDecibelBellPassesTheSignalUnchanged)
{
    // The prepared bank holds eight Bells at 0 dB.
    juce::AudioBuffer<float> copy;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    copy.makeCopyOf (buffer);
    bank.process (buffer, 512, 2);

    // Requires bitwise equality: a 0 dB Bell must not change even the last bit of any sample.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (buffer.getSample (c, i), copy.getSample (c, i));

    EXPECT_EQ (section (2).svf.A, 1.0f);
    EXPECT_EQ (section (2).svf.m1, 0.0f);
}

TEST_F (EqFilterBankTest, SectionLayoutPerBandType)
{
    // Each entry gives, per band type, the section count, the kind of the first section and the
    // mode of the last. Odd orders start with a first-order section and add (order − 1) / 2
    // state-variable ones, so order 5 gives 1 + 2 = 3. Order 8 gives 4 state-variable sections,
    // and a notch takes two sections.
    struct { EqBandSnapshot settings; int sections; std::uint8_t firstKind; EqSectionKind lastMode; } layouts[] = {
        { band (0, 1000.0f, 3.0f), 1, EqSection::kindStateVariable, EqSectionKind::bell },
        { band (1, 1000.0f, 3.0f), 1, EqSection::kindStateVariable, EqSectionKind::lowShelf },
        { band (2, 1000.0f, 3.0f), 1, EqSection::kindStateVariable, EqSectionKind::highShelf },
        { band (3, 1000.0f, 0.0f, 0.7071f, 1), 1, EqSection::kindFirstOrderLowPass, EqSectionKind::svfLowPass },
        { band (3, 1000.0f, 0.0f, 0.7071f, 3), 2, EqSection::kindFirstOrderLowPass, EqSectionKind::svfLowPass },
        { band (4, 1000.0f, 0.0f, 0.7071f, 5), 3, EqSection::kindFirstOrderHighPass, EqSectionKind::svfHighPass },
        { band (3, 1000.0f, 0.0f, 0.7071f, 8), 4, EqSection::kindStateVariable, EqSectionKind::svfLowPass },
        { band (5, 1000.0f, 3.0f), 2, EqSection::kindStateVariable, EqSectionKind::bell },
        { band (6, 1000.0f, 3.0f), 1, EqSection::kindStateVariable, EqSectionKind::bandPass },
    };

    for (const auto& l : layouts)
    {
        changeBand (4, l.settings, true);
        EXPECT_EQ (bank.sectionCount[4], l.sections);
        EXPECT_EQ (section (4, 0).kind, l.firstKind);
        // The last mode is checked only when the last section is state-variable; for order 1 the
        // single section is first-order.
        if (section (4, l.sections - 1).kind == EqSection::kindStateVariable)
        {
            EXPECT_EQ (section (4, l.sections - 1).svf.mode, l.lastMode);
        }
        // The other seven bands keep one section each, so an order-5 band gives 7 + 3 = 10 active
        // sections.
        EXPECT_EQ (bank.chains[0].activeSections.size(), (size_t) (7 + l.sections));
        EXPECT_EQ (bank.chains[1].activeSections.size(), (size_t) (7 + l.sections));
    }

    // A notch is a notch followed by a bell with the band's gain.
    changeBand (4, band (5, 1000.0f, 6.0f, 2.0f), true);
    EXPECT_EQ (section (4, 0).svf.mode, EqSectionKind::notch);
    EXPECT_EQ (section (4, 0).svf.A, 1.0f);
    EXPECT_FLOAT_EQ (section (4, 1).svf.A, std::pow (10.0f, 6.0f / 40.0f));

    // Bands run in order 0..7, the sections of a band in order.
    changeBand (2, band (3, 1000.0f, 0.0f, 0.7071f, 5), true);
    const auto& active = bank.chains[0].activeSections;
    ASSERT_EQ (active.size(), 11u);
    EXPECT_EQ (active[2], &section (2, 0));
    EXPECT_EQ (active[3], &section (2, 1));
    EXPECT_EQ (active[4], &section (2, 2));
    EXPECT_EQ (active[5], &section (3, 0));
}

TEST_F (EqFilterBankTest, TwoChannelsShareCoefficientsButKeepTheirStates)
{
    // A bell and an order-3 low-pass, the latter a first-order section plus one state-variable
    // section, then noise. The states can only differ if the two channels received different
    // input.
    changeBand (0, band (0, 700.0f, 9.0f, 3.0f), true);
    changeBand (1, band (3, 5000.0f, 0.0f, 0.7071f, 3), true);
    runNoise (300);

    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < bank.sectionCount[(size_t) b]; ++i)
        {
            const auto& left = section (b, i, 0);
            const auto& right = section (b, i, 1);
            EXPECT_EQ (left.kind, right.kind);
            EXPECT_EQ (left.svf.g, right.svf.g);
            EXPECT_EQ (left.svf.m1, right.svf.m1);
            EXPECT_EQ (left.firstOrder.getCutoffFrequency(), right.firstOrder.getCutoffFrequency());
            if (left.kind == EqSection::kindStateVariable)
            {
                EXPECT_NE (left.svf.s1, right.svf.s1);
            }
        }
}

TEST_F (EqFilterBankTest, SwitchedOffBandKeepsItsStatesAndCostsNothing)
{
    changeBand (3, band (0, 1000.0f, 6.0f, 2.0f), true);
    runNoise (100);
    const auto s1 = section (3).svf.s1;

    // rebuildActiveSections applies bandOff, dropping the band's single section and leaving 7
    // active.
    bank.bandOff[3] = true;
    bank.rebuildActiveSections();
    EXPECT_EQ (bank.chains[0].activeSections.size(), 7u);
    runNoise (100);
    // An unchanged s1 after 100 more ticks shows the off band is skipped rather than run or reset.
    EXPECT_EQ (section (3).svf.s1, s1);

    // Its coefficients are still updated while it is off.
    changeBand (3, band (0, 2000.0f, 6.0f, 2.0f), true);
    EXPECT_EQ (bank.sectionCount[3], 1);

    bank.bandOff[3] = false;
    bank.rebuildActiveSections();
    EXPECT_EQ (bank.chains[0].activeSections.size(), 8u);
}

TEST_F (EqFilterBankTest, ChannelCountsOfBankAndBufferMayDiffer)
{
    changeBand (0, band (0, 1000.0f, 12.0f, 2.0f), true);

    // A buffer with more channels than the bank: the extra ones are left alone.
    juce::AudioBuffer<float> wide (3, 64);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 64; ++i)
            wide.setSample (c, i, (float) std::sin (0.13 * i));

    juce::AudioBuffer<float> copy;
    copy.makeCopyOf (wide);
    // This processes 32 ticks at factor 2, samples 0 to 63, on the bank's two channels only;
    // channel 2 must keep its sine.
    bank.process (wide, 32, 2);

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (wide.getSample (2, i), copy.getSample (2, i));

    // Channels 0 and 1 received the same sine and share coefficients, so sample 40 comes out
    // equal.
    EXPECT_EQ (wide.getSample (1, 40), wide.getSample (0, 40));

    // A mono buffer on a stereo bank, and a mono bank.
    juce::AudioBuffer<float> mono (1, 64);
    mono.clear();
    mono.setSample (0, 0, 1.0f);
    bank.process (mono, 32, 2);
    // A one-channel buffer on a two-channel bank still has channel 0 filtered: the bell's ringing
    // reaches sample 5.
    EXPECT_NE (mono.getSample (0, 5), 0.0f);

    EqFilterBank monoBank;
    // The fourth argument gives this bank a single channel. A band-pass at 0 dB changes an impulse
    // at sample 0, so channel 0's sample differs from 1 while channel 1, beyond the bank, stays 1.
    eqtest::prepareBank (monoBank, 44100.0, 1, 1);
    eqtest::useSingleBand (monoBank, band (6, 1000.0f, 0.0f, 1.0f));
    juce::AudioBuffer<float> stereo (2, 32);
    stereo.clear();
    stereo.setSample (0, 0, 1.0f);
    stereo.setSample (1, 0, 1.0f);
    monoBank.process (stereo, 32, 1);
    EXPECT_EQ (stereo.getSample (1, 0), 1.0f);
    EXPECT_NE (stereo.getSample (0, 0), 1.0f);
}
} // namespace
