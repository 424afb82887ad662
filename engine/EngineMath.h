#pragma once

#include "engine/LaneOps.h"

#include <cmath>

// The engine's per-sample arithmetic as small pure functions on single
// samples. The formulas themselves are written once for every lane type in
// engine/ClipFormulas.h (shared with the packed kernels); these are their
// float versions. Everything is single precision and evaluated in the order
// written: the signal chain's results are defined bit for bit by these
// expressions.

namespace vorla
{
// Threshold-derived values of one tick.
struct ThresholdValues
{
    float T = 0.0f;
    float invT = 0.0f;     // 1 / T, 0 when T is not above 0
    float w = 0.0f;        // (1 / T) * pi / 2
    float fourT = 0.0f;    // 4 T
    float invFourT = 0.0f; // 1 / (4 T), 0 when 4 T is not above 0
};

inline ThresholdValues makeThresholdValues (float T) noexcept
{
    ThresholdValues v;
    v.T = T;
    v.invT = T > 0.0f ? 1.0f / T : 0.0f;
    v.w = v.invT * 1.5707964f;
    v.fourT = 4.0f * T;
    v.invFourT = v.fourT > 0.0f ? 1.0f / v.fourT : 0.0f;
    return v;
}

namespace lanes::scalar
{
#define VORLA_LANE_TARGET
#include "engine/ClipFormulas.h"
#undef VORLA_LANE_TARGET
} // namespace lanes::scalar

// Mathematical floor of a float. Values of magnitude 2^23 or more (and NaN and
// infinities) are already whole and come back unchanged.
inline float floorFloat (float x) noexcept
{
    return lanes::scalar::floorOf (x);
}

// Identity on [-T, T], a triangle wave of period 4T beyond. fourT and invFourT
// are the tick's 4T and 1 / (4T) (both 0 for T = 0).
inline float triangleFold (float v, float T, float fourT, float invFourT) noexcept
{
    return lanes::scalar::triangleFoldOf (v, T, 2.0f * T, fourT, invFourT);
}

// A cheap sine: range reduction to [-pi, pi], a parabola, and one refinement.
inline float fastSine (float x) noexcept
{
    return lanes::scalar::fastSineOf (x);
}

inline float foldAt (float v, const ThresholdValues& t) noexcept
{
    return triangleFold (v, t.T, t.fourT, t.invFourT);
}

inline float clampToThreshold (float x, float T) noexcept
{
    return lanes::scalar::clampOf (x, -T, T);
}

// The clip rule: clip at T and mix the folded overshoot back in at level D,
// with the "Phat" amount P shaping it into a sine-like fold.
inline float clipRule (float x, float D, float P, const ThresholdValues& t) noexcept
{
    const auto k = lanes::scalar::clipLanes (t, D, P, 0.0f);
    float sineOfX;
    bool haveSineOfX;
    return lanes::scalar::clipRuleOf (x, clampToThreshold (x, t.T), k, sineOfX, haveSineOfX);
}

// The fold that closes both clipper paths: fold what still exceeds T, sine
// shaped by P (the sine taken of y before folding).
inline float refold (float y, float P, const ThresholdValues& t) noexcept
{
    return lanes::scalar::refoldOf (y, lanes::scalar::clipLanes (t, 1.0f, P, 0.0f));
}

// Path A (no delta EQ): the clip rule, the "Phat 2" blend and the closing fold.
inline float clipPathA (float x, float D, float P, float P2, const ThresholdValues& t) noexcept
{
    return lanes::scalar::clipPathAOf (x, lanes::scalar::clipLanes (t, D, P, P2));
}

// The delta of one sample for the delta EQ: the distance between the clip
// level and the folded signal, split into its positive and negative parts.
struct DeltaSample
{
    float positive = 0.0f;
    float negative = 0.0f;
    float whole = 0.0f;
};

inline DeltaSample deltaOf (float x, float P, const ThresholdValues& t) noexcept
{
    const auto d = lanes::scalar::deltaOf (x, lanes::scalar::clipLanes (t, 1.0f, P, 0.0f));
    return { d.positive, d.negative, d.whole };
}

// Path B (delta EQ active): the clip rule with the difference between the
// filtered and the unfiltered delta faded in from 0.75 T to 1.25 T.
// filteredPositive / filteredNegative are the delta EQ outputs, whole the
// unfiltered delta of the same sample.
inline float clipPathB (float x, float D, float P, float P2, const ThresholdValues& t,
                        float filteredPositive, float filteredNegative, float whole) noexcept
{
    return lanes::scalar::clipPathBOf (x, filteredPositive, filteredNegative, whole,
                                       lanes::scalar::clipLanes (t, D, P, P2));
}
} // namespace vorla
