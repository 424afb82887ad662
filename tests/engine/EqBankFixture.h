#pragma once

#include "EqTestHelpers.h"

#include <gtest/gtest.h>

namespace eqtest
{
// Ramp length of the fixture's bank, in ticks.
inline constexpr int rampTicks = 64;

// A stereo bank prepared as the processor does, running at 2x of 48 kHz.
class BankFixture : public ::testing::Test
{
protected:
    EqFilterBank bank;
    juce::AudioBuffer<float> buffer { 2, 4096 };
    juce::Random random { 42 };

    void SetUp() override { eqtest::prepareBank (bank, 48000.0, 2, 2, rampTicks); }

    EqSection& section (int b, int i = 0, int channel = 0) { return bank.chains[(size_t) channel].bandSections[(size_t) b][(size_t) i]; }

    // Fills `ticks` ticks of both channels (different signals) and processes them.
    void runNoise (int ticks, int factor = 2)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < ticks * factor; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        bank.process (buffer, ticks, factor);
    }

    // What the processor's sync does for a changed band value.
    void changeBand (int b, const EqBandSnapshot& s, bool structural)
    {
        bank.bands[(size_t) b] = s;
        bank.structureChanged[(size_t) b] = structural;
        bank.dirty = true;
        bank.updateCoefficients();
    }
};
} // namespace eqtest
