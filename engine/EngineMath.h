#pragma once

#include <cmath>

// The engine's per-sample arithmetic as small pure functions. Everything is
// single precision and evaluated in the order written: the signal chain's
// results are defined bit for bit by these expressions, so keep the operation
// order when touching them.

namespace vorla
{
// Mathematical floor of a float. Values of magnitude 2^23 or more (and NaN and
// infinities) are already whole and come back unchanged.
inline float floorFloat (float x) noexcept
{
    if (! (std::abs (x) < 8388608.0f))
        return x;

    const float truncated = (float) (int) x;
    return truncated > x ? truncated - 1.0f : truncated;
}

// Identity on [-T, T], a triangle wave of period 4T beyond. fourT and invFourT
// are the tick's 4T and 1 / (4T) (both 0 for T = 0).
inline float triangleFold (float v, float T, float fourT, float invFourT) noexcept
{
    const float shifted = v + T;
    return T - std::abs (shifted - fourT * floorFloat (shifted * invFourT) - 2.0f * T);
}

// A cheap sine: range reduction to [-pi, pi], a parabola, and one refinement.
inline float fastSine (float x) noexcept
{
    const float reduced = x - 6.2831855f * floorFloat (0.15915494f * x + 0.5f);
    const float y = 1.2732395f * reduced + (-0.4052847f * reduced) * std::abs (reduced);
    return 0.225f * (y * std::abs (y) - y) + y;
}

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

inline float foldAt (float v, const ThresholdValues& t) noexcept
{
    return triangleFold (v, t.T, t.fourT, t.invFourT);
}

inline float clampToThreshold (float x, float T) noexcept
{
    return x < -T ? -T : (T < x ? T : x);
}

// The clip rule: clip at T and mix the folded overshoot back in at level D,
// with the "Phat" amount P shaping it into a sine-like fold.
inline float clipRule (float x, float D, float P, const ThresholdValues& t) noexcept
{
    const float T = t.T;
    const float c = clampToThreshold (x, T);

    if (! (D > 1.0e-6f))
        return c;

    if (D > 1.0f)
    {
        float y = c + (x - c) * D;

        if (std::abs (y) > T)
            y = foldAt (y, t);

        if (P > 1.0e-6f)
        {
            const float a = std::abs (x);
            float mag;

            if (a <= 0.5f * T)
                mag = a;
            else if (a >= 1.5f * T)
                mag = (a - T) * D + T;
            else
            {
                const float offset = a - 0.5f * T;
                mag = a + (D - 1.0f) * 0.5f * t.invT * (offset * offset);
            }

            if (x < 0.0f)
                mag = -mag;

            y = y + (T * fastSine (mag * t.w) - y) * P;
        }

        return y;
    }

    float a = std::abs (x) > T ? foldAt (x, t) : x;

    if (P > 1.0e-6f)
        a = a + (T * fastSine (x * t.w) - a) * P;

    return c + (a - c) * D;
}

// The fold that closes both clipper paths: fold what still exceeds T, sine
// shaped by P (the sine taken of y before folding).
inline float refold (float y, float P, const ThresholdValues& t) noexcept
{
    if (! (std::abs (y) > t.T))
        return y;

    const float f = foldAt (y, t);

    if (! (P > 1.0e-6f))
        return f;

    return f + (t.T * fastSine (y * t.w) - f) * P;
}

// Path A (no delta EQ): the clip rule, the "Phat 2" blend and the closing fold.
inline float clipPathA (float x, float D, float P, float P2, const ThresholdValues& t) noexcept
{
    float y = clipRule (x, D, P, t);

    if (P2 > 1.0e-6f)
    {
        const float c = clampToThreshold (x, t.T);
        const float s1 = t.T * fastSine (x * t.w);
        const float s2 = t.T * fastSine (c * t.w);
        y = y + (s2 + D * (s1 - s2) - y) * P2;
        y = refold (y, P, t);
    }

    return y;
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
    DeltaSample d;

    if (x > t.T || x < -t.T)
    {
        float a = foldAt (x, t);

        if (P > 1.0e-6f)
            a = a + (t.T * fastSine (x * t.w) - a) * P;

        d.whole = (x > 0.0f ? t.T : -t.T) - a;
        d.positive = d.whole > 0.0f ? d.whole : 0.0f;
        d.negative = d.whole < 0.0f ? d.whole : 0.0f;
    }

    return d;
}

// Path B (delta EQ active): the clip rule with the difference between the
// filtered and the unfiltered delta faded in from 0.75 T to 1.25 T.
// filteredPositive / filteredNegative are the delta EQ outputs, whole the
// unfiltered delta of the same sample.
inline float clipPathB (float x, float D, float P, float P2, const ThresholdValues& t,
                        float filteredPositive, float filteredNegative, float whole) noexcept
{
    float y = clipRule (x, D, P, t);

    const float u = 2.0f * (std::abs (x) * t.invT - 0.75f);
    const float s = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : (3.0f - 2.0f * u) * (u * u));
    const float selected = x >= 0.0f ? filteredPositive : filteredNegative;
    y = y - (selected - whole) * D * s;

    if (P2 > 1.0e-6f)
    {
        const float c = clampToThreshold (x, t.T);
        y = y + (t.T * fastSine (c * t.w) - D * (filteredPositive + filteredNegative) - y) * P2;
    }

    return refold (y, P, t);
}
} // namespace vorla
