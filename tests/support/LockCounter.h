#pragma once

#include <cstddef>

// Counts mutex locks (pthread_mutex_lock and pthread_mutex_trylock, which
// std::mutex and juce::CriticalSection use) taken by the current thread while
// a ScopedLockCounter is alive on it. The test binary replaces the two
// functions with pass-throughs to glibc; outside a counting scope, and on
// other threads, they only pass through.
//
//     ScopedLockCounter locks;
//     processor.processBlock (buffer, midi);
//     EXPECT_EQ (locks.locks(), 0u);
namespace vorla::test
{
class ScopedLockCounter
{
public:
    ScopedLockCounter() noexcept;
    ~ScopedLockCounter();

    ScopedLockCounter (const ScopedLockCounter&) = delete;
    ScopedLockCounter& operator= (const ScopedLockCounter&) = delete;

    std::size_t locks() const noexcept;

private:
    std::size_t startLocks;
};

// Whether the counter can see locks at all (glibc builds, not sanitizer
// builds). Tests that rely on the counter skip when this is false.
bool lockCounterSeesMutexes() noexcept;
} // namespace vorla::test
