#include "engine/ClipperKernel.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

// The packed kernels work on a vector of samples at once, four with SSE2 (the
// x86-64 baseline) or eight with AVX2 where the processor has it. Both
// compute exactly the expressions of EngineMath.h and SaturationStage.h in
// the same order: packed single-precision operations round like their scalar
// counterparts, and the per-sample branches become selects. The AVX2 region
// does not enable fused multiply-adds.

#define VORLA_KERNEL_INLINE __attribute__ ((always_inline)) inline

namespace vorla
{
namespace
{
//==============================================================================
namespace sse2
{
using V = __m128;
constexpr int width = 4;

VORLA_KERNEL_INLINE V splat (float x) noexcept { return _mm_set1_ps (x); }
VORLA_KERNEL_INLINE V zeroVector() noexcept { return _mm_setzero_ps(); }
VORLA_KERNEL_INLINE V add (V a, V b) noexcept { return _mm_add_ps (a, b); }
VORLA_KERNEL_INLINE V sub (V a, V b) noexcept { return _mm_sub_ps (a, b); }
VORLA_KERNEL_INLINE V mul (V a, V b) noexcept { return _mm_mul_ps (a, b); }
VORLA_KERNEL_INLINE V absOf (V x) noexcept { return _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }
VORLA_KERNEL_INLINE V negate (V x) noexcept { return _mm_xor_ps (x, _mm_castsi128_ps (_mm_set1_epi32 ((int) 0x80000000u))); }
VORLA_KERNEL_INLINE V andOf (V a, V b) noexcept { return _mm_and_ps (a, b); }
VORLA_KERNEL_INLINE V orOf (V a, V b) noexcept { return _mm_or_ps (a, b); }
VORLA_KERNEL_INLINE V select (V mask, V a, V b) noexcept { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }
VORLA_KERNEL_INLINE V greater (V a, V b) noexcept { return _mm_cmpgt_ps (a, b); }
VORLA_KERNEL_INLINE V less (V a, V b) noexcept { return _mm_cmplt_ps (a, b); }
VORLA_KERNEL_INLINE V lessEqual (V a, V b) noexcept { return _mm_cmple_ps (a, b); }
VORLA_KERNEL_INLINE V greaterEqual (V a, V b) noexcept { return _mm_cmpge_ps (a, b); }
VORLA_KERNEL_INLINE bool any (V mask) noexcept { return _mm_movemask_ps (mask) != 0; }
VORLA_KERNEL_INLINE V truncateOf (V x) noexcept { return _mm_cvtepi32_ps (_mm_cvttps_epi32 (x)); }
VORLA_KERNEL_INLINE V loadAligned (const float* p) noexcept { return _mm_load_ps (p); }
VORLA_KERNEL_INLINE void storeAligned (float* p, V v) noexcept { _mm_store_ps (p, v); }
VORLA_KERNEL_INLINE V loadUnaligned (const float* p) noexcept { return _mm_loadu_ps (p); }
VORLA_KERNEL_INLINE void storeUnaligned (float* p, V v) noexcept { _mm_storeu_ps (p, v); }

// Four samples of [a, b, c, d] records as the vectors of a, b, c and d.
VORLA_KERNEL_INLINE void loadMemories (const float* p, V& a, V& b, V& c, V& d) noexcept
{
    a = _mm_load_ps (p);
    b = _mm_load_ps (p + 4);
    c = _mm_load_ps (p + 8);
    d = _mm_load_ps (p + 12);
    _MM_TRANSPOSE4_PS (a, b, c, d);
}

#include "engine/ClipperKernelBody.h"
} // namespace sse2

//==============================================================================
#pragma GCC push_options
#pragma GCC target ("avx2")

namespace avx2
{
using V = __m256;
constexpr int width = 8;

VORLA_KERNEL_INLINE V splat (float x) noexcept { return _mm256_set1_ps (x); }
VORLA_KERNEL_INLINE V zeroVector() noexcept { return _mm256_setzero_ps(); }
VORLA_KERNEL_INLINE V add (V a, V b) noexcept { return _mm256_add_ps (a, b); }
VORLA_KERNEL_INLINE V sub (V a, V b) noexcept { return _mm256_sub_ps (a, b); }
VORLA_KERNEL_INLINE V mul (V a, V b) noexcept { return _mm256_mul_ps (a, b); }
VORLA_KERNEL_INLINE V absOf (V x) noexcept { return _mm256_and_ps (x, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff))); }
VORLA_KERNEL_INLINE V negate (V x) noexcept { return _mm256_xor_ps (x, _mm256_castsi256_ps (_mm256_set1_epi32 ((int) 0x80000000u))); }
VORLA_KERNEL_INLINE V andOf (V a, V b) noexcept { return _mm256_and_ps (a, b); }
VORLA_KERNEL_INLINE V orOf (V a, V b) noexcept { return _mm256_or_ps (a, b); }
VORLA_KERNEL_INLINE V select (V mask, V a, V b) noexcept { return _mm256_or_ps (_mm256_and_ps (mask, a), _mm256_andnot_ps (mask, b)); }
// The same predicates as SSE2's cmpgt / cmplt / cmple / cmpge (ordered).
VORLA_KERNEL_INLINE V greater (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GT_OS); }
VORLA_KERNEL_INLINE V less (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LT_OS); }
VORLA_KERNEL_INLINE V lessEqual (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LE_OS); }
VORLA_KERNEL_INLINE V greaterEqual (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GE_OS); }
VORLA_KERNEL_INLINE bool any (V mask) noexcept { return _mm256_movemask_ps (mask) != 0; }
VORLA_KERNEL_INLINE V truncateOf (V x) noexcept { return _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (x)); }
VORLA_KERNEL_INLINE V loadAligned (const float* p) noexcept { return _mm256_load_ps (p); }
VORLA_KERNEL_INLINE void storeAligned (float* p, V v) noexcept { _mm256_store_ps (p, v); }
VORLA_KERNEL_INLINE V loadUnaligned (const float* p) noexcept { return _mm256_loadu_ps (p); }
VORLA_KERNEL_INLINE void storeUnaligned (float* p, V v) noexcept { _mm256_storeu_ps (p, v); }

