#include "editor/VorlaZoralClipperEditor.h"

#include "engine/VorlaZoralClipperProcessor.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/EditorRenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <malloc.h>
#include <thread>

using namespace vorla::test;

namespace
{
// Runs blocks of a test tone through the processor until stopped.
class AudioThread
{
public:
    explicit AudioThread (VorlaZoralClipperProcessor& p) : processor (p)
    {
        processor.prepareToPlay (48000.0, 256);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
        processor.releaseResources();
    }

    int blocksProcessed() const { return blocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        double phase = 0.0;

        while (! stop.load())
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto v = (float) (0.8 * std::sin (phase));
                phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0;
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, -v);
            }

            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::yield();
        }
    }

    VorlaZoralClipperProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

size_t heapInUse()
{
    return (size_t) mallinfo2().uordblks;
}

void openAndClose (VorlaZoralClipperProcessor& processor, int cycle)
{
    auto editor = std::make_unique<VorlaZoralClipperEditor> (processor);
    ScopedDesktopWindow window (*editor);

    // Let the timer tick a couple of times while the window is up.
    runMessageLoopFor (cycle % 5 == 0 ? 80 : 10);
    editor->timerCallback();
}
} // namespace

TEST (EditorLifecycleTest, OpeningAndClosingFiftyTimesWhileAudioRuns)
{
    VorlaZoralClipperProcessor processor;
    const int desktopWindowsBefore = juce::Desktop::getInstance().getNumComponents();

    {
        AudioThread audio (processor);

        // Warm up caches (fonts, glyphs, the window system) before measuring.
        for (int cycle = 0; cycle < 10; ++cycle)
            openAndClose (processor, cycle);

        runMessageLoopFor (50);
        const auto heapAfterWarmUp = heapInUse();

        for (int cycle = 10; cycle < 50; ++cycle)
        {
            openAndClose (processor, cycle);
            EXPECT_FALSE (processor.editorActive.load()) << "after close " << cycle;
        }

        runMessageLoopFor (50);
        const auto heapAfter = heapInUse();

        // Forty leaked windows would hold megabytes; allow for allocator noise.
        EXPECT_LT ((long long) heapAfter - (long long) heapAfterWarmUp, 256 * 1024)
            << "heap grew from " << heapAfterWarmUp << " to " << heapAfter;

        EXPECT_GT (audio.blocksProcessed(), 0);
    }

    EXPECT_FALSE (processor.editorActive.load());
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindowsBefore);

    // No listener of a closed window is left on the parameters.
    setPlainValue (*processor.parameterState.getParameter ("showScopes"), 1.0f);
    setPlainValue (*processor.parameterState.getParameter ("showTooltips"), 1.0f);
    setPlainValue (*processor.parameterState.getParameter ("foldMode"), 1.0f);
    setPlainValue (*processor.parameterState.getParameter ("scopeDisplayMode"), 2.0f);
    setPlainValue (*processor.parameterState.getParameter ("threshold"), -6.0f);
    runMessageLoopFor (20);
}
