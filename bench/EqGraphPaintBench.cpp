#include "editor/AnalyzerWorker.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/EqBandRoutines.h"
#include "eq/EqGraphPanel.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Cost of one repaint of an EQ graph (1000 x 320 px, software renderer) with
// all eight bands in use (every type, cut bands at 36 and 48 dB/oct) over the
// spectrum backdrop. "frame_share" is the repaint's share of the editor's
// 33 ms frame. Steady: nothing changed since the last paint, as while the
// backdrop animates. Dragging: one band moves every frame. AllCurves: every
// band's curve is computed again each frame (what a graph without the curve
// cache would do on every repaint).

namespace
{
struct GraphScene
{
    VorlaZoralClipperProcessor processor;
    EqScopeBackdropState backdrop;
    std::unique_ptr<AnalyzerWorker> analyzer;
    std::unique_ptr<EqGraphPanel> panel;
    juce::Image image { juce::Image::ARGB, 1000, 320, true };

    GraphScene()
    {
        processor.prepareToPlay (48000.0, 512);
        processor.editorActive.store (true);

        struct B { int type; float freq, gain, q; int slope; };
        const B bands[] = { { 4, 40.0f, 0.0f, 0.9f, 5 },  { 1, 120.0f, 4.0f, 0.7f, 0 },  { 0, 400.0f, -6.0f, 1.5f, 0 },
                            { 5, 1000.0f, 2.0f, 4.0f, 0 }, { 6, 2500.0f, 3.0f, 0.8f, 0 }, { 0, 5000.0f, 5.0f, 2.0f, 0 },
                            { 2, 9000.0f, -3.0f, 0.7f, 0 }, { 3, 16000.0f, 0.0f, 1.4f, 7 } };

        for (int b = 0; b < 8; ++b)
        {
            EqBandSettings s;
            s.type = bands[b].type;
            s.freqHz = bands[b].freq;
            s.gainDb = bands[b].gain;
            s.q = bands[b].q;
            s.slopeIndex = bands[b].slope;
            s.bypass = false;
            s.inUse = true;
            writeBandParameters (processor.parameterState, vorla::ids::preBand, b, s);
        }

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (3);

        for (int block = 0; block < 64; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

            processor.processBlock (buffer, midi);
        }

        analyzer = std::make_unique<AnalyzerWorker> (processor);
        analyzer->runAnalysisPass();

        panel = std::make_unique<EqGraphPanel> (processor.parameterState, processor, vorla::ids::preBand, &backdrop, analyzer.get());
        panel->setBounds (0, 0, image.getWidth(), image.getHeight());
        paintOnce();
    }

    void paintOnce()
    {
        juce::Graphics g (image);
        panel->paintEntireComponent (g, false);
    }
};

void reportFrameShare (benchmark::State& state)
{
    // Reported as elapsed seconds / (iterations x 0.033 s): the mean repaint
    // time as a fraction of one frame.
    state.counters["frame_share"] = benchmark::Counter ((double) state.iterations() * 0.033,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EqGraphRepaint_Steady (benchmark::State& state)
{
    GraphScene scene;

    for (auto _ : state)
        scene.paintOnce();

    reportFrameShare (state);
}

void BM_EqGraphRepaint_Dragging (benchmark::State& state)
{
    GraphScene scene;
    auto* gain = scene.processor.parameterState.getParameter (makeBandParameterId (vorla::ids::preBand, 2, vorla::ids::bandGainDb));
    int frame = 0;

    for (auto _ : state)
    {
        gain->setValueNotifyingHost (gain->convertTo0to1 ((float) (frame++ % 12) - 6.0f));
        scene.paintOnce();
    }

    reportFrameShare (state);
}

void BM_EqGraphRepaint_AllCurves (benchmark::State& state)
{
    GraphScene scene;
    int frame = 0;

    for (auto _ : state)
    {
        // Every band changes a little each frame, so every curve is computed.
        for (int b = 0; b < 8; ++b)
        {
            auto* q = scene.processor.parameterState.getParameter (makeBandParameterId (vorla::ids::preBand, b, vorla::ids::bandQ));
            q->setValueNotifyingHost (q->convertTo0to1 ((frame % 2 == 0 ? 1.0f : 1.1f) + 0.01f * (float) b));
        }

        ++frame;
        scene.paintOnce();
    }

    reportFrameShare (state);
}
} // namespace

BENCHMARK (BM_EqGraphRepaint_Steady)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EqGraphRepaint_Dragging)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EqGraphRepaint_AllCurves)->Unit (benchmark::kMillisecond);
