// The saturation stage's curves, written once for every lane type of
// engine/LaneOps.h, in the way of engine/ClipFormulas.h (which must be
// included before it, in the same namespace): engine/SaturationStage.h
// includes it for the float lane, engine/ClipperKernel.cpp for the SSE2 and
// AVX2 vectors. SaturationTick must be declared before it. No include guard.

#define VORLA_LANE_FUNCTION VORLA_LANE_TARGET VORLA_LANE_INLINE

// JFET: an even-order curve around the clipped signal; jfetEven is 0.35 times
// the polarity (-1 mirrors the even part).
VORLA_LANE_FUNCTION V jfetOf (V y, V jfetEven, V invT) noexcept
{
    return mul (splat (1.486f), add (mul (splat (0.65f), y), mul (mul (mul (jfetEven, y), y), invT)));
}

// The OpAmp's soft limiter on v / T.
VORLA_LANE_FUNCTION V opampShapeOf (V v, V T, V negT, V invT) noexcept
{
    const V u = mul (v, invT);
    const V u2 = mul (u, u);
    const V inner = mul (mul (T, u), add (splat (0.6366197f), mul (u2, add (splat (0.08f), mul (splat (0.28338033f), u2)))));
    return select (less (u, splat (-1.0f)), negT, select (greater (u, splat (1.0f)), T, inner));
}

// OpAmp: the limiter on the part above the 80 Hz low-pass l ("On") or on the
// whole signal ("Retro", retro = 1), blended by retro; notRetro is 1 - retro.
VORLA_LANE_FUNCTION V opampOf (V y, V l, V retro, V notRetro, const ThresholdLanes& t) noexcept
{
    V h = sub (y, l);
    h = select (greater (absOf (h), t.T), foldOf (h, t), h);
    return mul (splat (1.337f), add (mul (add (opampShapeOf (h, t.T, t.negT, t.invT), l), notRetro),
                                     mul (opampShapeOf (y, t.T, t.negT, t.invT), retro)));
}

// Transformer: an asymmetric sine of the signal minus part of its follower f,
// limited to [-T, T] (before its 15 kHz low-pass); asymmetry is 0.1 times the
// polarity (-1 mirrors it).
VORLA_LANE_FUNCTION V transformerSineOf (V y, V f, V asymmetry, const ThresholdLanes& t) noexcept
{
    const V sn = fastSineOf (mul (sub (y, mul (splat (0.4f), f)), t.w));
    return clampOf (mul (mul (t.T, sn), sub (splat (1.0f), mul (asymmetry, sn))), t.negT, t.T);
}

// Everything the curves take from a tick: its threshold, blend and polarities.
struct CurveLanes
{
    ThresholdLanes t;
    V wL, wJ, wO, jfetEven, transformerAsymmetry, retro, notRetro;
    bool jfetOn, opampOn, transformerOn;
};

VORLA_LANE_FUNCTION CurveLanes curveLanes (const SaturationTick& tick) noexcept
{
    const auto& w = tick.weights;
    return { thresholdLanes (tick.threshold),
             splat (w.linear), splat (w.jfet), splat (w.opamp),
             splat (0.35f * tick.jfetPolarity), splat (0.1f * tick.transformerPolarity),
             splat (tick.opampRetro), splat (1.0f - tick.opampRetro),
             w.jfetOn, w.opampOn, w.transformerOn };
}

// The curves of a clipped signal y with its OpAmp low-pass l and follower f:
// returns wO O + (wJ J + wL y), a curve that is off counting 0; the
// Transformer's limited sine goes to `sine` when it is on.
VORLA_LANE_FUNCTION V curvesOf (V y, V l, V f, const CurveLanes& c, V& sine) noexcept
{
    V j = zeroVector(), o = zeroVector();

    if (c.jfetOn)
        j = jfetOf (y, c.jfetEven, c.t.invT);

    if (c.opampOn)
        o = opampOf (y, l, c.retro, c.notRetro, c.t);

    if (c.transformerOn)
        sine = transformerSineOf (y, f, c.transformerAsymmetry, c.t);

    return add (mul (c.wO, o), add (mul (c.wJ, j), mul (c.wL, y)));
}

#undef VORLA_LANE_FUNCTION
