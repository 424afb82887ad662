// The packed clipper kernels of ClipperKernel.cpp for one vector unit. The
// includer opens the namespace of the unit's operations (engine/LaneOps.h),
// includes the formulas (engine/ClipFormulas.h, engine/SaturationFormulas.h)
// into it, defines VORLA_LANE_TARGET and loadMemories (four interleaved
// memories of `width` samples as four vectors), and includes this file; it is
// not a header of its own (no include guard).
//
// Every sample sees exactly the operations of the sample-by-sample path, in
// its order: the same formulas, on `width` samples at a time.

#define VORLA_LANE_FUNCTION VORLA_LANE_TARGET VORLA_LANE_INLINE

VORLA_LANE_FUNCTION ClipLanes clipLanesOf (const ClipSegment& segment) noexcept
{
    return clipLanes (segment.tick.threshold, segment.delta, segment.phat, segment.phat2);
}

// Loads a vector of samples from index i on; a short last group (valid <
// width) is zero-padded so it takes the same arithmetic.
VORLA_LANE_FUNCTION V loadGroup (const float* data, int i, int valid) noexcept
{
    if (valid == width)
        return loadUnaligned (data + i);

    alignas (32) float padded[width] = {};
    std::memcpy (padded, data + i, (size_t) valid * sizeof (float));
    return loadAligned (padded);
}

VORLA_LANE_FUNCTION void storeGroup (float* data, int i, int valid, V values) noexcept
{
    if (valid == width)
    {
        storeUnaligned (data + i, values);
        return;
    }

    alignas (32) float padded[width];
    storeAligned (padded, values);
    std::memcpy (data + i, padded, (size_t) valid * sizeof (float));
}

// The clipper and the saturation stage over a run, in chunks of up to
// chunkSamples samples of both channels and in four passes per chunk, so that
// the serial one-pole memories never wait for the vector work of the same
// samples:
//   1. the clipper, a vector of samples at a time (clip (channel, index, valid));
//   2. the OpAmp low-pass and the follower of both channels, sample by sample,
//      the four memories side by side in one vector (and the Transformer's
//      decay while it is off or bypassed);
//   3. the curves, a vector of samples at a time;
//   4. the Transformer low-pass and the sum, sample by sample.
// Every sample sees exactly the operations of saturateSample, in its order.
template <typename ClipFn>
VORLA_LANE_TARGET void clipAndSaturate (float* const* channels, int numChannels, int start, int count,
                                        const ClipSegment& segment, SaturationStates& states, const ClipFn& clip) noexcept
{
    constexpr int chunkSamples = 256;

    const auto& c = states.coefficients;
    const auto& tick = segment.tick;
    const auto& w = tick.weights;

    const float cTransformer = c.transformerLowPass;
    const float transformerDecay = 1.0f - cTransformer;
    const bool decayTransformer = w.bypassAll || ! w.transformerOn;
    const bool stereo = numChannels > 1;

    const V wXTimesZero = splat (w.transformer * 0.0f);
    const V zero = zeroVector();
    const float wX = w.transformer, T = tick.threshold.T;

    const CurveLanes curves = curveLanes (tick);

    auto& state0 = states.channels[0];
    auto& state1 = states.channels[1];
    float s0 = state0.transformerLowPass, s1 = state1.transformerLowPass;

    // The OpAmp low-pass and the follower of both channels: [l0, f0, l1, f1].
    __m128 memories = _mm_setr_ps (state0.opampLowPass, state0.follower, state1.opampLowPass, state1.follower);
    const __m128 memoryCoefficients = _mm_setr_ps (c.opampLowPass, c.follower, c.opampLowPass, c.follower);

    alignas (32) float clipped[2][chunkSamples];
    alignas (32) float tracked[4 * chunkSamples];
    alignas (32) float sines[2][chunkSamples];
    alignas (32) float partials[2][chunkSamples];

    for (int base = start, end = start + count; base < end; base += chunkSamples)
    {
        const int n = std::min (chunkSamples, end - base);

        // 1. The clipper.
        for (int i = 0; i < n; i += width)
        {
            const int valid = std::min (width, n - i);
            storeAligned (clipped[0] + i, clip (0, base + i, valid));
            storeAligned (clipped[1] + i, stereo ? clip (1, base + i, valid) : zero);
        }

        // 2. The memories that follow the clipped signal.
        for (int i = 0; i < n; ++i)
        {
            const __m128 y = _mm_setr_ps (clipped[0][i], clipped[0][i], clipped[1][i], clipped[1][i]);
            memories = sse2::onePoleOf (memories, y, memoryCoefficients);
            _mm_store_ps (tracked + 4 * i, memories);
        }

        if (decayTransformer)
        {
            for (int i = 0; i < n; ++i)
            {
                s0 = s0 * transformerDecay;
                s1 = stereo ? s1 * transformerDecay : s1;
            }
        }

        if (w.bypassAll)
        {
            std::memcpy (channels[0] + base, clipped[0], (size_t) n * sizeof (float));

            if (stereo)
                std::memcpy (channels[1] + base, clipped[1], (size_t) n * sizeof (float));

            continue;
        }

        // 3. The curves.
        for (int i = 0; i < n; i += width)
        {
            const int valid = std::min (width, n - i);
            V l0, f0, l1, f1;
            loadMemories (tracked + 4 * i, l0, f0, l1, f1);

            V sine0 = zero, sine1 = zero;
            const V partial0 = curvesOf (loadAligned (clipped[0] + i), l0, f0, curves, sine0);
            const V partial1 = stereo ? curvesOf (loadAligned (clipped[1] + i), l1, f1, curves, sine1) : zero;

            if (! w.transformerOn)
            {
                storeGroup (channels[0], base + i, valid, add (wXTimesZero, partial0));

                if (stereo)
                    storeGroup (channels[1], base + i, valid, add (wXTimesZero, partial1));

                continue;
            }

            storeAligned (sines[0] + i, sine0);
            storeAligned (sines[1] + i, sine1);
            storeAligned (partials[0] + i, partial0);
            storeAligned (partials[1] + i, partial1);
        }

        if (! w.transformerOn)
            continue;

        // 4. The Transformer low-pass and the sum.
        float* out0 = channels[0] + base;

        if (stereo)
        {
            float* out1 = channels[1] + base;

            for (int i = 0; i < n; ++i)
            {
                s0 = scalar::onePoleOf (s0, sines[0][i], cTransformer);
                s1 = scalar::onePoleOf (s1, sines[1][i], cTransformer);
                out0[i] = wX * transformerOutput (s0, T) + partials[0][i];
                out1[i] = wX * transformerOutput (s1, T) + partials[1][i];
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                s0 = scalar::onePoleOf (s0, sines[0][i], cTransformer);
                out0[i] = wX * transformerOutput (s0, T) + partials[0][i];
            }
        }
    }

    alignas (16) float memory[4];
    _mm_store_ps (memory, memories);
    state0.opampLowPass = memory[0];
    state0.follower = memory[1];
    state0.transformerLowPass = s0;

    if (stereo)
    {
        state1.opampLowPass = memory[2];
        state1.follower = memory[3];
        state1.transformerLowPass = s1;
    }
}

