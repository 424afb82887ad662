/*
 * Drives the whole clipper processor through hostile conditions at every oversampling choice:
 * non-finite and huge samples, parameters set out of range or to NaN, odd sample rates and block
 * sizes, and a steady-state budget of no allocation and no lock. The fixture builds processors
 * with the heavy settings, prepares them at 48 kHz with 256-sample blocks and sets editorActive.
 * runSignal moves a position passed in by the caller, so that processor's next call continues the
 * same signal. Recovery is judged against a second processor that never sees bad input. The last
 * test checks that the allocation and lock counters register real allocations and locks, so that
 * their zero results elsewhere carry meaning.
 */
#include "EngineTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vorla;
using namespace vorla::test;

namespace
{
// Root mean square over every sample of every channel. jmax keeps the divisor above zero, so a
// 2-channel, 0-sample buffer divides 0 by 2 and returns 0.
double rms (const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

    return std::sqrt (sum / (buffer.getNumChannels() * juce::jmax (1, buffer.getNumSamples())));
}

// The parameter is the oversampling choice index, 0 to 3. The instantiation below names these x1,
// x2, x4 and x8.
class EngineRobustness : public ::testing::TestWithParam<int>
{
protected:
    static constexpr int blockSize = 256;

    // Runs `blocks` blocks of the test signal and returns the RMS of the last.
    static double runSignal (VorlaZoralClipperProcessor& p, int blocks, int& position)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        double last = 0.0;

        for (int b = 0; b < blocks; ++b)
        {
            fillTestSignal (buffer, 0.6f, position);
            // The position moves by one block each time. fillTestSignal seeds its noise with 1234
            // plus the start sample, so two processors at equal positions get identical input.
            position += blockSize;
            process (p, buffer);
            EXPECT_TRUE (allFinite (buffer));
            last = rms (buffer);
        }

        return last;
    }

    std::unique_ptr<VorlaZoralClipperProcessor> prepared()
    {
        auto p = makeProcessor();
        applyHeavySettings (*p);
        setPlain (*p, vorla::ids::oversampling, (float) GetParam());
        p->prepareToPlay (48000.0, blockSize);
        p->editorActive = true;
        return p;
    }
};
} // namespace

TEST_P (EngineRobustness, RecoversFromNonFiniteAndHugeInput)
{
    // Both processors get identical settings. Only p receives the bad samples, so the reference
    // shows the level p should return to.
    auto reference = prepared();
    auto p = prepared();
    int referencePosition = 0, position = 0;

    runSignal (*reference, 4, referencePosition);
    runSignal (*p, 4, position);

    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
                          -3.0e38f, 1.0e30f };

    juce::AudioBuffer<float> buffer (2, blockSize);

    for (float value : bad)
    {
        fillTestSignal (buffer, 0.6f, position);
        // One bad sample goes into the left channel and two adjacent ones into the right, which
        // covers both channels and a run of consecutive bad samples.
        buffer.setSample (0, 17, value);
        buffer.setSample (1, 200, value);
        buffer.setSample (1, 201, value);
        process (*p, buffer);
        EXPECT_TRUE (allFinite (buffer)) << value;
        EXPECT_TRUE (std::isfinite (p->meterPeaks.inputLeft.load()) && std::isfinite (p->meterPeaks.outputRight.load()));
        EXPECT_TRUE (std::isfinite (p->levelChangeOverlay.meanDb.load()));

        // Finite input again: finite output, and the chain works as before.
        runSignal (*p, 30, position);
        runSignal (*reference, 30, referencePosition);
        const double recovered = runSignal (*p, 1, position);
        const double expected = runSignal (*reference, 1, referencePosition);
        // The tolerance is 5 % of the reference RMS. If expected is 0.4, recovered must lie
        // between 0.38 and 0.42.
        EXPECT_NEAR (recovered, expected, 0.05 * expected) << value;
    }

    // After all six bad values, the scope history and both analysis rings must still hold only
    // finite samples, not just the last output block.
    for (const auto* ring : { p->scopeHistory.left.data(), p->scopeHistory.right.data() })
        for (int i = 0; i < ScopeHistory::ringSize; ++i)
            ASSERT_TRUE (std::isfinite (ring[i]));

    for (const auto* ring : { &p->analysisFifo.dryRing, &p->analysisFifo.processedRing })
        for (float sample : *ring)
            ASSERT_TRUE (std::isfinite (sample));
}

TEST_P (EngineRobustness, ParametersPushedOutOfRangeOrToNaNNeverReachTheSignal)
{
    auto p = prepared();
    int position = 0;
    runSignal (*p, 2, position);

    for (const float normalised : { std::numeric_limits<float>::quiet_NaN(), 7.0f, -3.0f,
                                    std::numeric_limits<float>::infinity() })
    {
        // Bypass and oversampling are left alone, so processing continues at the fixture's factor.
        // Every other parameter receives the same raw normalised value, including NaN and
        // infinity.
        for (auto* parameter : p->getParameters())
            if (parameter != p->getBypassParameter() && parameter != p->oversamplingParam)
                parameter->setValue (normalised);

        runSignal (*p, 3, position);
        EXPECT_TRUE (std::isfinite (p->meterPeaks.outputLeft.load()));
        EXPECT_TRUE (std::isfinite (p->levelChangeOverlay.maxDb.load()));

        // The smoothed values must stay finite too, not only the audio and meters.
        for (auto& smoother : EngineAccess::parameterSmoothers (*p))
            EXPECT_TRUE (std::isfinite (smoother.getCurrentValue()));
    }

    // Sane values again: the chain keeps producing finite, non-silent output.
    applyHeavySettings (*p);
    // An RMS of 0.001 is -60 dBFS. Staying above it shows that the chain did not stick in silence
    // after the bad values.
    EXPECT_GT (runSignal (*p, 8, position), 0.001);
}

