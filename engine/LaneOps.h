#pragma once

#include <immintrin.h>

#include <cmath>

// The operations the engine's per-sample formulas and packed kernels are
// written with, once for each lane type: a single float (the sample-by-sample
// path), four floats (SSE2, every x86-64 processor) or eight (AVX2, where the
// processor has it). Each namespace holds the lane type V, its comparison
// result Mask, `width` and
//   splat, zeroVector, add, sub, mul, absOf, negate, select (mask ? a : b),
//   greater, less, lessEqual, greaterEqual (ordered: false where either side
//   is NaN), orMasks, keepWhere (the value where the mask is set, else +0),
//   any, truncateOf (toward zero; values of magnitude 2^23 or more, NaN and
//   infinities are whole already and may come back unchanged),
//   loadAligned, storeAligned, loadUnaligned, storeUnaligned.
// Packed single-precision additions, subtractions, multiplications and
// comparisons round exactly like their scalar counterparts, and nothing here
// uses fused multiply-adds, so a formula gives the same bits on every lane
// type.
//
// The AVX2 functions carry the target attribute VORLA_AVX2_TARGET, and so must
// every function that calls them (GCC and Clang both refuse to inline them
// elsewhere); which unit runs is chosen at run time (engine/VectorUnit.h).

#define VORLA_LANE_INLINE __attribute__ ((always_inline)) inline
#define VORLA_AVX2_TARGET __attribute__ ((target ("avx2")))

