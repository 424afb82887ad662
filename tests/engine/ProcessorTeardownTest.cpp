// A host may delete the effect on a thread of its own while the message thread
// is inside one of the effect's timer callbacks (an LV2 host does, while the
// plug-in's own message thread runs): the deletion must wait until the
// callback has ended, never free what the callback is still using.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vorla::test;
using namespace std::chrono_literals;

namespace
{
// Keeps the message thread inside the timer callback that copies the
// parameters into the state tree, the first time it writes there.
struct SlowStateListener : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
    {
        if (! juce::MessageManager::existsAndIsCurrentThread() || entered.load())
            return;

        entered = true;
        std::this_thread::sleep_for (300ms);
        left = true;
    }

    std::atomic<bool> entered { false }, left { false };
};
} // namespace

TEST (ProcessorTeardown, DeletingOnAnotherThreadWaitsForACallbackUnderWay)
{
    auto processor = makeProcessor();
    SlowStateListener listener;
    processor->parameterState.state.addListener (&listener);

    // The parameter state copies a changed value into its tree on its timer.
    setPlain (*processor, vorla::ids::threshold, -12.0f);

    std::atomic<bool> deleted { false };
    bool callbackHadEnded = false;

    std::thread host (
        [&]
        {
            for (int waited = 0; ! listener.entered && waited < 10000; ++waited)
                std::this_thread::sleep_for (1ms);

            processor.reset();
            callbackHadEnded = listener.left;
            deleted = true;
        });

    const bool done = runMessageLoopUntil ([&] { return deleted.load(); }, 30000);
    host.join();

    ASSERT_TRUE (done);
    EXPECT_TRUE (listener.entered) << "the timer never wrote the state tree";
    EXPECT_TRUE (callbackHadEnded) << "the effect was deleted while its callback was still running";
}
