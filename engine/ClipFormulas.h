// The clipper's per-sample formulas, written once for every lane type of
// engine/LaneOps.h. engine/EngineMath.h includes this file for the float
// lane (the sample-by-sample path and its public functions) and
// engine/ClipperKernel.cpp for the SSE2 and AVX2 vectors, each time inside
// the namespace of the lane type's operations and with VORLA_LANE_TARGET
// defined as the target attribute its functions need (empty but for AVX2);
// it is not a header of its own (no include guard). ThresholdValues must be
// declared before it.
//
// Everything is single precision and evaluated in the order written: the
// signal chain's results are defined bit for bit by these expressions, so keep
// the operation order when touching them. A per-sample branch is a select
// (the float lane computes both sides and picks one; the result is the same);
// the settings of a run (D, P, P2) stay branches.

#define VORLA_LANE_FUNCTION VORLA_LANE_TARGET VORLA_LANE_INLINE

// Mathematical floor. Values of magnitude 2^23 or more (and NaN and
// infinities) are already whole and come back unchanged.
VORLA_LANE_FUNCTION V floorOf (V x) noexcept
{
    V truncated = truncateOf (x);
    truncated = sub (truncated, keepWhere (greater (truncated, x), splat (1.0f)));
    return select (less (absOf (x), splat (8388608.0f)), truncated, x);
}

// A cheap sine: range reduction to [-pi, pi], a parabola, and one refinement.
VORLA_LANE_FUNCTION V fastSineOf (V x) noexcept
{
    const V reduced = sub (x, mul (splat (6.2831855f), floorOf (add (mul (splat (0.15915494f), x), splat (0.5f)))));
    const V y = add (mul (splat (1.2732395f), reduced), mul (mul (splat (-0.4052847f), reduced), absOf (reduced)));
    return add (mul (splat (0.225f), sub (mul (y, absOf (y)), y)), y);
}

// The threshold-derived values of one tick in every lane.
struct ThresholdLanes
{
    V T, negT, twoT, invT, w, fourT, invFourT;
};

VORLA_LANE_FUNCTION ThresholdLanes thresholdLanes (const ThresholdValues& t) noexcept
{
    return { splat (t.T), splat (-t.T), splat (2.0f * t.T), splat (t.invT), splat (t.w), splat (t.fourT), splat (t.invFourT) };
}

// Identity on [-T, T], a triangle wave of period 4T beyond. fourT and
// invFourT are 4T and 1 / (4T) (both 0 for T = 0), twoT is 2T.
VORLA_LANE_FUNCTION V triangleFoldOf (V v, V T, V twoT, V fourT, V invFourT) noexcept
{
    const V shifted = add (v, T);
    return sub (T, absOf (sub (sub (shifted, mul (fourT, floorOf (mul (shifted, invFourT)))), twoT)));
}

VORLA_LANE_FUNCTION V foldOf (V v, const ThresholdLanes& t) noexcept
{
    return triangleFoldOf (v, t.T, t.twoT, t.fourT, t.invFourT);
}

// x limited to [low, high]; NaN comes back unchanged.
VORLA_LANE_FUNCTION V clampOf (V x, V low, V high) noexcept
{
    return select (less (x, low), low, select (less (high, x), high, x));
}

// T * fastSine (x * w)
VORLA_LANE_FUNCTION V thresholdSineOf (V x, const ThresholdLanes& t) noexcept
{
    return mul (t.T, fastSineOf (mul (x, t.w)));
}

// Everything the clipper's formulas take from a run's settings: the
// threshold, the delta level D, the "Phat" amount P and the "Phat 2" amount P2.
struct ClipLanes
{
    ThresholdLanes t;
    V halfT, oneAndHalfT;
    V D, P, P2;
    V deltaCurve; // (D - 1) * 0.5 * (1 / T)
    bool noDelta, deltaAboveOne, phatOn, phat2On;
};

VORLA_LANE_FUNCTION ClipLanes clipLanes (const ThresholdValues& t, float D, float P, float P2) noexcept
{
    return { thresholdLanes (t),
             splat (0.5f * t.T), splat (1.5f * t.T),
             splat (D), splat (P), splat (P2),
             splat ((D - 1.0f) * 0.5f * t.invT),
             ! (D > 1.0e-6f), D > 1.0f, P > 1.0e-6f, P2 > 1.0e-6f };
}

