#include "engine/EqSvfLanes.h"

#include "engine/LaneOps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// The wavefront kernel runs on the operations of engine/LaneOps.h (packed
// single-precision arithmetic rounds like its scalar counterpart, and nothing
// uses fused multiply-adds), plus the lane layout of each unit below.

namespace vorla::eqlanes
{
//==============================================================================
namespace sse2
{
using namespace vorla::lanes::sse2;

struct Ops
{
    using V = __m128;
    using I = __m128i;
    static constexpr int width = 4;
    static constexpr int maxLanes = 16;

    static VORLA_LANE_INLINE I loadIndices (const int* p) noexcept { return _mm_load_si128 (reinterpret_cast<const __m128i*> (p)); }

    // Sections one after the other, the chains of a section side by side.
    template <int C, int numVectors>
    static VORLA_LANE_INLINE constexpr int lanePosition (int section, int chain) noexcept { return section * C + chain; }

    static VORLA_LANE_INLINE V activeLanes (I section, int n, int numFrames) noexcept
    {
        const I offset = _mm_sub_epi32 (_mm_set1_epi32 (n), section);
        return _mm_castsi128_ps (_mm_and_si128 (_mm_cmpgt_epi32 (offset, _mm_set1_epi32 (-1)),
                                                _mm_cmpgt_epi32 (_mm_set1_epi32 (numFrames), offset)));
    }

    // One frame of C chains in the lowest lanes.
    template <int C>
    static VORLA_LANE_INLINE V loadFrame (const float* frame) noexcept
    {
        if constexpr (C == 4)
            return _mm_load_ps (frame);
        else if constexpr (C == 2)
            return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (frame));
        else
            return _mm_load_ss (frame);
    }

    // Stores the C lanes from `lane` on as one frame.
    template <int C, int lane>
    static VORLA_LANE_INLINE void storeFrame (float* frame, V v) noexcept
    {
        if constexpr (C == 4)
            _mm_store_ps (frame, v);
        else if constexpr (C == 2 && lane == 0)
            _mm_storel_pi (reinterpret_cast<__m64*> (frame), v);
        else if constexpr (C == 2)
            _mm_storeh_pi (reinterpret_cast<__m64*> (frame), v);
        else
            _mm_store_ss (frame, _mm_shuffle_ps (v, v, _MM_SHUFFLE (lane, lane, lane, lane)));
    }

    template <int C, int numVectors>
    static VORLA_LANE_INLINE void shiftInputs (V frame, const V* out, V* in) noexcept
    {
        if constexpr (C == 4)
        {
            in[0] = frame;

            for (int v = 1; v < numVectors; ++v)
                in[v] = out[v - 1];
        }
        else if constexpr (C == 2)
        {
            in[0] = _mm_movelh_ps (frame, out[0]);

            for (int v = 1; v < numVectors; ++v)
                in[v] = _mm_shuffle_ps (out[v - 1], out[v], _MM_SHUFFLE (1, 0, 3, 2));
        }
        else
        {
            // [p, p, o0, o0] then [p, o0, o1, o2], with p the lane below.
            const V low = _mm_shuffle_ps (frame, out[0], _MM_SHUFFLE (0, 0, 0, 0));
            in[0] = _mm_shuffle_ps (low, out[0], _MM_SHUFFLE (2, 1, 2, 0));

            for (int v = 1; v < numVectors; ++v)
            {
                const V pair = _mm_shuffle_ps (out[v - 1], out[v], _MM_SHUFFLE (0, 0, 3, 3));
                in[v] = _mm_shuffle_ps (pair, out[v], _MM_SHUFFLE (2, 1, 2, 0));
            }
        }
    }
};

#define VORLA_LANE_TARGET
#include "engine/EqSvfLanesKernel.h"
#undef VORLA_LANE_TARGET
} // namespace sse2

//==============================================================================
namespace avx2
{
using namespace vorla::lanes::avx2;

#define VORLA_AVX2_INLINE VORLA_AVX2_TARGET VORLA_LANE_INLINE

struct Ops
{
    using V = __m256;
    using I = __m256i;
    static constexpr int width = 8;
    static constexpr int maxLanes = 48;

    static VORLA_AVX2_INLINE I loadIndices (const int* p) noexcept { return _mm256_load_si256 (reinterpret_cast<const __m256i*> (p)); }

    // The first half of the sections in the low 128-bit halves of the
    // vectors, the second half in the high halves, so that the inputs of a
    // step shift within the halves; only vector 0 takes its high half's input
    // across, from the low half of the last vector.
    template <int C, int numVectors>
    static VORLA_LANE_INLINE constexpr int lanePosition (int section, int chain) noexcept
    {
        constexpr int perHalf = 4 / C;
        constexpr int half = numVectors * perHalf;
        const int high = section >= half ? 1 : 0;
        const int j = section - high * half;
        return (j / perHalf) * 8 + high * 4 + (j % perHalf) * C + chain;
    }

