#include "support/LockCounter.h"

#include <pthread.h>

// Sanitizer builds intercept the mutex functions themselves; there the
// replacements are left out and the counter sees nothing.
#if defined(__GLIBC__) && ! (defined(VORLA_SANITIZERS) && VORLA_SANITIZERS)
// glibc's own entry points behind the public names, bound by symbol version.
extern "C"
{
int vorlaGlibcMutexLock (pthread_mutex_t*);
int vorlaGlibcMutexTrylock (pthread_mutex_t*);
}
__asm__ (".symver vorlaGlibcMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver vorlaGlibcMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");
#define VORLA_COUNT_LOCKS 1
#else
#define VORLA_COUNT_LOCKS 0
#endif

namespace
{
thread_local int lockCountingDepth = 0;
thread_local std::size_t lockTotal = 0;

[[maybe_unused]] inline void noteLock() noexcept
{
    if (lockCountingDepth > 0)
        ++lockTotal;
}
} // namespace

namespace vorla::test
{
ScopedLockCounter::ScopedLockCounter() noexcept : startLocks (lockTotal) { ++lockCountingDepth; }
ScopedLockCounter::~ScopedLockCounter() { --lockCountingDepth; }
std::size_t ScopedLockCounter::locks() const noexcept { return lockTotal - startLocks; }
bool lockCounterSeesMutexes() noexcept { return VORLA_COUNT_LOCKS != 0; }
} // namespace vorla::test

#if VORLA_COUNT_LOCKS
extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    noteLock();
    return vorlaGlibcMutexLock (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    noteLock();
    return vorlaGlibcMutexTrylock (mutex);
}
}
#endif
