// "opampMode" and "opampBypass" follow each other. The follower is written on
// the message thread; the audio must not wait for it, and changes from several
// threads at once must neither deadlock nor leave the two out of step.

#include "EngineTestSupport.h"
#include "engine/OpampPair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace vorla;
using namespace vorla::test;

TEST (OpampPairRoutines, FollowTheParameterThatChanged)
{
    const struct
    {
        OpampPair pair;
        bool bypassChangedLast;
        OpampPair settled;
    } cases[] = {
        { { 2, false }, false, { 2, true } },  // mode "Bypass" turns the switch on
        { { 1, true }, false, { 1, false } },  // "Retro" turns it off
        { { 0, true }, false, { 0, false } },
        { { 1, true }, true, { 2, true } },    // on from "Retro" goes to "Bypass"
        { { 2, false }, true, { 0, false } },  // off goes to "On", not back to "Retro"
        { { 1, false }, true, { 1, false } },  // a switch that agrees changes nothing
        { { 2, true }, true, { 2, true } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (settledOpampPair (c.pair, c.bypassChangedLast), c.settled) << c.pair.mode << c.pair.bypass << c.bypassChangedLast;
        EXPECT_TRUE (c.settled.inStep());
    }
}

namespace
{
constexpr int blockSize = 256;

std::unique_ptr<VorlaZoralClipperProcessor> preparedWithOpampMode (int mode)
{
    auto p = makeProcessor();
    setPlain (*p, vorla::ids::threshold, -12.0f);
    setPlain (*p, vorla::ids::saturationX, 0.1f);
    setPlain (*p, vorla::ids::saturationY, 0.1f);
    setPlain (*p, vorla::ids::opampMode, (float) mode);
    EXPECT_TRUE (letOpampMirrorSettle (*p));
    p->prepareToPlay (48000.0, blockSize);
    return p;
}

void processBlocks (VorlaZoralClipperProcessor& p, int& position, int blocks, std::vector<float>& output)
{
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int b = 0; b < blocks; ++b)
    {
        fillTestSignal (buffer, 0.8f, position);
        position += blockSize;
        process (p, buffer);

        for (int channel = 0; channel < 2; ++channel)
            output.insert (output.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + blockSize);
    }
}
} // namespace

// The audio of a change the mirror has not written yet is that of the pair the
// mirror settles on: the same, sample for sample, as setting the mode itself.
TEST (OpampMirror, AudioFollowsAChangeBeforeTheMirrorWrites)
{
    const struct
    {
        int startMode;
        const char* id;
        float value;
        int settledMode;
    } cases[] = {
        { 1, vorla::ids::opampBypass, 1.0f, 2 },
        { 2, vorla::ids::opampBypass, 0.0f, 0 },
        { 0, vorla::ids::opampBypass, 1.0f, 2 },
        { 1, vorla::ids::opampBypass, 0.0f, 1 },
        { 0, vorla::ids::opampMode, 1.0f, 1 },
        { 2, vorla::ids::opampMode, 1.0f, 1 },
    };

    for (const auto& c : cases)
    {
        auto changed = preparedWithOpampMode (c.startMode);
        auto reference = preparedWithOpampMode (c.startMode);
        int changedPosition = 0, referencePosition = 0;
        std::vector<float> changedOutput, referenceOutput;

        processBlocks (*changed, changedPosition, 2, changedOutput);
        processBlocks (*reference, referencePosition, 2, referenceOutput);

        setPlain (*reference, vorla::ids::opampMode, (float) c.settledMode);
        ASSERT_TRUE (letOpampMirrorSettle (*reference));

        // No message loop runs from here until the comparison.
        setPlain (*changed, c.id, c.value);
        processBlocks (*changed, changedPosition, 4, changedOutput);
        processBlocks (*reference, referencePosition, 4, referenceOutput);
        EXPECT_EQ (changedOutput, referenceOutput) << c.startMode << " " << c.id << "=" << c.value;

        ASSERT_TRUE (letOpampMirrorSettle (*changed));
        EXPECT_EQ (plainValueOf (*changed, vorla::ids::opampMode), (float) c.settledMode);
        processBlocks (*changed, changedPosition, 1, changedOutput);
        processBlocks (*reference, referencePosition, 1, referenceOutput);
        EXPECT_EQ (changedOutput, referenceOutput) << c.startMode << " " << c.id << "=" << c.value;
    }
}

// A host automating one of the two on its audio thread while its controller
// changes the other and a third thread restores states: no deadlock, and once
// the threads stop the message loop brings the two into step.
TEST (OpampMirror, ChangesFromThreeThreadsEndInStep)
{
    auto p = makeProcessor();
    p->prepareToPlay (48000.0, blockSize);

    const juce::MemoryBlock states[] = {
        blockFor (document ("<PARAM id=\"opampBypass\" value=\"1\"/><PARAM id=\"opampMode\" value=\"1\"/>")),
        blockFor (document ("<PARAM id=\"opampMode\" value=\"1\"/><PARAM id=\"opampBypass\" value=\"1\"/>")),
        blockFor (document ("<PARAM id=\"opampBypass\" value=\"0\"/><PARAM id=\"opampMode\" value=\"2\"/>")),
        blockFor (document ("<PARAM id=\"opampMode\" value=\"0\"/><PARAM id=\"threshold\" value=\"-6\"/>")),
    };

    std::atomic<bool> stop { false };
    std::atomic<int> audioRounds { 0 }, controllerRounds { 0 }, restoreRounds { 0 };
    auto& mode = *p->parameterState.getParameter (vorla::ids::opampMode);
    auto& bypass = *p->parameterState.getParameter (vorla::ids::opampBypass);

    std::thread audio ([&]
    {
        std::minstd_rand random (1);
        juce::AudioBuffer<float> buffer (2, 64);

        while (! stop.load())
        {
            mode.setValueNotifyingHost (mode.convertTo0to1 ((float) (random() % 3)));
            fillTestSignal (buffer, 0.5f);
            process (*p, buffer);
            ++audioRounds;
        }
    });

    std::thread controller ([&]
    {
        std::minstd_rand random (2);

        while (! stop.load())
        {
            bypass.setValueNotifyingHost ((float) (random() % 2));
            ++controllerRounds;
        }
    });

    std::thread restorer ([&]
    {
        std::minstd_rand random (3);
        juce::MemoryBlock saved;

        while (! stop.load())
        {
            restoreState (*p, states[random() % 4]);
            p->getStateInformation (saved);
            ++restoreRounds;
        }
    });

    // The message thread meanwhile writes what the mirror owes.
    runMessageLoopFor (2000);
    stop = true;
    audio.join();
    controller.join();
    restorer.join();

    EXPECT_GT (audioRounds.load(), 0);
    EXPECT_GT (controllerRounds.load(), 0);
    EXPECT_GT (restoreRounds.load(), 0);
    ASSERT_TRUE (letOpampMirrorSettle (*p));

    // Settled, and it stays so: a further restore of the saved state changes nothing.
    juce::MemoryBlock saved;
    p->getStateInformation (saved);
    const auto settledMode = plainValueOf (*p, vorla::ids::opampMode);
    restoreState (*p, saved);
    EXPECT_EQ (plainValueOf (*p, vorla::ids::opampMode), settledMode);
    EXPECT_TRUE (opampPairInStep (*p));
}