TEST_P (EngineRobustness, SteadyStateTakesNoLockAndAllocatesNothing)
{
    if (! vorla::test::allocationCounterIsAvailable() || ! vorla::test::lockCounterSeesMutexes())
        GTEST_SKIP() << "allocation and lock counting are off in sanitizer builds (the sanitizer owns malloc, operator new and the mutex functions)";

    auto p = prepared();
    int position = 0;
    // Three uncounted warm-up blocks come before the counted ones.
    runSignal (*p, 3, position);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < 4; ++b)
    {
        fillTestSignal (buffer, 0.6f, position);
        position += blockSize;

        // A parameter move every block keeps the smoothers and glides busy.
        setPlain (*p, vorla::ids::threshold, -12.0f - (float) b);
        setPlain (*p, makeBandParameterId (vorla::ids::preBand, 2, vorla::ids::bandGainDb), -4.0f + (float) b);

        // The counters open after the setPlain calls, so only processBlock is measured.
        ScopedLockCounter locks;
        ScopedAllocationCounter allocations;
        p->processBlock (buffer, midi);
        EXPECT_EQ (allocations.allocations(), 0u) << "block " << b;
        EXPECT_EQ (locks.locks(), 0u) << "block " << b;
    }

    // The smaller blocks a host may send are served from the same storage.
    juce::AudioBuffer<float> small (2, 31);
    // The 31-sample buffer is created before the counter opens, so only processing it is counted.
    fillTestSignal (small, 0.6f, position);
    ScopedAllocationCounter allocations;
    p->processBlock (small, midi);
    EXPECT_EQ (allocations.allocations(), 0u);
}

// The name generator turns the index into the factor: 1 << 3 gives "x8".
INSTANTIATE_TEST_SUITE_P (EveryFactor, EngineRobustness, ::testing::Values (0, 1, 2, 3),
                          [] (const auto& testInfo) { return "x" + std::to_string (1 << testInfo.param); });

TEST (EngineOddSetups, UnusualRatesAndBlockSizesProcessCleanly)
{
    // Rates from 1 Hz to 384 kHz, each with all four oversampling indices, and block lengths both
    // below and above the prepared 33.
    for (const double rate : { 1.0, 500.0, 8000.0, 22050.0, 384000.0 })
        for (int index = 0; index <= 3; ++index)
        {
            auto p = makeProcessor();
            applyHeavySettings (*p);
            setPlain (*p, vorla::ids::oversampling, (float) index);
            p->prepareToPlay (rate, 33);
            p->editorActive = true;

            for (const int length : { 33, 1, 7, 100 })
            {
                juce::AudioBuffer<float> buffer (2, length);
                // Each block restarts the signal at sample 0, passing the current rate so the
                // tones keep their frequency.
                fillTestSignal (buffer, 0.7f, 0, rate);
                process (*p, buffer);
                ASSERT_TRUE (allFinite (buffer)) << rate << " x" << (1 << index) << " " << length;
            }
        }

    // An absurd announced block size is capped rather than allocated.
    auto p = makeProcessor();
    // The largest int is announced as the block size.
    p->prepareToPlay (48000.0, std::numeric_limits<int>::max());
    EXPECT_EQ (EngineAccess::preparedBlockSize (*p), EngineAccess::maxPreparedBlockSize);
    // The delta buffers hold eight times the capped size, matching the largest factor, 8.
    EXPECT_EQ (EngineAccess::deltaBuffers (*p)[0].getNumSamples(), 8 * EngineAccess::maxPreparedBlockSize);
}

TEST (EngineCounters, CountersSeeWhatTheyCount)
{
    if (! vorla::test::allocationCounterIsAvailable() || ! vorla::test::lockCounterSeesMutexes())
        GTEST_SKIP() << "allocation and lock counting are off in sanitizer builds (the sanitizer owns malloc, operator new and the mutex functions)";

    // These assertions run only after the skip check, so they hold wherever counting is available.
    ASSERT_TRUE (allocationCounterSeesMalloc());
    ASSERT_TRUE (lockCounterSeesMutexes());

    ScopedLockCounter locks;
    ScopedAllocationCounter allocations;
    std::vector<int> v (10);
    // keepAllocation is given the vector's memory so that the allocation counts as used.
    keepAllocation (v.data());
    juce::CriticalSection section;
    {
        // The empty scope takes and releases the critical section once, which must register as a
        // lock.
        const juce::ScopedLock lock (section);
    }
    EXPECT_GE (allocations.allocations(), 1u);
    EXPECT_GE (locks.locks(), 1u);
}
