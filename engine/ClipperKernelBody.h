// The packed clipper kernels of ClipperKernel.cpp, written against a vector
// type declared by the includer: V with `width` float lanes and the
// operations splat, zeroVector, add, sub, mul, absOf, negate, select (mask ? a
// : b), greater, less, lessEqual, greaterEqual, andOf, orOf, any, truncateOf
// (to a whole number, toward zero), loadAligned, storeAligned, loadUnaligned,
// storeUnaligned and loadMemories (four interleaved memories of `width`
// samples as four vectors). ClipperKernel.cpp includes this file twice, for
// SSE2 and inside a region compiled for AVX2, each time in its own
// namespace; it is not a header of its own (no include guard).
//
// The kernels compute exactly the expressions of EngineMath.h and
// SaturationStage.h in the same order; the per-sample branches become selects.

// floorFloat, a vector at a time.
inline V floorOf (V x) noexcept
{
    V truncated = truncateOf (x);
    truncated = sub (truncated, andOf (greater (truncated, x), splat (1.0f)));
    return select (less (absOf (x), splat (8388608.0f)), truncated, x);
}

inline V fastSineOf (V x) noexcept
{
    const V reduced = sub (x, mul (splat (6.2831855f), floorOf (add (mul (splat (0.15915494f), x), splat (0.5f)))));
    const V y = add (mul (splat (1.2732395f), reduced), mul (mul (splat (-0.4052847f), reduced), absOf (reduced)));
    return add (mul (splat (0.225f), sub (mul (y, absOf (y)), y)), y);
}

// The run's constants, splatted once.
struct Constants
{
    V T, negT, twoT, halfT, oneAndHalfT, invT, w, fourT, invFourT;
    V D, P, P2, deltaCurve; // deltaCurve: (D - 1) * 0.5 * (1 / T)
    bool noDelta, deltaAboveOne, phatOn, phat2On;

    explicit Constants (const ClipSegment& s) noexcept
    {
        const auto& t = s.tick.threshold;
        T = splat (t.T);
        negT = splat (-t.T);
        twoT = splat (2.0f * t.T);
        halfT = splat (0.5f * t.T);
        oneAndHalfT = splat (1.5f * t.T);
        invT = splat (t.invT);
        w = splat (t.w);
        fourT = splat (t.fourT);
        invFourT = splat (t.invFourT);
        D = splat (s.delta);
        P = splat (s.phat);
        P2 = splat (s.phat2);
        deltaCurve = splat ((s.delta - 1.0f) * 0.5f * t.invT);
        noDelta = ! (s.delta > 1.0e-6f);
        deltaAboveOne = s.delta > 1.0f;
        phatOn = s.phat > 1.0e-6f;
        phat2On = s.phat2 > 1.0e-6f;
    }
};

inline V foldOf (V v, const Constants& k) noexcept
{
    const V shifted = add (v, k.T);
    return sub (k.T, absOf (sub (sub (shifted, mul (k.fourT, floorOf (mul (shifted, k.invFourT)))), k.twoT)));
}

inline V clampOf (V x, const Constants& k) noexcept
{
    return select (less (x, k.negT), k.negT, select (less (k.T, x), k.T, x));
}

// T * fastSine (x * w)
inline V thresholdSine (V x, const Constants& k) noexcept { return mul (k.T, fastSineOf (mul (x, k.w))); }

// clipRule; sineOfX receives T * fastSine (x * w) when the rule computed it.
inline V clipRuleOf (V x, V c, const Constants& k, V& sineOfX, bool& haveSineOfX) noexcept
{
    haveSineOfX = false;

    if (k.noDelta)
        return c;

    if (k.deltaAboveOne)
    {
        V y = add (c, mul (sub (x, c), k.D));
        y = select (greater (absOf (y), k.T), foldOf (y, k), y);

        if (k.phatOn)
        {
            const V a = absOf (x);
            const V offset = sub (a, k.halfT);
            const V quadratic = add (a, mul (k.deltaCurve, mul (offset, offset)));
            const V linear = add (mul (sub (a, k.T), k.D), k.T);
            V mag = select (lessEqual (a, k.halfT), a, select (greaterEqual (a, k.oneAndHalfT), linear, quadratic));
            mag = select (less (x, zeroVector()), negate (mag), mag);
            y = add (y, mul (sub (thresholdSine (mag, k), y), k.P));
        }

        return y;
    }

    V a = select (greater (absOf (x), k.T), foldOf (x, k), x);

    if (k.phatOn)
    {
        sineOfX = thresholdSine (x, k);
        haveSineOfX = true;
        a = add (a, mul (sub (sineOfX, a), k.P));
    }

    return add (c, mul (sub (a, c), k.D));
}

