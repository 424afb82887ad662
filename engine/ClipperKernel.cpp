#include "engine/ClipperKernel.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

// The vectorised kernels work on four samples at once with SSE2 (the x86-64
// baseline) and compute exactly the expressions of EngineMath.h and
// SaturationStage.h in the same order: packed single-precision operations
// round like their scalar counterparts, and the per-sample branches become
// selects. Only the one-pole memories of the saturation stage run sample by
// sample, both channels in the same loop so their dependency chains overlap.

namespace vorla
{
namespace
{
using V = __m128;

inline V splat (float x) noexcept { return _mm_set1_ps (x); }
inline V add (V a, V b) noexcept { return _mm_add_ps (a, b); }
inline V sub (V a, V b) noexcept { return _mm_sub_ps (a, b); }
inline V mul (V a, V b) noexcept { return _mm_mul_ps (a, b); }
inline V absOf (V x) noexcept { return _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }
inline V negate (V x) noexcept { return _mm_xor_ps (x, _mm_castsi128_ps (_mm_set1_epi32 ((int) 0x80000000u))); }
inline V select (V mask, V a, V b) noexcept { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }
inline V greater (V a, V b) noexcept { return _mm_cmpgt_ps (a, b); }
inline V less (V a, V b) noexcept { return _mm_cmplt_ps (a, b); }
inline bool any (V mask) noexcept { return _mm_movemask_ps (mask) != 0; }

template <int lane>
inline float laneOf (V v) noexcept
{
    return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (lane, lane, lane, lane)));
}

// floorFloat, four at a time.
inline V floorOf (V x) noexcept
{
    V truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
    truncated = sub (truncated, _mm_and_ps (greater (truncated, x), splat (1.0f)));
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
            V mag = select (_mm_cmple_ps (a, k.halfT), a, select (_mm_cmpge_ps (a, k.oneAndHalfT), linear, quadratic));
            mag = select (less (x, _mm_setzero_ps()), negate (mag), mag);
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

    const V zero = _mm_setzero_ps();
    const V one = splat (1.0f);
    const V u = mul (splat (2.0f), sub (mul (absOf (x), k.invT), splat (0.75f)));
    const V fade = select (less (u, zero), zero, select (greater (u, one), one, mul (sub (splat (3.0f), mul (splat (2.0f), u)), mul (u, u))));
    const V selected = select (_mm_cmpge_ps (x, zero), pf, nf);
    y = sub (y, mul (mul (sub (selected, whole), k.D), fade));

    if (k.phat2On)
        y = add (y, mul (sub (sub (thresholdSine (c, k), mul (k.D, add (pf, nf))), y), k.P2));

    return refoldOf (y, k);
}

// Loads four samples from index i on; a short last group (valid < 4) is
// zero-padded so it takes the same arithmetic.
inline V loadGroup (const float* data, int i, int valid) noexcept
{
    if (valid == 4)
        return _mm_loadu_ps (data + i);

    alignas (16) float padded[4] = {};
    std::memcpy (padded, data + i, (size_t) valid * sizeof (float));
    return _mm_load_ps (padded);
}

inline void storeGroup (float* data, int i, int valid, V values) noexcept
{
    if (valid == 4)
    {
        _mm_storeu_ps (data + i, values);
        return;
    }

    alignas (16) float padded[4];
    _mm_store_ps (padded, values);
    std::memcpy (data + i, padded, (size_t) valid * sizeof (float));
}