    static VORLA_AVX2_INLINE V activeLanes (I section, int n, int numFrames) noexcept
    {
        const I offset = _mm256_sub_epi32 (_mm256_set1_epi32 (n), section);
        return _mm256_castsi256_ps (_mm256_and_si256 (_mm256_cmpgt_epi32 (offset, _mm256_set1_epi32 (-1)),
                                                      _mm256_cmpgt_epi32 (_mm256_set1_epi32 (numFrames), offset)));
    }

    // One frame of C chains where shiftInputs expects it: for C = 4 in lanes
    // 0-3, for C = 2 in lanes 2-3, for C = 1 in lane 3.
    template <int C>
    static VORLA_AVX2_INLINE V loadFrame (const float* frame) noexcept
    {
        __m128 x;

        if constexpr (C == 4)
            x = _mm_load_ps (frame);
        else if constexpr (C == 2)
            x = _mm_loadh_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (frame));
        else
            x = _mm_shuffle_ps (_mm_load_ss (frame), _mm_load_ss (frame), _MM_SHUFFLE (0, 1, 1, 1));

        return _mm256_castps128_ps256 (x);
    }

    template <int C, int lane>
    static VORLA_AVX2_INLINE void storeFrame (float* frame, V v) noexcept
    {
        if constexpr (lane < 4)
            sse2::Ops::storeFrame<C, lane> (frame, _mm256_castps256_ps128 (v));
        else
            sse2::Ops::storeFrame<C, lane - 4> (frame, _mm256_extractf128_ps (v, 1));
    }

    template <int C, int numVectors>
    static VORLA_AVX2_INLINE void shiftInputs (V frame, const V* out, V* in) noexcept
    {
        // below: the frame under the low half of vector 0, the last vector's
        // low half under its high half.
        const V below = _mm256_permute2f128_ps (frame, out[numVectors - 1], 0x20);

        if constexpr (C == 4)
        {
            in[0] = below;

            for (int v = 1; v < numVectors; ++v)
                in[v] = out[v - 1];
        }
        else if constexpr (C == 2)
        {
            in[0] = _mm256_shuffle_ps (below, out[0], _MM_SHUFFLE (1, 0, 3, 2));

            for (int v = 1; v < numVectors; ++v)
                in[v] = _mm256_shuffle_ps (out[v - 1], out[v], _MM_SHUFFLE (1, 0, 3, 2));
        }
        else
        {
            in[0] = shiftOne (below, out[0]);

            for (int v = 1; v < numVectors; ++v)
                in[v] = shiftOne (out[v - 1], out[v]);
        }
    }

    // [b3, v0, v1, v2 | b7, v4, v5, v6] for below = b, per 128-bit half.
    static VORLA_AVX2_INLINE V shiftOne (V below, V v) noexcept
    {
        return _mm256_castsi256_ps (_mm256_alignr_epi8 (_mm256_castps_si256 (v), _mm256_castps_si256 (below), 12));
    }
};

#define VORLA_LANE_TARGET VORLA_AVX2_TARGET
#include "engine/EqSvfLanesKernel.h"
#undef VORLA_LANE_TARGET
#undef VORLA_AVX2_INLINE
} // namespace avx2

