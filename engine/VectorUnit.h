#pragma once

// The vector instructions the engine's packed kernels use: SSE2 (four float
// lanes, every x86-64 processor) or AVX2 (eight lanes, where the processor
// has it). Both give exactly the same results: packed additions,
// subtractions, multiplications and comparisons round like their scalar
// counterparts, and neither uses fused multiply-adds.
namespace vorla
{
enum class VectorUnit
{
    sse2,
    avx2
};

// Whether this processor has the unit (found out once, without a lock).
bool isAvailable (VectorUnit unit) noexcept;

// AVX2 where available (and not limited below), else SSE2.
VectorUnit widestVectorUnit() noexcept;

// Limits what widestVectorUnit reports, so that the whole engine can be run
// on each unit and the results compared. Not to be called while audio runs.
void limitVectorUnit (VectorUnit widest) noexcept;
} // namespace vorla