// The clipper and the saturation stage in one pass over groups of four
// samples of both channels: the clipper output of a group (clip (channel,
// index, valid)), the one-pole memories sample by sample, the curves four at a
// time, the Transformer low-pass sample by sample, the sum. The vector work
// of one group overlaps the memories' dependency chains of its neighbours.
template <typename ClipFn>
void clipAndSaturate (float* const* channels, int numChannels, int start, int count,
                      const ClipSegment& segment, SaturationStates& states, ClipFn&& clip) noexcept
{
    const auto& c = states.coefficients;
    const auto& tick = segment.tick;
    const auto& w = tick.weights;
    const Constants k (segment);

    const float cLow = c.opampLowPass, cFollow = c.follower, cTransformer = c.transformerLowPass;
    const float transformerDecay = 1.0f - cTransformer;
    const bool decayTransformer = w.bypassAll || ! w.transformerOn;
    const bool stereo = numChannels > 1;

    const V wL = splat (w.linear), wJ = splat (w.jfet), wO = splat (w.opamp);
    const V wXTimesZero = splat (w.transformer * 0.0f);
    const V jfetEven = splat (0.35f * tick.jfetPolarity);
    const V transformerAsymmetry = splat (0.1f * tick.transformerPolarity);
    const V retro = splat (tick.opampRetro), notRetro = splat (1.0f - tick.opampRetro);
    const V zero = _mm_setzero_ps(), minusOne = splat (-1.0f), one = splat (1.0f);
    const float wX = w.transformer, T = tick.threshold.T;

    const auto shape = [&k, minusOne, one] (V v)
    {
        const V u = mul (v, k.invT);
        const V u2 = mul (u, u);
        const V inner = mul (mul (k.T, u), add (splat (0.6366197f), mul (u2, add (splat (0.08f), mul (splat (0.28338033f), u2)))));
        return select (less (u, minusOne), k.negT, select (greater (u, one), k.T, inner));
    };

    // partial = wO O + (wJ J + wL y); the Transformer's limited sine goes to sine.
    const auto curves = [&] (V y, V l, V f, V& sine)
    {
        V j = zero, o = zero;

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
    };

    auto& state0 = states.channels[0];
    auto& state1 = states.channels[1];
    float l0 = state0.opampLowPass, f0 = state0.follower, s0 = state0.transformerLowPass;
    float l1 = state1.opampLowPass, f1 = state1.follower, s1 = state1.transformerLowPass;

    // One step of the OpAmp low-pass and the follower (and the Transformer's
    // decay while it is off or bypassed) for each channel.
    const auto track = [&] (float ya, float yb, float& la, float& fa, float& lb, float& fb)
    {
        l0 = l0 + (ya - l0) * cLow;
        f0 = f0 + (ya - f0) * cFollow;
        la = l0;
        fa = f0;

        if (stereo)
        {
            l1 = l1 + (yb - l1) * cLow;
            f1 = f1 + (yb - f1) * cFollow;
            lb = l1;
            fb = f1;
        }

        if (decayTransformer)
        {
            s0 = s0 * transformerDecay;
            s1 = stereo ? s1 * transformerDecay : s1;
        }
    };

    // One step of the Transformer low-pass and the sum, for each channel.
    const auto transform = [&] (float va, float pa, float vb, float pb, float& outA, float& outB)
    {
        s0 = s0 + (va - s0) * cTransformer;
        outA = wX * (0.737f * clampToThreshold (s0, T)) + pa;

        if (stereo)
        {
            s1 = s1 + (vb - s1) * cTransformer;
            outB = wX * (0.737f * clampToThreshold (s1, T)) + pb;
        }
    };

    const int end = start + count;

    for (int i = start; i < end; i += 4)
    {
        const int valid = std::min (4, end - i);
        const V y0 = clip (0, i, valid);
        const V y1 = stereo ? clip (1, i, valid) : zero;

        float la[4] = {}, fa[4] = {}, lb[4] = {}, fb[4] = {};

        if (valid == 4)
        {
            track (laneOf<0> (y0), laneOf<0> (y1), la[0], fa[0], lb[0], fb[0]);
            track (laneOf<1> (y0), laneOf<1> (y1), la[1], fa[1], lb[1], fb[1]);
            track (laneOf<2> (y0), laneOf<2> (y1), la[2], fa[2], lb[2], fb[2]);
            track (laneOf<3> (y0), laneOf<3> (y1), la[3], fa[3], lb[3], fb[3]);
        }
        else
        {
            alignas (16) float ya[4], yb[4];
            _mm_store_ps (ya, y0);
            _mm_store_ps (yb, y1);

            for (int n = 0; n < valid; ++n)
                track (ya[n], yb[n], la[n], fa[n], lb[n], fb[n]);
        }

        if (w.bypassAll)
        {
            storeGroup (channels[0], i, valid, y0);

            if (stereo)
                storeGroup (channels[1], i, valid, y1);

            continue;
        }

        V sine0 = zero, sine1 = zero;
        const V partial0 = curves (y0, _mm_setr_ps (la[0], la[1], la[2], la[3]), _mm_setr_ps (fa[0], fa[1], fa[2], fa[3]), sine0);
        const V partial1 = stereo ? curves (y1, _mm_setr_ps (lb[0], lb[1], lb[2], lb[3]), _mm_setr_ps (fb[0], fb[1], fb[2], fb[3]), sine1)
                                  : zero;

        if (! w.transformerOn)
        {
            storeGroup (channels[0], i, valid, add (wXTimesZero, partial0));

            if (stereo)
                storeGroup (channels[1], i, valid, add (wXTimesZero, partial1));

            continue;
        }

        float outA[4] = {}, outB[4] = {};

        if (valid == 4)
        {
            transform (laneOf<0> (sine0), laneOf<0> (partial0), laneOf<0> (sine1), laneOf<0> (partial1), outA[0], outB[0]);
            transform (laneOf<1> (sine0), laneOf<1> (partial0), laneOf<1> (sine1), laneOf<1> (partial1), outA[1], outB[1]);
            transform (laneOf<2> (sine0), laneOf<2> (partial0), laneOf<2> (sine1), laneOf<2> (partial1), outA[2], outB[2]);
            transform (laneOf<3> (sine0), laneOf<3> (partial0), laneOf<3> (sine1), laneOf<3> (partial1), outA[3], outB[3]);
        }
        else
        {
            alignas (16) float va[4], pa[4], vb[4], pb[4];
            _mm_store_ps (va, sine0);
            _mm_store_ps (pa, partial0);
            _mm_store_ps (vb, sine1);
            _mm_store_ps (pb, partial1);

            for (int n = 0; n < valid; ++n)
                transform (va[n], pa[n], vb[n], pb[n], outA[n], outB[n]);
        }

        storeGroup (channels[0], i, valid, _mm_setr_ps (outA[0], outA[1], outA[2], outA[3]));

        if (stereo)
            storeGroup (channels[1], i, valid, _mm_setr_ps (outB[0], outB[1], outB[2], outB[3]));
    }

    state0.opampLowPass = l0;
    state0.follower = f0;
    state0.transformerLowPass = s0;

    if (stereo)
    {
        state1.opampLowPass = l1;
        state1.follower = f1;
        state1.transformerLowPass = s1;
    }
}
} // namespace