//==============================================================================
namespace
{
// One section of one chain over the frames (stride C), as the section's own
// processInPlace does it.
void runStrided (EqSection& section, float* samples, int stride, int numFrames, bool endOfSpan) noexcept
{
    if (section.kind == EqSection::kindStateVariable)
    {
        auto& svf = section.svf;
        const auto cg = svf.g, ca1 = svf.a1, ca2 = svf.a2, cm0 = svf.m0, cm1 = svf.m1, cm2 = svf.m2;
        auto z1 = svf.s1, z2 = svf.s2;

        for (int i = 0; i < numFrames; ++i)
        {
            float& sample = samples[i * stride];
            const auto x = sample;
            const auto bp = ca1 * z1 + ca2 * (x - z2);
            const auto lp = z2 + cg * bp;
            sample = cm0 * x + cm1 * bp + cm2 * lp;
            z1 = 2.0f * bp - z1;
            z2 = 2.0f * lp - z2;
        }

        svf.s1 = z1;
        svf.s2 = z2;
        return;
    }

    for (int i = 0; i < numFrames; ++i)
        samples[i * stride] = section.firstOrder.processSample (0, samples[i * stride]);

    // The first-order state cannot be read; a last output of the span that is
    // not finite means it is not finite either, so it starts again from 0.
    if (endOfSpan && numFrames > 0 && ! std::isfinite (samples[(numFrames - 1) * stride]))
        section.firstOrder.reset();
}

template <int C>
bool allStateVariable (EqSection* const* const* sections, int i) noexcept
{
    for (int c = 0; c < C; ++c)
        if (sections[c][i]->kind != EqSection::kindStateVariable)
            return false;

    return true;
}

// data[c][start + i] to frames[i * C + c], four frames at a time where it can.
template <int C>
void interleave (float* const* data, int start, int numFrames, float* frames) noexcept
{
    int i = 0;

    if constexpr (C == 2)
    {
        for (; i + 4 <= numFrames; i += 4)
        {
            const __m128 a = _mm_loadu_ps (data[0] + start + i), b = _mm_loadu_ps (data[1] + start + i);
            _mm_store_ps (frames + 2 * i, _mm_unpacklo_ps (a, b));
            _mm_store_ps (frames + 2 * i + 4, _mm_unpackhi_ps (a, b));
        }
    }
    else if constexpr (C == 4)
    {
        for (; i + 4 <= numFrames; i += 4)
        {
            __m128 a = _mm_loadu_ps (data[0] + start + i), b = _mm_loadu_ps (data[1] + start + i);
            __m128 c = _mm_loadu_ps (data[2] + start + i), d = _mm_loadu_ps (data[3] + start + i);
            _MM_TRANSPOSE4_PS (a, b, c, d);
            _mm_store_ps (frames + 4 * i, a);
            _mm_store_ps (frames + 4 * i + 4, b);
            _mm_store_ps (frames + 4 * i + 8, c);
            _mm_store_ps (frames + 4 * i + 12, d);
        }
    }

    for (; i < numFrames; ++i)
        for (int c = 0; c < C; ++c)
            frames[i * C + c] = data[c][start + i];
}

// The way back.
template <int C>
void deinterleave (const float* frames, int numFrames, float* const* data, int start) noexcept
{
    int i = 0;

    if constexpr (C == 2)
    {
        for (; i + 4 <= numFrames; i += 4)
        {
            const __m128 x = _mm_load_ps (frames + 2 * i), y = _mm_load_ps (frames + 2 * i + 4);
            _mm_storeu_ps (data[0] + start + i, _mm_shuffle_ps (x, y, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (data[1] + start + i, _mm_shuffle_ps (x, y, _MM_SHUFFLE (3, 1, 3, 1)));
        }
    }
    else if constexpr (C == 4)
    {
        for (; i + 4 <= numFrames; i += 4)
        {
            __m128 a = _mm_load_ps (frames + 4 * i), b = _mm_load_ps (frames + 4 * i + 4);
            __m128 c = _mm_load_ps (frames + 4 * i + 8), d = _mm_load_ps (frames + 4 * i + 12);
            _MM_TRANSPOSE4_PS (a, b, c, d);
            _mm_storeu_ps (data[0] + start + i, a);
            _mm_storeu_ps (data[1] + start + i, b);
            _mm_storeu_ps (data[2] + start + i, c);
            _mm_storeu_ps (data[3] + start + i, d);
        }
    }

    for (; i < numFrames; ++i)
        for (int c = 0; c < C; ++c)
            data[c][start + i] = frames[i * C + c];
}
} // namespace

template <int C>
void runChains (EqSection* const* const* sections, int count, float* const* data, int numSamples,
                float* scratch, int maxGroup, VectorUnit unit) noexcept
{
    constexpr int chunkFrames = scratchFloats / C;

    if (count <= 0)
        return;

    const bool wide = unit == VectorUnit::avx2 && isAvailable (VectorUnit::avx2);

    for (int start = 0; start < numSamples; start += chunkFrames)
    {
        const int numFrames = std::min (chunkFrames, numSamples - start);
        const bool endOfSpan = start + numFrames >= numSamples;

        interleave<C> (data, start, numFrames, scratch);

        for (int i = 0; i < count;)
        {
            if (! allStateVariable<C> (sections, i))
            {
                for (int c = 0; c < C; ++c)
                    runStrided (*sections[c][i], scratch + c, C, numFrames, endOfSpan);

                ++i;
                continue;
            }

            int end = i + 1;

            while (end < count && allStateVariable<C> (sections, end))
                ++end;

            if (wide)
                avx2::runStateVariableSections<C> (sections, i, end - i, scratch, numFrames, maxGroup);
            else
                sse2::runStateVariableSections<C> (sections, i, end - i, scratch, numFrames, maxGroup);

            i = end;
        }

        deinterleave<C> (scratch, numFrames, data, start);
    }
}

template void runChains<1> (EqSection* const* const*, int, float* const*, int, float*, int, VectorUnit) noexcept;
template void runChains<2> (EqSection* const* const*, int, float* const*, int, float*, int, VectorUnit) noexcept;
template void runChains<4> (EqSection* const* const*, int, float* const*, int, float*, int, VectorUnit) noexcept;
} // namespace vorla::eqlanes
