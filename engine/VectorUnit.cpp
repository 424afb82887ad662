#include "engine/VectorUnit.h"

#include <atomic>

namespace vorla
{
namespace
{
// Constant-initialised, so usable from any static initialiser; found out on
// first use without a lock (finding out twice is harmless).
std::atomic<int> avx2State { 0 }; // 0 not known yet, 1 absent, 2 present
std::atomic<bool> avx2Allowed { true };

bool hasAvx2() noexcept
{
    int state = avx2State.load (std::memory_order_relaxed);

    if (state == 0)
    {
        __builtin_cpu_init();
        state = __builtin_cpu_supports ("avx2") != 0 ? 2 : 1;
        avx2State.store (state, std::memory_order_relaxed);
    }

    return state == 2;
}
} // namespace

bool isAvailable (VectorUnit unit) noexcept
{
    return unit == VectorUnit::sse2 || hasAvx2();
}

VectorUnit widestVectorUnit() noexcept
{
    return hasAvx2() && avx2Allowed.load (std::memory_order_relaxed) ? VectorUnit::avx2 : VectorUnit::sse2;
}

void limitVectorUnit (VectorUnit widest) noexcept
{
    avx2Allowed.store (widest == VectorUnit::avx2, std::memory_order_relaxed);
}
} // namespace vorla
