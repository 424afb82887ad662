#include "editor/VorlaZoralClipperEditor.h"

#include "engine/VorlaZoralClipperProcessor.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/EditorRenderer.h"
#include "tests/support/HostAudioThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <malloc.h>
#include <thread>

using namespace vorla::test;

namespace
{
size_t heapInUse()
{
    return (size_t) mallinfo2().uordblks;
}

void openAndClose (VorlaZoralClipperProcessor& processor, int cycle)
{
    auto editor = std::make_unique<VorlaZoralClipperEditor> (processor);

    // The day's update check (its own tests cover it) would set up the web
    // library on a thread of its own, at a moment a busy machine decides:
    // inside the heap measurement, perhaps.
    editor->launchUpdateCheck = [] (std::function<void (bool)>) { return true; };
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
        HostAudioThread audio (processor);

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
    setPlainValue (*processor.parameterState.getParameter (vorla::ids::showScopes), 1.0f);
    setPlainValue (*processor.parameterState.getParameter (vorla::ids::showTooltips), 1.0f);
    setPlainValue (*processor.parameterState.getParameter (vorla::ids::foldMode), 1.0f);
    setPlainValue (*processor.parameterState.getParameter (vorla::ids::scopeDisplayMode), 2.0f);
    setPlainValue (*processor.parameterState.getParameter (vorla::ids::threshold), -6.0f);
    runMessageLoopFor (20);
}