// The clip rule: clip at T (c is x limited to [-T, T]) and mix the folded
// overshoot back in at level D, with the "Phat" amount P shaping it into a
// sine-like fold. sineOfX receives T * fastSine (x * w) when the rule computed
// it (haveSineOfX).
VORLA_LANE_FUNCTION V clipRuleOf (V x, V c, const ClipLanes& k, V& sineOfX, bool& haveSineOfX) noexcept
{
    haveSineOfX = false;

    if (k.noDelta)
        return c;

    if (k.deltaAboveOne)
    {
        V y = add (c, mul (sub (x, c), k.D));
        y = select (greater (absOf (y), k.t.T), foldOf (y, k.t), y);

        if (k.phatOn)
        {
            const V a = absOf (x);
            const V offset = sub (a, k.halfT);
            const V quadratic = add (a, mul (k.deltaCurve, mul (offset, offset)));
            const V linear = add (mul (sub (a, k.t.T), k.D), k.t.T);
            V mag = select (lessEqual (a, k.halfT), a, select (greaterEqual (a, k.oneAndHalfT), linear, quadratic));
            mag = select (less (x, zeroVector()), negate (mag), mag);
            y = add (y, mul (sub (thresholdSineOf (mag, k.t), y), k.P));
        }

        return y;
    }

    V a = select (greater (absOf (x), k.t.T), foldOf (x, k.t), x);

    if (k.phatOn)
    {
        sineOfX = thresholdSineOf (x, k.t);
        haveSineOfX = true;
        a = add (a, mul (sub (sineOfX, a), k.P));
    }

    return add (c, mul (sub (a, c), k.D));
}

// The fold that closes both clipper paths: fold what still exceeds T, sine
// shaped by P (the sine taken of y before folding).
VORLA_LANE_FUNCTION V refoldOf (V y, const ClipLanes& k) noexcept
{
    const auto over = greater (absOf (y), k.t.T);

    if (! any (over))
        return y;

    V f = foldOf (y, k.t);

    if (k.phatOn)
        f = add (f, mul (sub (thresholdSineOf (y, k.t), f), k.P));

    return select (over, f, y);
}

// Path A (no delta EQ): the clip rule, the "Phat 2" blend and the closing fold.
VORLA_LANE_FUNCTION V clipPathAOf (V x, const ClipLanes& k) noexcept
{
    const V c = clampOf (x, k.t.negT, k.t.T);
    V sineOfX;
    bool haveSineOfX;
    V y = clipRuleOf (x, c, k, sineOfX, haveSineOfX);

    if (k.phat2On)
    {
        const V s1 = haveSineOfX ? sineOfX : thresholdSineOf (x, k.t);
        const V s2 = thresholdSineOf (c, k.t);
        y = add (y, mul (sub (add (s2, mul (k.D, sub (s1, s2))), y), k.P2));
        y = refoldOf (y, k);
    }

    return y;
}

// The delta for the delta EQ: the distance between the clip level and the
// folded signal (whole), split into its positive and negative parts; 0 where
// the signal is within [-T, T]. Takes P, not D or P2.
struct DeltaLanes
{
    V positive, negative, whole;
};

VORLA_LANE_FUNCTION DeltaLanes deltaOf (V x, const ClipLanes& k) noexcept
{
    const V zero = zeroVector();
    const auto over = orMasks (greater (x, k.t.T), less (x, k.t.negT));

    if (! any (over))
        return { zero, zero, zero };

    V a = foldOf (x, k.t);

    if (k.phatOn)
        a = add (a, mul (sub (thresholdSineOf (x, k.t), a), k.P));

    const V d = sub (select (greater (x, zero), k.t.T, k.t.negT), a);
    return { keepWhere (over, select (greater (d, zero), d, zero)),
             keepWhere (over, select (less (d, zero), d, zero)),
             keepWhere (over, d) };
}

// Path B (delta EQ active): the clip rule with the difference between the
// filtered and the unfiltered delta faded in from 0.75 T to 1.25 T, the
// "Phat 2" blend and the closing fold. pf / nf are the delta EQ outputs of the
// positive and negative delta, whole the unfiltered delta of the same sample.
VORLA_LANE_FUNCTION V clipPathBOf (V x, V pf, V nf, V whole, const ClipLanes& k) noexcept
{
    const V c = clampOf (x, k.t.negT, k.t.T);
    V sineOfX;
    bool haveSineOfX;
    V y = clipRuleOf (x, c, k, sineOfX, haveSineOfX);

    const V zero = zeroVector();
    const V one = splat (1.0f);
    const V u = mul (splat (2.0f), sub (mul (absOf (x), k.t.invT), splat (0.75f)));
    const V fade = select (less (u, zero), zero, select (greater (u, one), one, mul (sub (splat (3.0f), mul (splat (2.0f), u)), mul (u, u))));
    const V selected = select (greaterEqual (x, zero), pf, nf);
    y = sub (y, mul (mul (sub (selected, whole), k.D), fade));

    if (k.phat2On)
        y = add (y, mul (sub (sub (thresholdSineOf (c, k.t), mul (k.D, add (pf, nf))), y), k.P2));

    return refoldOf (y, k);
}

// One step of a one-pole filter: s + (x - s) c.
VORLA_LANE_FUNCTION V onePoleOf (V s, V x, V c) noexcept
{
    return add (s, mul (sub (x, s), c));
}

#undef VORLA_LANE_FUNCTION
