// Engine throughput: stereo, 48 kHz, 512-sample blocks, at every oversampling
// factor, for the default settings and for a heavy one. Each engine run reports
//   realtime      audio seconds processed per CPU second (one core);
//   xOversampler  its CPU time per block over that of the same
//                 juce::dsp::Oversampling up and down alone at the same factor
//                 (measured by the Oversampler benchmarks of the same run,
//                 which run first).
//
//   VorlaBenchmarks --benchmark_filter='Oversampler|Engine' --benchmark_repetitions=5
//                   --benchmark_report_aggregates_only=true
//
// The engine runs its packed kernels on AVX2 where the processor has it, else
// on SSE2 (the results are the same); the run's context names the unit, and
// VORLA_VECTOR_UNIT=sse2 in the environment restricts it to SSE2.

#include "engine/VectorUnit.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "tests/support/HeavySettings.h"

#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

// CPU seconds per block of the oversampler alone, per factor index; filled by
// the Oversampler benchmarks.
std::array<double, 4> oversamplerSecondsPerBlock {};

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1.0e-9 * (double) ts.tv_nsec;
}

void fillSignal (juce::AudioBuffer<float>& buffer, int& position)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* data = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = (double) (position + i) / sampleRate;
            data[i] = (float) (0.6 * std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 + 55.0 * channel) * t)
                               + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 2750.0 * t));
        }
    }

    position += buffer.getNumSamples();
}

void BM_Oversampler (benchmark::State& state)
{
    const int k = (int) state.range (0);
    juce::dsp::Oversampling<float> oversampler ((size_t) numChannels, (size_t) k,
                                                juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler.initProcessing ((size_t) blockSize);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    int position = 0;
    fillSignal (buffer, position);
    juce::dsp::AudioBlock<float> block (buffer);

    juce::ScopedNoDenormals noDenormals;
    const double start = threadCpuSeconds();

    for (auto _ : state)
    {
        auto up = oversampler.processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        oversampler.processSamplesDown (block);
        benchmark::ClobberMemory();
    }

    const double perBlock = (threadCpuSeconds() - start) / (double) state.iterations();
    oversamplerSecondsPerBlock[(size_t) k] = perBlock;
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}

void BM_Engine (benchmark::State& state)
{
    const int k = (int) state.range (0);
    const bool heavy = state.range (1) != 0;

    auto processor = std::make_unique<VorlaZoralClipperProcessor>();

    if (heavy)
        vorla::test::applyHeavySettings (*processor);

    vorla::test::setHeavyPlain (*processor, vorla::ids::oversampling, (float) k);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> source (numChannels, blockSize), buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    fillSignal (source, position);

    // Settle the smoothers and glides before measuring.
    for (int i = 0; i < 8; ++i)
    {
        buffer.makeCopyOf (source, true);
        processor->processBlock (buffer, midi);
    }

    const double start = threadCpuSeconds();

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double perBlock = (threadCpuSeconds() - start) / (double) state.iterations();
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);

    if (k > 0 && oversamplerSecondsPerBlock[(size_t) k] > 0.0)
        state.counters["xOversampler"] = perBlock / oversamplerSecondsPerBlock[(size_t) k];

    state.SetLabel (heavy ? "heavy" : "defaults");
}
} // namespace

BENCHMARK (BM_Oversampler)->ArgName ("k")->DenseRange (1, 3);
BENCHMARK (BM_Engine)->ArgNames ({ "k", "heavy" })->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } });

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    // VORLA_VECTOR_UNIT=sse2 measures the SSE2 kernels on a processor with AVX2.
    if (const char* unit = std::getenv ("VORLA_VECTOR_UNIT"); unit != nullptr && std::strcmp (unit, "sse2") == 0)
        vorla::limitVectorUnit (vorla::VectorUnit::sse2);

    benchmark::AddCustomContext ("vector unit", vorla::widestVectorUnit() == vorla::VectorUnit::avx2 ? "AVX2" : "SSE2");

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