namespace vorla::lanes
{
//==============================================================================
namespace scalar
{
using V = float;
using Mask = bool;
constexpr int width = 1;

VORLA_LANE_INLINE V splat (float x) noexcept { return x; }
VORLA_LANE_INLINE V zeroVector() noexcept { return 0.0f; }
VORLA_LANE_INLINE V add (V a, V b) noexcept { return a + b; }
VORLA_LANE_INLINE V sub (V a, V b) noexcept { return a - b; }
VORLA_LANE_INLINE V mul (V a, V b) noexcept { return a * b; }
VORLA_LANE_INLINE V absOf (V x) noexcept { return std::abs (x); }
VORLA_LANE_INLINE V negate (V x) noexcept { return -x; }
VORLA_LANE_INLINE V select (Mask mask, V a, V b) noexcept { return mask ? a : b; }
VORLA_LANE_INLINE Mask greater (V a, V b) noexcept { return a > b; }
VORLA_LANE_INLINE Mask less (V a, V b) noexcept { return a < b; }
VORLA_LANE_INLINE Mask lessEqual (V a, V b) noexcept { return a <= b; }
VORLA_LANE_INLINE Mask greaterEqual (V a, V b) noexcept { return a >= b; }
VORLA_LANE_INLINE Mask orMasks (Mask a, Mask b) noexcept { return a || b; }
VORLA_LANE_INLINE V keepWhere (Mask mask, V x) noexcept { return mask ? x : 0.0f; }
VORLA_LANE_INLINE bool any (Mask mask) noexcept { return mask; }

// The conversion to int is defined only for magnitudes below 2^31.
VORLA_LANE_INLINE V truncateOf (V x) noexcept { return std::abs (x) < 8388608.0f ? (float) (int) x : x; }

VORLA_LANE_INLINE V loadAligned (const float* p) noexcept { return *p; }
VORLA_LANE_INLINE void storeAligned (float* p, V v) noexcept { *p = v; }
VORLA_LANE_INLINE V loadUnaligned (const float* p) noexcept { return *p; }
VORLA_LANE_INLINE void storeUnaligned (float* p, V v) noexcept { *p = v; }
} // namespace scalar

//==============================================================================
namespace sse2
{
using V = __m128;
using Mask = __m128;
constexpr int width = 4;

VORLA_LANE_INLINE V splat (float x) noexcept { return _mm_set1_ps (x); }
VORLA_LANE_INLINE V zeroVector() noexcept { return _mm_setzero_ps(); }
VORLA_LANE_INLINE V add (V a, V b) noexcept { return _mm_add_ps (a, b); }
VORLA_LANE_INLINE V sub (V a, V b) noexcept { return _mm_sub_ps (a, b); }
VORLA_LANE_INLINE V mul (V a, V b) noexcept { return _mm_mul_ps (a, b); }
VORLA_LANE_INLINE V absOf (V x) noexcept { return _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }
VORLA_LANE_INLINE V negate (V x) noexcept { return _mm_xor_ps (x, _mm_castsi128_ps (_mm_set1_epi32 ((int) 0x80000000u))); }
VORLA_LANE_INLINE V select (Mask mask, V a, V b) noexcept { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }
VORLA_LANE_INLINE Mask greater (V a, V b) noexcept { return _mm_cmpgt_ps (a, b); }
VORLA_LANE_INLINE Mask less (V a, V b) noexcept { return _mm_cmplt_ps (a, b); }
VORLA_LANE_INLINE Mask lessEqual (V a, V b) noexcept { return _mm_cmple_ps (a, b); }
VORLA_LANE_INLINE Mask greaterEqual (V a, V b) noexcept { return _mm_cmpge_ps (a, b); }
VORLA_LANE_INLINE Mask orMasks (Mask a, Mask b) noexcept { return _mm_or_ps (a, b); }
VORLA_LANE_INLINE V keepWhere (Mask mask, V x) noexcept { return _mm_and_ps (mask, x); }
VORLA_LANE_INLINE bool any (Mask mask) noexcept { return _mm_movemask_ps (mask) != 0; }
VORLA_LANE_INLINE V truncateOf (V x) noexcept { return _mm_cvtepi32_ps (_mm_cvttps_epi32 (x)); }
VORLA_LANE_INLINE V loadAligned (const float* p) noexcept { return _mm_load_ps (p); }
VORLA_LANE_INLINE void storeAligned (float* p, V v) noexcept { _mm_store_ps (p, v); }
VORLA_LANE_INLINE V loadUnaligned (const float* p) noexcept { return _mm_loadu_ps (p); }
VORLA_LANE_INLINE void storeUnaligned (float* p, V v) noexcept { _mm_storeu_ps (p, v); }
} // namespace sse2

//==============================================================================
namespace avx2
{
using V = __m256;
using Mask = __m256;
constexpr int width = 8;

#define VORLA_AVX2_INLINE VORLA_AVX2_TARGET VORLA_LANE_INLINE

VORLA_AVX2_INLINE V splat (float x) noexcept { return _mm256_set1_ps (x); }
VORLA_AVX2_INLINE V zeroVector() noexcept { return _mm256_setzero_ps(); }
VORLA_AVX2_INLINE V add (V a, V b) noexcept { return _mm256_add_ps (a, b); }
VORLA_AVX2_INLINE V sub (V a, V b) noexcept { return _mm256_sub_ps (a, b); }
VORLA_AVX2_INLINE V mul (V a, V b) noexcept { return _mm256_mul_ps (a, b); }
VORLA_AVX2_INLINE V absOf (V x) noexcept { return _mm256_and_ps (x, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff))); }
VORLA_AVX2_INLINE V negate (V x) noexcept { return _mm256_xor_ps (x, _mm256_castsi256_ps (_mm256_set1_epi32 ((int) 0x80000000u))); }
// The masks are whole lanes of ones or zeros, so a blend picks what the
// and / and-not / or of SSE2 picks.
VORLA_AVX2_INLINE V select (Mask mask, V a, V b) noexcept { return _mm256_blendv_ps (b, a, mask); }
// The same predicates as SSE2's cmpgt / cmplt / cmple / cmpge (ordered).
VORLA_AVX2_INLINE Mask greater (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GT_OS); }
VORLA_AVX2_INLINE Mask less (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LT_OS); }
VORLA_AVX2_INLINE Mask lessEqual (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LE_OS); }
VORLA_AVX2_INLINE Mask greaterEqual (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GE_OS); }
VORLA_AVX2_INLINE Mask orMasks (Mask a, Mask b) noexcept { return _mm256_or_ps (a, b); }
VORLA_AVX2_INLINE V keepWhere (Mask mask, V x) noexcept { return _mm256_and_ps (mask, x); }
VORLA_AVX2_INLINE bool any (Mask mask) noexcept { return _mm256_movemask_ps (mask) != 0; }
VORLA_AVX2_INLINE V truncateOf (V x) noexcept { return _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (x)); }
VORLA_AVX2_INLINE V loadAligned (const float* p) noexcept { return _mm256_load_ps (p); }
VORLA_AVX2_INLINE void storeAligned (float* p, V v) noexcept { _mm256_store_ps (p, v); }
VORLA_AVX2_INLINE V loadUnaligned (const float* p) noexcept { return _mm256_loadu_ps (p); }
VORLA_AVX2_INLINE void storeUnaligned (float* p, V v) noexcept { _mm256_storeu_ps (p, v); }

#undef VORLA_AVX2_INLINE
} // namespace avx2
} // namespace vorla::lanes
