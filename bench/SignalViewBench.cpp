#include "editor/AnalyzerWorker.h"
#include "editor/VorlaZoralClipperEditor.h"
#include "engine/VorlaZoralClipperProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The cost of the signal views as shares of their 33 ms period on one core:
// one analyser pass (four transforms, the ring copies and the publishing),
// one transform alone, and one full repaint of the editor with large scopes.
namespace
{
constexpr double framePeriodSeconds = 0.033;

// A share of the 33 ms period per iteration (CPU time).
benchmark::Counter periodShare (const benchmark::State& state)
{
    return benchmark::Counter ((double) state.iterations() * framePeriodSeconds,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void setPlain (VorlaZoralClipperProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameterState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A processor at 48 kHz with the given oversampling index whose analysis and
// scope rings hold a second of a sine with harmonics and some noise.
std::unique_ptr<VorlaZoralClipperProcessor> fedProcessor (int oversamplingIndex)
{
    auto processor = std::make_unique<VorlaZoralClipperProcessor>();
    setPlain (*processor, vorla::ids::oversampling, (float) oversamplingIndex);
    setPlain (*processor, vorla::ids::showScopes, 1.0f);
    setPlain (*processor, vorla::ids::threshold, -6.0f);
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    processor->editorActive.store (true);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (7);

    for (int done = 0; done < 48000; done += 512)
    {
        for (int i = 0; i < 512; ++i)
        {
            const double t = (done + i) / 48000.0;
            const auto v = (float) (0.8 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)) + 0.05f * random.nextFloat();
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, 0.7f * v);
        }

        processor->processBlock (buffer, midi);
    }

    return processor;
}

void BM_AnalyzerPass (benchmark::State& state)
{
    auto processor = fedProcessor ((int) state.range (0));
    AnalyzerWorker worker (*processor);

    for (auto _ : state)
        benchmark::DoNotOptimize (worker.runAnalysisPass());

    state.counters["fftSize"] = worker.fftSize;
    state.counters["periodShare"] = periodShare (state);
}

void BM_MagnitudeTransform (benchmark::State& state)
{
    const int order = (int) state.range (0);
    juce::dsp::FFT fft (order);
    std::vector<float> input ((size_t) (2 << order)), work (input.size());
    juce::Random random (3);

    for (auto& v : input)
        v = random.nextFloat() - 0.5f;

    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), work.begin());
        fft.performFrequencyOnlyForwardTransform (work.data(), true);
        benchmark::DoNotOptimize (work.data());
    }

    state.counters["periodShare"] = periodShare (state);
}

void BM_EditorRepaintLargeScopes (benchmark::State& state)
{
    auto processor = fedProcessor ((int) state.range (0));
    VorlaZoralClipperEditor editor (*processor);
    editor.stopTimer();
    editor.analyzer->stopAnalysis();
    editor.analyzer->runAnalysisPass();

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }

    state.counters["width"] = editor.getWidth();
    state.counters["periodShare"] = periodShare (state);
}
} // namespace

BENCHMARK (BM_AnalyzerPass)->ArgName ("k")->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MagnitudeTransform)->ArgName ("order")->Arg (14)->Arg (17)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorRepaintLargeScopes)->ArgName ("k")->Arg (0)->Arg (3)->Unit (benchmark::kMillisecond);
