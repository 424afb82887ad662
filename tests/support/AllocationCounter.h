#pragma once

#include <cstddef>

// Counts heap allocations made by the current thread while a
// ScopedAllocationCounter is alive on it. The test binary replaces the global
// operator new / delete (every standard form, aligned and nothrow included)
// and, on glibc, malloc, calloc, realloc, aligned allocations and free, so
// allocations through juce::HeapBlock are seen as well. Outside a counting
// scope, and on other threads, the replacements only pass through.
//
//     ScopedAllocationCounter counter;
//     bank.process (buffer, ticks, 1);
//     EXPECT_EQ (counter.allocations(), 0u);
namespace vorla::test
{
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    // Allocations (new, new[], malloc, calloc, realloc, aligned forms) on this
    // thread since this counter was created.
    std::size_t allocations() const noexcept;
    // Frees of non-null pointers (delete, delete[], free) on this thread since then.
    std::size_t deallocations() const noexcept;
    // Bytes requested by those allocations.
    std::size_t bytesRequested() const noexcept;

private:
    std::size_t startAllocations, startDeallocations, startBytes;
};

// Makes the memory at p count as used, so that the compiler keeps the
// allocation that made it: a new-expression whose result is never read may be
// left out (Clang does), and then there is nothing to count.
inline void keepAllocation (const void* p) noexcept
{
    asm volatile ("" : : "r" (p) : "memory");
}

// Whether anything is counted at all: not in sanitizer builds, where the
// sanitizer's own allocator must see every allocation. Tests that rely on the
// counter skip when this is false.
bool allocationCounterIsAvailable() noexcept;

// Whether the C allocation functions are counted too (glibc builds, not
// sanitizer builds).
bool allocationCounterSeesMalloc() noexcept;
} // namespace vorla::test
