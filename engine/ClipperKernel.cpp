/*
 * Runs the clipper and the saturation stage over samples [start, start + count) of each channel,
 * either as packed kernels or sample by sample. The kernel body is compiled twice, once for SSE2
 * and once for AVX2, and the three dispatchers pick the AVX2 copy only when it is both asked for
 * and present. The per-sample functions apply the same formulas one float at a time. Path B reads
 * the positive and negative parts of a delta pass after filtering, plus its unfiltered whole part,
 * all at the same indices.
 */
#include "engine/ClipperKernel.h"

#include <algorithm>
#include <cstring>

// The packed kernels work on a vector of samples at once, four with SSE2 (the
// x86-64 baseline) or eight with AVX2 where the processor has it. Both run the
// formulas of engine/ClipFormulas.h and engine/SaturationFormulas.h, which
// the sample-by-sample path runs on single floats: packed single-precision
// operations round like their scalar counterparts, so every unit gives the
// same bits.

//==============================================================================
namespace vorla::lanes::sse2
{
namespace
{
#define VORLA_LANE_TARGET

// Four samples of [a, b, c, d] records as the vectors of a, b, c and d.
VORLA_LANE_INLINE void loadMemories (const float* p, V& a, V& b, V& c, V& d) noexcept
{
    // _mm_load_ps needs p aligned to 16 bytes; the record buffer passed in here is declared
    // alignas (32).
    a = _mm_load_ps (p);
    b = _mm_load_ps (p + 4);
    c = _mm_load_ps (p + 8);
    d = _mm_load_ps (p + 12);
    // The four loads hold one [a, b, c, d] record per sample, sixteen floats for four samples. The
    // transpose turns them into a = the a of samples 0..3, b = their b, and so on.
    _MM_TRANSPOSE4_PS (a, b, c, d);
}

#include "engine/ClipFormulas.h"
#include "engine/SaturationFormulas.h"
#include "engine/ClipperKernelBody.h"
#undef VORLA_LANE_TARGET
} // namespace
} // namespace vorla::lanes::sse2

//==============================================================================
namespace vorla::lanes::avx2
{
namespace
{
// The AVX2 copy of every included function carries this target attribute, so only those functions
// are built for AVX2.
#define VORLA_LANE_TARGET VORLA_AVX2_TARGET

// Eight samples of [a, b, c, d] records as the vectors of a, b, c and d.
VORLA_AVX2_TARGET VORLA_LANE_INLINE void loadMemories (const float* p, V& a, V& b, V& c, V& d) noexcept
{
    __m128 a0 = _mm_load_ps (p), b0 = _mm_load_ps (p + 4), c0 = _mm_load_ps (p + 8), d0 = _mm_load_ps (p + 12);
    __m128 a1 = _mm_load_ps (p + 16), b1 = _mm_load_ps (p + 20), c1 = _mm_load_ps (p + 24), d1 = _mm_load_ps (p + 28);
    // Samples 0..3 and samples 4..7 are transposed as two separate groups of four.
    _MM_TRANSPOSE4_PS (a0, b0, c0, d0);
    _MM_TRANSPOSE4_PS (a1, b1, c1, d1);
    // _mm256_set_m128 puts its second argument in the low half, so samples 0..3 fill the low lanes
    // and 4..7 the high lanes, in sample order.
    a = _mm256_set_m128 (a1, a0);
    b = _mm256_set_m128 (b1, b0);
    c = _mm256_set_m128 (c1, c0);
    d = _mm256_set_m128 (d1, d0);
}

#include "engine/ClipFormulas.h"
#include "engine/SaturationFormulas.h"
#include "engine/ClipperKernelBody.h"
#undef VORLA_LANE_TARGET
} // namespace
} // namespace vorla::lanes::avx2

namespace vorla
{
namespace sse2 = lanes::sse2;
namespace avx2 = lanes::avx2;

//==============================================================================
void runClipPathA (float* const* channels, int numChannels, int start, int count,
                   const ClipSegment& segment, SaturationStates& states, VectorUnit unit) noexcept
{
    // An AVX2 request on a processor without it, or any other unit, runs the SSE2 kernel.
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
        // states.channels needs at least numChannels entries; each entry's memories carry over
        // from one call to the next.
        auto& state = states.channels[(size_t) ch];

        for (int i = start; i < start + count; ++i)
        {
            // The clip result goes straight into saturateSample, which updates this channel's
            // memories, so the samples have to be taken in ascending order.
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
            // All three delta parts are written at the input's index, so every output array must
            // cover [start, start + count).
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
            // The filtered and whole delta arrays are read at the same index i as the sample being
            // clipped.
            const float y = clipPathB (samples[i], segment.delta, segment.phat, segment.phat2, t,
                                       filteredPositive[ch][i], filteredNegative[ch][i], whole[ch][i]);
            samples[i] = saturateSample (y, state, states.coefficients, segment.tick);
        }
    }
}
} // namespace vorla