// The clipper outputs of path A for a vector of samples.
struct PathA
{
    const ClipLanes& k;
    float* const* channels;

    VORLA_LANE_FUNCTION V operator() (int ch, int i, int valid) const noexcept
    {
        return clipPathAOf (loadGroup (channels[ch], i, valid), k);
    }
};

VORLA_LANE_TARGET void runClipPathAVector (float* const* channels, int numChannels, int start, int count,
                                           const ClipSegment& segment, SaturationStates& states) noexcept
{
    const auto k = clipLanesOf (segment);
    clipAndSaturate (channels, numChannels, start, count, segment, states, PathA { k, channels });
}

VORLA_LANE_TARGET void runDeltaPassVector (const float* const* channels, int numChannels, int start, int count,
                                           const ThresholdValues& threshold, float phat,
                                           float* const* positive, float* const* negative, float* const* whole) noexcept
{
    const auto k = clipLanes (threshold, 1.0f, phat, 0.0f);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = start, end = start + count; i < end; i += width)
        {
            const int valid = std::min (width, end - i);
            const auto d = deltaOf (loadGroup (channels[ch], i, valid), k);
            storeGroup (positive[ch], i, valid, d.positive);
            storeGroup (negative[ch], i, valid, d.negative);
            storeGroup (whole[ch], i, valid, d.whole);
        }
    }
}

// The clipper outputs of path B for a vector of samples.
struct PathB
{
    const ClipLanes& k;
    float* const* channels;
    const float* const* filteredPositive;
    const float* const* filteredNegative;
    const float* const* whole;

    VORLA_LANE_FUNCTION V operator() (int ch, int i, int valid) const noexcept
    {
        return clipPathBOf (loadGroup (channels[ch], i, valid), loadGroup (filteredPositive[ch], i, valid),
                        loadGroup (filteredNegative[ch], i, valid), loadGroup (whole[ch], i, valid), k);
    }
};

VORLA_LANE_TARGET void runClipPathBVector (float* const* channels, int numChannels, int start, int count,
                                           const ClipSegment& segment, const float* const* filteredPositive,
                                           const float* const* filteredNegative, const float* const* whole,
                                           SaturationStates& states) noexcept
{
    const auto k = clipLanesOf (segment);
    clipAndSaturate (channels, numChannels, start, count, segment, states,
                     PathB { k, channels, filteredPositive, filteredNegative, whole });
}

#undef VORLA_LANE_FUNCTION
