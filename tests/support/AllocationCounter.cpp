/*
 * Replaces the global allocation functions, and on glibc the C ones as well, with versions that
 * forward to the underlying allocator and, while a ScopedAllocationCounter is alive on the calling
 * thread, add to thread-local totals. A counter takes a snapshot of the totals when it is made and
 * raises countingDepth, and its getters return the growth since that snapshot, so nested counters
 * each see everything since their own start. In sanitizer builds nothing is replaced, and the
 * totals stay at zero.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Sanitizer builds bring their own malloc and operator new, which these
// replacements would bypass (and so hide every heap finding): there the
// replacements are left out and the counter sees nothing.
#if defined(VORLA_SANITIZERS) && VORLA_SANITIZERS
#define VORLA_COUNT_ALLOCATIONS 0
#else
#define VORLA_COUNT_ALLOCATIONS 1
#endif

#if defined(__GLIBC__) && VORLA_COUNT_ALLOCATIONS
// These are glibc's own entry points. The replaced malloc and its relatives below call them
// directly, so that they never call themselves.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}
#define VORLA_COUNT_MALLOC 1
#else
#define VORLA_COUNT_MALLOC 0
#endif

namespace
{
// Plain thread-local integers: no constructor, so they are usable from the
// very first allocation of any thread.
thread_local int countingDepth = 0;
// The totals only ever grow, and counters read differences from them, so nothing is ever reset.
thread_local std::size_t allocationTotal = 0;
thread_local std::size_t deallocationTotal = 0;
thread_local std::size_t byteTotal = 0;

#if VORLA_COUNT_ALLOCATIONS
// Counts only while some counter on this thread is alive. A request for 0 bytes still counts as
// one allocation of 0 bytes, because callers note the size before raising it to 1.
inline void noteAllocation (std::size_t bytes) noexcept
{
    if (countingDepth > 0)
    {
        ++allocationTotal;
        byteTotal += bytes;
    }
}

// Frees of null are not counted, which keeps them out of deallocations().
inline void noteDeallocation (void* p) noexcept
{
    if (p != nullptr && countingDepth > 0)
        ++deallocationTotal;
}

#if VORLA_COUNT_MALLOC
// While the C functions are replaced, the raw helpers go straight to glibc, so that an operator
// new is not counted a second time by the malloc replacement.
inline void* rawAllocate (std::size_t size) noexcept { return __libc_malloc (size); }
inline void rawFree (void* p) noexcept { __libc_free (p); }
inline void* rawAllocateAligned (std::size_t size, std::size_t alignment) noexcept { return __libc_memalign (alignment, size); }
#else
inline void* rawAllocate (std::size_t size) noexcept { return std::malloc (size); }
inline void rawFree (void* p) noexcept { std::free (p); }
inline void* rawAllocateAligned (std::size_t size, std::size_t alignment) noexcept
{
    void* p = nullptr;
    // posix_memalign rejects alignments smaller than a pointer, so those are raised; for example,
    // 4 becomes 8 on a 64-bit target.
    return posix_memalign (&p, alignment < sizeof (void*) ? sizeof (void*) : alignment, size) == 0 ? p : nullptr;
}
#endif

// Follows the standard operator new loop. It counts once, then retries after each new-handler call
// until memory comes back, and throws bad_alloc when no handler is set. A request of 0 bytes is
// made as 1 byte so that the result is non-null and distinct.
void* allocateOrThrow (std::size_t size)
{
    noteAllocation (size);

    if (size == 0)
        size = 1;

    for (;;)
    {
        if (auto* p = rawAllocate (size))
            return p;

        auto handler = std::get_new_handler();

        if (handler == nullptr)
            throw std::bad_alloc();

        handler();
    }
}

// The same loop as allocateOrThrow, through the aligned raw allocator.
void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    noteAllocation (size);

    if (size == 0)
        size = 1;

    for (;;)
    {
        if (auto* p = rawAllocateAligned (size, static_cast<std::size_t> (alignment)))
            return p;

        auto handler = std::get_new_handler();

        if (handler == nullptr)
            throw std::bad_alloc();

        handler();
    }
}

void release (void* p) noexcept
{
    noteDeallocation (p);
    rawFree (p);
}
#endif
} // namespace

namespace vorla::test
{
// Takes the snapshot before the depth is raised. The totals are per thread, so the counter must be
// destroyed on the thread that made it.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : startAllocations (allocationTotal), startDeallocations (deallocationTotal), startBytes (byteTotal)
{
    ++countingDepth;
}

// Once the depth is back at zero, the replacements only pass through again.
ScopedAllocationCounter::~ScopedAllocationCounter()
{
    --countingDepth;
}

// Each getter returns the total minus the snapshot. Because the totals keep growing while any
// counter is alive, an outer counter also sees the allocations of an inner one.
std::size_t ScopedAllocationCounter::allocations() const noexcept { return allocationTotal - startAllocations; }
std::size_t ScopedAllocationCounter::deallocations() const noexcept { return deallocationTotal - startDeallocations; }
std::size_t ScopedAllocationCounter::bytesRequested() const noexcept { return byteTotal - startBytes; }

bool allocationCounterIsAvailable() noexcept { return VORLA_COUNT_ALLOCATIONS != 0; }
bool allocationCounterSeesMalloc() noexcept { return VORLA_COUNT_MALLOC != 0; }
} // namespace vorla::test

#if VORLA_COUNT_ALLOCATIONS
//==============================================================================
// Replacement global allocation functions. Clang declares the sized delete
// forms only with -fsized-deallocation, and memalign is not in <cstdlib>;
// they replace the library's all the same.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wmissing-prototypes"
#endif

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }

// The nothrow forms reuse the throwing path and turn any exception, bad_alloc included, into
// nullptr.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocateOrThrow (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocateOrThrow (size); } catch (...) { return nullptr; }
}

void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAlignedOrThrow (size, alignment); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return allocateAlignedOrThrow (size, alignment); } catch (...) { return nullptr; }
}

// Every delete form, sized and aligned ones included, ends in the same release, because the raw
// allocators hand out blocks that the one free function takes back.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
#endif

#if VORLA_COUNT_MALLOC
// The C allocation functions, passed on to glibc's own allocator so that
// memory from either side can be freed by the other.
extern "C"
{
// Each C function counts the request and then forwards it to glibc's own function of the same
// kind.
void* malloc (std::size_t size) noexcept
{
    noteAllocation (size);
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    // The requested bytes are count times size; for example, calloc(4, 16) adds 64.
    noteAllocation (count * size);
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size) noexcept
{
    // A realloc to size 0 counts as no allocation. Any other realloc counts as one allocation,
    // whether the block grows in place or moves.
    if (size != 0)
        noteAllocation (size);

    return __libc_realloc (p, size);
}

void free (void* p) noexcept
{
    noteDeallocation (p);
    __libc_free (p);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation (size);
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation (size);
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    // The alignment must be a power of two and at least a pointer's size. Otherwise EINVAL is
    // returned, with *result untouched and nothing counted; for example, 24 fails because 24 & 23
    // is 16.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL

    noteAllocation (size);
    auto* p = __libc_memalign (alignment, size);

    // A null result is an out-of-memory error only when bytes were asked for. For size 0, the null
    // pointer is stored and 0 is returned.
    if (p == nullptr && size != 0)
        return 12; // ENOMEM

    *result = p;
    return 0;
}
}
#endif
