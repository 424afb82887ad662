#include "engine/EqFilterBank.h"

#include <benchmark/benchmark.h>

// Cost of one EQ filter bank per sample at the 8x rate (48 kHz base), stereo,
// with 1, 8 and 24 active sections. items_per_second counts oversampled
// sample frames (one sample of each channel), so results of one run compare
// directly: 24 sections against 8, gliding against settled.

namespace
{
constexpr double baseRate = 48000.0;
constexpr int factor = 8;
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

void runBank (benchmark::State& state, bool glide)
{
    juce::ScopedNoDenormals noDenormals;
    const int sections = (int) state.range (0);

    EqFilterBank bank;
    bank.prepare (2, factor * blockTicks, blockTicks, factor * baseRate, baseRate);
    bank.setSampleRate (factor * baseRate);
    setUpSections (bank, sections);

    if (bank.chains[0].activeSections.size() != (size_t) sections)
    {
        state.SkipWithError ("unexpected section count");
        return;
    }

    juce::AudioBuffer<float> buffer (2, factor * blockTicks);
    juce::Random random (1);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));

    float gain = 4.0f;

    for (auto _ : state)
    {
        if (glide)
        {
            // A new target every block keeps every section gliding.
            gain = gain > 5.0f ? 3.0f : gain + 0.5f;

            for (auto& band : bank.bands)
            {
                band.gainDb = gain;
                band.freqHz *= gain > 4.0f ? 1.01f : 0.99f;
            }

            bank.dirty = true;
            bank.updateCoefficients();
        }

        bank.process (buffer, blockTicks, factor);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * blockTicks * factor);
    state.counters["sections"] = sections;
}

void BM_EqFilterBankSettled (benchmark::State& state) { runBank (state, false); }
void BM_EqFilterBankGliding (benchmark::State& state) { runBank (state, true); }
} // namespace

BENCHMARK (BM_EqFilterBankSettled)->Arg (1)->Arg (8)->Arg (24);
BENCHMARK (BM_EqFilterBankGliding)->Arg (1)->Arg (8)->Arg (24);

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