// Eight samples of [a, b, c, d] records as the vectors of a, b, c and d.
VORLA_KERNEL_INLINE void loadMemories (const float* p, V& a, V& b, V& c, V& d) noexcept
{
    __m128 a0 = _mm_load_ps (p), b0 = _mm_load_ps (p + 4), c0 = _mm_load_ps (p + 8), d0 = _mm_load_ps (p + 12);
    __m128 a1 = _mm_load_ps (p + 16), b1 = _mm_load_ps (p + 20), c1 = _mm_load_ps (p + 24), d1 = _mm_load_ps (p + 28);
    _MM_TRANSPOSE4_PS (a0, b0, c0, d0);
    _MM_TRANSPOSE4_PS (a1, b1, c1, d1);
    a = _mm256_set_m128 (a1, a0);
    b = _mm256_set_m128 (b1, b0);
    c = _mm256_set_m128 (c1, c0);
    d = _mm256_set_m128 (d1, d0);
}

#include "engine/ClipperKernelBody.h"
} // namespace avx2

#pragma GCC pop_options
} // namespace

//==============================================================================
void runClipPathA (float* const* channels, int numChannels, int start, int count,
                   const ClipSegment& segment, SaturationStates& states, VectorUnit unit) noexcept
{
    if (unit == VectorUnit::avx2 && isAvailable (VectorUnit::avx2))
        avx2::runClipPathAVector (channels, numChannels, start, count, segment, states);
    else
        sse2::runClipPathAVector (channels, numChannels, start, count, segment, states);
}

void runDeltaPass (const float* const* channels, int numChannels, int start, int count,
                   const ThresholdValues& threshold, float phat,
                   float* const* positive, float* const* negative, float* const* whole, VectorUnit unit) noexcept
{
    if (unit == VectorUnit::avx2 && isAvailable (VectorUnit::avx2))
        avx2::runDeltaPassVector (channels, numChannels, start, count, threshold, phat, positive, negative, whole);
    else
        sse2::runDeltaPassVector (channels, numChannels, start, count, threshold, phat, positive, negative, whole);
}

void runClipPathB (float* const* channels, int numChannels, int start, int count,
                   const ClipSegment& segment, const float* const* filteredPositive,
                   const float* const* filteredNegative, const float* const* whole,
                   SaturationStates& states, VectorUnit unit) noexcept
{
    if (unit == VectorUnit::avx2 && isAvailable (VectorUnit::avx2))
        avx2::runClipPathBVector (channels, numChannels, start, count, segment, filteredPositive, filteredNegative,
                                  whole, states);
    else
        sse2::runClipPathBVector (channels, numChannels, start, count, segment, filteredPositive, filteredNegative,
                                  whole, states);
}

void runClipPathAPerSample (float* const* channels, int numChannels, int start, int count,
                            const ClipSegment& segment, SaturationStates& states) noexcept
{
    const auto& t = segment.tick.threshold;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* samples = channels[ch];
        auto& state = states.channels[(size_t) ch];

        for (int i = start; i < start + count; ++i)
        {
            const float y = clipPathA (samples[i], segment.delta, segment.phat, segment.phat2, t);
            samples[i] = saturateSample (y, state, states.coefficients, segment.tick);
        }
    }
}

void runDeltaPassPerSample (const float* const* channels, int numChannels, int start, int count,
                            const ThresholdValues& threshold, float phat,
                            float* const* positive, float* const* negative, float* const* whole) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = start; i < start + count; ++i)
        {
            const auto delta = deltaOf (channels[ch][i], phat, threshold);
            positive[ch][i] = delta.positive;
            negative[ch][i] = delta.negative;
            whole[ch][i] = delta.whole;
        }
    }
}

void runClipPathBPerSample (float* const* channels, int numChannels, int start, int count,
                            const ClipSegment& segment, const float* const* filteredPositive,
                            const float* const* filteredNegative, const float* const* whole,
                            SaturationStates& states) noexcept
{
    const auto& t = segment.tick.threshold;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        float* samples = channels[ch];
        auto& state = states.channels[(size_t) ch];

        for (int i = start; i < start + count; ++i)
        {
            const float y = clipPathB (samples[i], segment.delta, segment.phat, segment.phat2, t,
                                       filteredPositive[ch][i], filteredNegative[ch][i], whole[ch][i]);
            samples[i] = saturateSample (y, state, states.coefficients, segment.tick);
        }
    }
}
} // namespace vorla