inline V refoldOf (V y, const Constants& k) noexcept
{
    const V over = greater (absOf (y), k.T);

    if (! any (over))
        return y;

    V f = foldOf (y, k);

    if (k.phatOn)
        f = add (f, mul (sub (thresholdSine (y, k), f), k.P));

    return select (over, f, y);
}

inline V pathAOf (V x, const Constants& k) noexcept
{
    const V c = clampOf (x, k);
    V sineOfX;
    bool haveSineOfX;
    V y = clipRuleOf (x, c, k, sineOfX, haveSineOfX);

    if (k.phat2On)
    {
        const V s1 = haveSineOfX ? sineOfX : thresholdSine (x, k);
        const V s2 = thresholdSine (c, k);
        y = add (y, mul (sub (add (s2, mul (k.D, sub (s1, s2))), y), k.P2));
        y = refoldOf (y, k);
    }

    return y;
}

inline V pathBOf (V x, V pf, V nf, V whole, const Constants& k) noexcept
{
    const V c = clampOf (x, k);
    V sineOfX;
    bool haveSineOfX;
    V y = clipRuleOf (x, c, k, sineOfX, haveSineOfX);

    const V zero = zeroVector();
    const V one = splat (1.0f);
    const V u = mul (splat (2.0f), sub (mul (absOf (x), k.invT), splat (0.75f)));
    const V fade = select (less (u, zero), zero, select (greater (u, one), one, mul (sub (splat (3.0f), mul (splat (2.0f), u)), mul (u, u))));
    const V selected = select (greaterEqual (x, zero), pf, nf);
    y = sub (y, mul (mul (sub (selected, whole), k.D), fade));

    if (k.phat2On)
        y = add (y, mul (sub (sub (thresholdSine (c, k), mul (k.D, add (pf, nf))), y), k.P2));

    return refoldOf (y, k);
}

// Loads a vector of samples from index i on; a short last group (valid <
// width) is zero-padded so it takes the same arithmetic.
inline V loadGroup (const float* data, int i, int valid) noexcept
{
    if (valid == width)
        return loadUnaligned (data + i);

    alignas (32) float padded[width] = {};
    std::memcpy (padded, data + i, (size_t) valid * sizeof (float));
    return loadAligned (padded);
}

inline void storeGroup (float* data, int i, int valid, V values) noexcept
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

// The curves of the saturation stage for a vector of clipped samples y with
// their OpAmp low-pass l and follower f: returns partial = wO O + (wJ J + wL y);
// the Transformer's limited sine goes to sine.
struct Curves
{
    const Constants& k;
    const SaturationWeights& w;
    V wL, wJ, wO, jfetEven, transformerAsymmetry, retro, notRetro, minusOne, one;

    Curves (const ClipSegment& segment, const Constants& constants) noexcept
        : k (constants), w (segment.tick.weights)
    {
        const auto& tick = segment.tick;
        wL = splat (w.linear);
        wJ = splat (w.jfet);
        wO = splat (w.opamp);
        jfetEven = splat (0.35f * tick.jfetPolarity);
        transformerAsymmetry = splat (0.1f * tick.transformerPolarity);
        retro = splat (tick.opampRetro);
        notRetro = splat (1.0f - tick.opampRetro);
        minusOne = splat (-1.0f);
        one = splat (1.0f);
    }

    // The OpAmp's soft limiter.
    VORLA_KERNEL_INLINE V shape (V v) const noexcept
    {
        const V u = mul (v, k.invT);
        const V u2 = mul (u, u);
        const V inner = mul (mul (k.T, u), add (splat (0.6366197f), mul (u2, add (splat (0.08f), mul (splat (0.28338033f), u2)))));
        return select (less (u, minusOne), k.negT, select (greater (u, one), k.T, inner));
    }