void runClipPathA (float* const* channels, int numChannels, int start, int count,
                   const ClipSegment& segment, SaturationStates& states) noexcept
{
    const Constants k (segment);

    clipAndSaturate (channels, numChannels, start, count, segment, states, [&] (int ch, int i, int valid)
    {
        return pathAOf (loadGroup (channels[ch], i, valid), k);
    });
}

void runDeltaPass (const float* const* channels, int numChannels, int start, int count,
                   const ThresholdValues& threshold, float phat,
                   float* const* positive, float* const* negative, float* const* whole) noexcept
{
    ClipSegment segment;
    segment.tick.threshold = threshold;
    segment.phat = phat;
    const Constants k (segment);
    const V zero = _mm_setzero_ps();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = start, end = start + count; i < end; i += 4)
        {
            const int valid = std::min (4, end - i);
            const V x = loadGroup (channels[ch], i, valid);
            const V over = _mm_or_ps (greater (x, k.T), less (x, k.negT));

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
            storeGroup (positive[ch], i, valid, _mm_and_ps (over, select (greater (d, zero), d, zero)));
            storeGroup (negative[ch], i, valid, _mm_and_ps (over, select (less (d, zero), d, zero)));
            storeGroup (whole[ch], i, valid, _mm_and_ps (over, d));
        }
    }
}

void runClipPathB (float* const* channels, int numChannels, int start, int count,
                   const ClipSegment& segment, const float* const* filteredPositive,
                   const float* const* filteredNegative, const float* const* whole,
                   SaturationStates& states) noexcept
{
    const Constants k (segment);

    clipAndSaturate (channels, numChannels, start, count, segment, states, [&] (int ch, int i, int valid)
    {
        return pathBOf (loadGroup (channels[ch], i, valid), loadGroup (filteredPositive[ch], i, valid),
                        loadGroup (filteredNegative[ch], i, valid), loadGroup (whole[ch], i, valid), k);
    });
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
