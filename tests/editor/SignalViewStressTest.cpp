#include "editor/VorlaZoralClipperEditor.h"

#include "engine/VorlaZoralClipperProcessor.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/EditorRenderer.h"
#include "tests/support/HostAudioThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// The signal views under load, for the thread checker: an audio thread runs
// blocks while editors open and close, their analyser threads and panels read
// the rings, and the host prepares the processor again at changing rates and
// factors while an editor is open.
using namespace vorla::test;

namespace
{
// A host's re-preparation: under the callback lock, with the new rate told first.
void prepareLikeAHost (VorlaZoralClipperProcessor& processor, double rate, int oversamplingIndex)
{
    const juce::ScopedLock lock (processor.getCallbackLock());
    auto* oversampling = processor.parameterState.getParameter (vorla::ids::oversampling);
    oversampling->setValueNotifyingHost (oversampling->convertTo0to1 ((float) oversamplingIndex));
    processor.setRateAndBufferSizeDetails (rate, 256);
    processor.prepareToPlay (rate, 256);
}
} // namespace

TEST (SignalViewStressTest, EditorsAnalyserAndRePreparationWhileAudioRuns)
{
    auto processor = std::make_unique<VorlaZoralClipperProcessor>();
    setPlainValue (*processor->parameterState.getParameter (vorla::ids::showScopes), 1.0f);
    HostAudioThread audio (*processor);
    const double rates[] = { 44100.0, 48000.0, 96000.0, 88200.0 };
    bool published = false;

    for (int cycle = 0; cycle < 8; ++cycle)
    {
        auto editor = std::make_unique<VorlaZoralClipperEditor> (*processor);
        auto window = std::make_unique<ScopedDesktopWindow> (*editor);

        for (int step = 0; step < 3; ++step)
        {
            // The timer's work by hand (the window may not be showing without
            // a display): wake the analyser and paint both panels.
            editor->timerCallback();
            editor->analyzer->analyzerEnabled.store (true);
            editor->analyzer->notify();
            audio.waitForBlocks (8);

            renderComponent (*editor->spectrumPanel);
            renderComponent (*editor->scopePanel);
            runMessageLoopFor (5);

            if (step == 1)
                prepareLikeAHost (*processor, rates[cycle % 4], cycle % 4);
        }

        if (cycle % 4 == 3)
            setPlainValue (*processor->parameterState.getParameter (vorla::ids::showScopes), 0.0f);
        else
            setPlainValue (*processor->parameterState.getParameter (vorla::ids::showScopes), 1.0f);

        // The first editor waits for a result (generously: the thread may be slow under a checker).
        for (int i = 0; i < 1000 && cycle == 0 && ! published; ++i)
        {
            editor->analyzer->analyzerEnabled.store (true);
            editor->analyzer->notify();
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            const juce::ScopedLock lock (editor->analyzer->spectrumLock);
            published = editor->analyzer->hasData;
        }

        window.reset();
        editor.reset(); // stops the analyser while it may be in a pass
    }

    EXPECT_TRUE (published);

    // With the editor closed the rings stay as they are.
    audio.waitForBlocks (4);
    const int scopeIndex = processor->scopeHistory.writeIndex.load();
    const int analysisPosition = processor->analysisFifo.writePosition.load();
    audio.waitForBlocks (16);
    EXPECT_FALSE (processor->editorActive.load());
    EXPECT_EQ (processor->scopeHistory.writeIndex.load(), scopeIndex);
    EXPECT_EQ (processor->analysisFifo.writePosition.load(), analysisPosition);
    EXPECT_GT (audio.blocksProcessed(), 0);
}
