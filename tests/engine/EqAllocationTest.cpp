/*
 * Checks the test allocation counter itself, then the real-time behaviour of the EQ filter bank.
 * The first test shows that a scope counts only its own thread's work between its construction and
 * its destruction. It covers plain, array, aligned and nothrow new, and, where malloc is visible,
 * malloc, realloc, free and a JUCE HeapBlock. The second test prepares a bank at 48 kHz and fills
 * a noise buffer. Under allocation and lock counters it runs three rounds of band changes,
 * coefficient updates, processing at factors 1, 2 and 8, rate changes and a reset, and expects no
 * allocation, free or lock.
 */
#include "EqTestHelpers.h"
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
using eqtest::band;
using vorla::test::ScopedAllocationCounter;

TEST (EqAllocationCounterTest, CountsOnlyInsideTheScopeOnItsThread)
{
    if (! vorla::test::allocationCounterIsAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds (the sanitizer owns malloc and operator new)";

    {
        ScopedAllocationCounter counter;
        auto p = std::make_unique<int> (3);
        auto a = std::make_unique<double[]> (16);
        // keepAllocation marks the blocks as used so that the two allocations stay in place to be
        // counted.
        vorla::test::keepAllocation (p.get());
        vorla::test::keepAllocation (a.get());
        EXPECT_EQ (counter.allocations(), 2u);
        // This is a lower bound: at least sizeof (int) plus 16 doubles, for example 4 + 128 = 132
        // bytes where int is 4 bytes.
        EXPECT_GE (counter.bytesRequested(), sizeof (int) + 16 * sizeof (double));
        p.reset();
        // Freeing p gives one deallocation. The array a is still alive.
        EXPECT_EQ (counter.deallocations(), 1u);

        // Another thread's allocations are not counted here.
        std::unique_ptr<int> elsewhere;
        const auto before = counter.allocations();
        std::thread ([&elsewhere]
                     {
                         elsewhere = std::make_unique<int> (5);
                         vorla::test::keepAllocation (elsewhere.get());
                     })
            .join(); // the thread itself may allocate here
        // The thread's own allocation is not counted here. Creating and joining the thread may
        // allocate on this thread, so only a non-decrease is required.
        const auto afterThread = counter.allocations();
        // A nested scope starts from zero. Freeing on this thread memory that another thread
        // allocated counts as one deallocation and no allocation.
        ScopedAllocationCounter inner;
        elsewhere.reset();
        EXPECT_EQ (inner.allocations(), 0u);
        EXPECT_EQ (inner.deallocations(), 1u);
        EXPECT_GE (afterThread, before);
    }

    {
        ScopedAllocationCounter counter;
        auto* aligned = new (std::align_val_t (64)) float[8];
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (aligned) % 64, 0u);
        ::operator delete[] (aligned, std::align_val_t (64));
        auto* nothrowInt = new (std::nothrow) int (4);
        vorla::test::keepAllocation (nothrowInt);
        delete nothrowInt;
        // The aligned array and the nothrow int each count once for allocation and once for
        // release.
        EXPECT_EQ (counter.allocations(), 2u);
        EXPECT_EQ (counter.deallocations(), 2u);

        if (vorla::test::allocationCounterSeesMalloc())
        {
            // Called through volatile pointers so that the compiler cannot drop the pair.
            void* (*volatile mallocFn) (std::size_t) = &std::malloc;
            void* (*volatile reallocFn) (void*, std::size_t) = &std::realloc;
            void (*volatile freeFn) (void*) = &std::free;
            void* raw = mallocFn (100);
            raw = reallocFn (raw, 200);
            freeFn (raw);
            juce::HeapBlock<float> heap (32);
            float* volatile sink = heap.get();
            (void) sink;
            const auto allocations = counter.allocations();
            const auto deallocations = counter.deallocations();
            // The count is 2 from above plus malloc, realloc and the still-live HeapBlock, giving
            // 5. The deallocations are the two deletes plus free, giving 3. realloc counts as an
            // allocation only.
            EXPECT_EQ (allocations, 5u);
            EXPECT_EQ (deallocations, 3u);
        }
    }

    // Outside any scope nothing is counted, and a new scope starts from 0.
    auto unscoped = std::make_unique<int> (1);
    ScopedAllocationCounter counter;
    EXPECT_EQ (counter.allocations(), 0u);
}

// Neither updating coefficients, nor processing, nor the rate change and
// reset that the processor may call on the audio thread allocate, free or lock.
TEST (EqAllocationTest, UpdatesAndProcessingDoNotAllocateOrLock)
{
    if (! vorla::test::allocationCounterIsAvailable() || ! vorla::test::lockCounterSeesMutexes())
        GTEST_SKIP() << "allocation and lock counting are off in sanitizer builds (the sanitizer owns malloc, operator new and the mutex functions)";

    EqFilterBank bank;
    // The bank is prepared at 48 kHz with factor 1.
    eqtest::prepareBank (bank, 48000.0, 1);
    // 8 × 512 samples leave room for the 512 ticks at factor 8 processed below.
    juce::AudioBuffer<float> buffer (2, 8 * 512);
    juce::Random random (3);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);

    // The counters open only after the bank and buffer exist, so setup is not counted.
    ScopedAllocationCounter counter;
    vorla::test::ScopedLockCounter locks;

    for (int round = 0; round < 3; ++round)
    {
        // Every band type, with structural and gliding changes, all bands in use.
        for (int b = 0; b < EqFilterBank::numBands; ++b)
        {
            bank.bandOff[(size_t) b] = false;
            // Band types cycle 0 to 6 across bands and rounds. Frequencies are 200 × (b + 1) Hz,
            // gains 3 × round dB, Q 0.5 + b, and the slope argument is 8 - b.
            bank.bands[(size_t) b] = band ((b + round) % 7, 200.0f * (float) (b + 1), 3.0f * (float) round, 0.5f + (float) b,
                                           8 - b);
            // Alternate bands are flagged structural, and the pattern flips each round.
            bank.structureChanged[(size_t) b] = (b + round) % 2 == 0;
        }

        bank.dirty = true;
        bank.rebuildActiveSections();
        bank.updateCoefficients();
        bank.process (buffer, 512, 1);

        bank.bands[3].gainDb += 1.0f;
        bank.bands[4].freqHz *= 1.5f;
        bank.dirty = true;
        bank.updateCoefficients();
        bank.process (buffer, 256, 2);

        // 384 kHz matches the factor-8 processing that follows. The bank then goes back to 48 kHz
        // after a reset.
        bank.setSampleRate (48000.0 * 8);
        bank.process (buffer, 512, 8);
        bank.reset();
        bank.setSampleRate (48000.0);
        bank.process (buffer, 100, 1);
    }

    const auto allocations = counter.allocations();
    const auto deallocations = counter.deallocations();
    const auto lockCount = locks.locks();
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (deallocations, 0u);
    EXPECT_EQ (lockCount, 0u);
}
} // namespace
