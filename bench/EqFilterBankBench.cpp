#include "engine/EqFilterBank.h"

#include <benchmark/benchmark.h>

// Cost of one EQ filter bank per sample at 1x and 8x (48 kHz base), stereo,
// with 1, 8 and 24 active sections. items_per_second counts oversampled
// sample frames (one sample of each channel), so results of one run compare
// directly: 24 sections against 8, gliding against settled. The Together
// benchmarks run two banks of the same layout side by side (the delta strip)
// and count the frames of both.

namespace
{
constexpr double baseRate = 48000.0;
constexpr int blockTicks = 512;

// 1: one Bell. 8: eight Bells. 24: eight cut bands of order 6 (three sections each).
void setUpSections (EqFilterBank& bank, int sections)
{
    for (int b = 0; b < EqFilterBank::numBands; ++b)
    {
        auto& band = bank.bands[(size_t) b];
        band.freqHz = 60.0f * (float) (b + 1) * (float) (b + 1);
        band.gainDb = 4.0f;
        band.q = 1.0f;
        band.slopeOrder = 6;
        band.type = sections == 24 ? (b % 2 == 0 ? 3 : 4) : 0;
        bank.bandOff[(size_t) b] = sections == 1 && b > 0;
        bank.structureChanged[(size_t) b] = true;
    }

    bank.dirty = true;
    bank.rebuildActiveSections();
    bank.updateCoefficients();
}

void prepareBank (EqFilterBank& bank, int factor, int sections)
{
    bank.prepare (2, factor * blockTicks, blockTicks, factor * baseRate, baseRate);
    bank.setSampleRate (factor * baseRate);
    setUpSections (bank, sections);
}

// A new target every block keeps every section gliding.
void moveBands (EqFilterBank& bank, float gain)
{
    for (auto& band : bank.bands)
    {
        band.gainDb = gain;
        band.freqHz *= gain > 4.0f ? 1.01f : 0.99f;
    }

    bank.dirty = true;
    bank.updateCoefficients();
}

void fillNoise (juce::AudioBuffer<float>& buffer, int seed)
{
    juce::Random random (seed);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));
}

// range (0): sections, range (1): oversampling factor.
void runBank (benchmark::State& state, bool glide, bool together)
{
    juce::ScopedNoDenormals noDenormals;
    const int sections = (int) state.range (0);
    const int factor = (int) state.range (1);

    EqFilterBank first, second;
    prepareBank (first, factor, sections);
    prepareBank (second, factor, sections);

    if (first.chains[0].activeSections.size() != (size_t) sections)
    {
        state.SkipWithError ("unexpected section count");
        return;
    }

    juce::AudioBuffer<float> a (2, factor * blockTicks), b (2, factor * blockTicks);
    fillNoise (a, 1);
    fillNoise (b, 2);

    float gain = 4.0f;

    for (auto _ : state)
    {
        if (glide)
        {
            gain = gain > 5.0f ? 3.0f : gain + 0.5f;
            moveBands (first, gain);

            if (together)
                moveBands (second, gain);
        }

        if (together)
            EqFilterBank::processTogether (first, a.getArrayOfWritePointers(), second, b.getArrayOfWritePointers(),
                                           2, a.getNumSamples(), blockTicks, factor);
        else
            first.process (a, blockTicks, factor);

        benchmark::DoNotOptimize (a.getReadPointer (0));
        benchmark::DoNotOptimize (b.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * blockTicks * factor * (together ? 2 : 1));
    state.counters["sections"] = sections;
}

void BM_EqFilterBankSettled (benchmark::State& state) { runBank (state, false, false); }
void BM_EqFilterBankGliding (benchmark::State& state) { runBank (state, true, false); }
void BM_EqFilterBankTogetherSettled (benchmark::State& state) { runBank (state, false, true); }
void BM_EqFilterBankTogetherGliding (benchmark::State& state) { runBank (state, true, true); }
} // namespace

BENCHMARK (BM_EqFilterBankSettled)->ArgNames ({ "sections", "factor" })->ArgsProduct ({ { 1, 8, 24 }, { 1, 8 } });
BENCHMARK (BM_EqFilterBankGliding)->ArgNames ({ "sections", "factor" })->ArgsProduct ({ { 1, 8, 24 }, { 1, 8 } });
BENCHMARK (BM_EqFilterBankTogetherSettled)->ArgNames ({ "sections", "factor" })->ArgsProduct ({ { 1, 8, 24 }, { 1, 8 } });
BENCHMARK (BM_EqFilterBankTogetherGliding)->ArgNames ({ "sections", "factor" })->ArgsProduct ({ { 1, 8, 24 }, { 1, 8 } });

// The benchmark binary's main; weak, so that a main of another benchmark file takes precedence.
__attribute__ ((weak)) int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