    VORLA_KERNEL_INLINE V operator() (V y, V l, V f, V& sine) const noexcept
    {
        V j = zeroVector(), o = zeroVector();

        if (w.jfetOn)
            j = mul (splat (1.486f), add (mul (splat (0.65f), y), mul (mul (mul (jfetEven, y), y), k.invT)));

        if (w.opampOn)
        {
            V h = sub (y, l);
            h = select (greater (absOf (h), k.T), foldOf (h, k), h);
            o = mul (splat (1.337f), add (mul (add (shape (h), l), notRetro), mul (shape (y), retro)));
        }

        if (w.transformerOn)
        {
            const V sn = fastSineOf (mul (sub (y, mul (splat (0.4f), f)), k.w));
            sine = clampOf (mul (mul (k.T, sn), sub (one, mul (transformerAsymmetry, sn))), k);
        }

        return add (mul (wO, o), add (mul (wJ, j), mul (wL, y)));
    }
};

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
void clipAndSaturate (float* const* channels, int numChannels, int start, int count,
                      const ClipSegment& segment, SaturationStates& states, const ClipFn& clip) noexcept
{
    constexpr int chunkSamples = 256;

    const auto& c = states.coefficients;
    const auto& tick = segment.tick;
    const auto& w = tick.weights;
    const Constants k (segment);

    const float cTransformer = c.transformerLowPass;
    const float transformerDecay = 1.0f - cTransformer;
    const bool decayTransformer = w.bypassAll || ! w.transformerOn;
    const bool stereo = numChannels > 1;

    const V wXTimesZero = splat (w.transformer * 0.0f);
    const V zero = zeroVector();
    const float wX = w.transformer, T = tick.threshold.T;

    const Curves curves (segment, k);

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
            memories = _mm_add_ps (memories, _mm_mul_ps (_mm_sub_ps (y, memories), memoryCoefficients));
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
            const V partial0 = curves (loadAligned (clipped[0] + i), l0, f0, sine0);
            const V partial1 = stereo ? curves (loadAligned (clipped[1] + i), l1, f1, sine1) : zero;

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
                s0 = s0 + (sines[0][i] - s0) * cTransformer;
                s1 = s1 + (sines[1][i] - s1) * cTransformer;
                out0[i] = wX * (0.737f * clampToThreshold (s0, T)) + partials[0][i];
                out1[i] = wX * (0.737f * clampToThreshold (s1, T)) + partials[1][i];
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                s0 = s0 + (sines[0][i] - s0) * cTransformer;
                out0[i] = wX * (0.737f * clampToThreshold (s0, T)) + partials[0][i];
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
    const Constants& k;
    float* const* channels;

    VORLA_KERNEL_INLINE V operator() (int ch, int i, int valid) const noexcept
    {
        return pathAOf (loadGroup (channels[ch], i, valid), k);
    }
};

void runClipPathAVector (float* const* channels, int numChannels, int start, int count,
                         const ClipSegment& segment, SaturationStates& states) noexcept
{
    const Constants k (segment);
    clipAndSaturate (channels, numChannels, start, count, segment, states, PathA { k, channels });
}

void runDeltaPassVector (const float* const* channels, int numChannels, int start, int count,
                   const ThresholdValues& threshold, float phat,
                   float* const* positive, float* const* negative, float* const* whole) noexcept
{
    ClipSegment segment;
    segment.tick.threshold = threshold;
    segment.phat = phat;
    const Constants k (segment);
    const V zero = zeroVector();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = start, end = start + count; i < end; i += width)
        {
            const int valid = std::min (width, end - i);
            const V x = loadGroup (channels[ch], i, valid);
            const V over = orOf (greater (x, k.T), less (x, k.negT));

            if (! any (over))
            {
                storeGroup (positive[ch], i, valid, zero);
                storeGroup (negative[ch], i, valid, zero);
                storeGroup (whole[ch], i, valid, zero);
                continue;
            }

            V a = foldOf (x, k);

            if (k.phatOn)
                a = add (a, mul (sub (thresholdSine (x, k), a), k.P));

            const V d = sub (select (greater (x, zero), k.T, k.negT), a);
            storeGroup (positive[ch], i, valid, andOf (over, select (greater (d, zero), d, zero)));
            storeGroup (negative[ch], i, valid, andOf (over, select (less (d, zero), d, zero)));
            storeGroup (whole[ch], i, valid, andOf (over, d));
        }
    }
}

// The clipper outputs of path B for a vector of samples.
struct PathB
{
    const Constants& k;
    float* const* channels;
    const float* const* filteredPositive;
    const float* const* filteredNegative;
    const float* const* whole;

    VORLA_KERNEL_INLINE V operator() (int ch, int i, int valid) const noexcept
    {
        return pathBOf (loadGroup (channels[ch], i, valid), loadGroup (filteredPositive[ch], i, valid),
                        loadGroup (filteredNegative[ch], i, valid), loadGroup (whole[ch], i, valid), k);
    }
};

void runClipPathBVector (float* const* channels, int numChannels, int start, int count,
                         const ClipSegment& segment, const float* const* filteredPositive,
                         const float* const* filteredNegative, const float* const* whole,
                         SaturationStates& states) noexcept
{
    const Constants k (segment);
    clipAndSaturate (channels, numChannels, start, count, segment, states,
                     PathB { k, channels, filteredPositive, filteredNegative, whole });
}
