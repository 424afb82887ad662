/*
 * Computes the saturation stage's corner blend and its one-pole coefficients, and repairs its
 * filter memories after an overflow. saturationWeights turns a pad position and four on values
 * into normalised corner weights, which the per-sample step in SaturationStage.h reads from the
 * tick. saturationCoefficientsFor maps the oversampled rate to the three coefficients that
 * SaturationStates keeps. clearNonFinite zeroes any memory left non-finite.
 */
#include "engine/SaturationStage.h"

#include <algorithm>
#include <cmath>

namespace vorla
{
SaturationWeights saturationWeights (float x, float y, float eL, float eJ, float eO, float eX, bool bypassed) noexcept
{
    SaturationWeights result;

    // A bypassed stage keeps the default blend, whose bypassAll is true, so saturateSample returns
    // its input unchanged.
    if (bypassed)
        return result;

    // Bilinear corner weights, then what each corner keeps and what it hands on.
    const float bL = y * (1.0f - x);
    const float bJ = x * y;
    const float bO = (1.0f - x) * (1.0f - y);
    const float bX = x * (1.0f - y);

    // k is the share a corner keeps given its on value, and m is the share it hands on; a corner
    // ramping at 0.5 keeps half.
    const float kL = eL * bL, kJ = eJ * bJ, kO = eO * bO, kX = eX * bX;
    const float mL = bL - kL, mJ = bJ - kJ, mO = bO - kO, mX = bX - kX;

    float aL = 0.0f, aJ = 0.0f, aO = 0.0f, aX = 0.0f;

    // A muted corner goes to its two pad neighbours in proportion to their "on"
    // values, and to the opposite corner only as far as both neighbours are muted.
    const auto redistribute = [] (float muted, float eFirst, float eSecond, float eOpposite,
                                  float& toFirst, float& toSecond, float& toOpposite)
    {
        // The opposite corner receives only as far as both neighbours are muted. With JFET muted
        // and all else on at x = y = 0.5, Linear and Transformer end at 0.375 each and OpAmp at
        // 0.25.
        const float opposite = (1.0f - eFirst) * (1.0f - eSecond) * eOpposite;
        const float denominator = eFirst + eSecond + opposite;

        // The negated tests also reject NaN; with no receiver, the muted share is dropped and the
        // normalisation below rescales the rest.
        if (! (muted > 0.0f) || ! (denominator > 1.0e-8f))
            return;

        const float q = muted / denominator;
        toFirst += eFirst * q;
        toSecond += eSecond * q;
        toOpposite += opposite * q;
    };

    redistribute (mL, eJ, eO, eX, aJ, aO, aX);
    redistribute (mJ, eL, eX, eO, aL, aX, aO);
    redistribute (mO, eL, eX, eJ, aL, aX, aJ);
    redistribute (mX, eJ, eO, eL, aJ, aO, aL);

    const float wL = kL + aL, wJ = kJ + aJ, wO = kO + aO, wX = kX + aX;
    const float sum = wL + wJ + wO + wX;

    // All corners muted, or a NaN sum, leaves the default pass-through blend.
    if (! (sum > 1.0e-8f))
        return result;

    const float scale = 1.0f / sum;
    result.linear = wL * scale;
    result.jfet = wJ * scale;
    result.opamp = wO * scale;
    result.transformer = wX * scale;
    // A weight at or below 1e-4 marks its curve off, so the per-sample step skips that curve and
    // its sliver adds nothing.
    result.jfetOn = result.jfet > 1.0e-4f;
    result.opampOn = result.opamp > 1.0e-4f;
    result.transformerOn = result.transformer > 1.0e-4f;
    result.bypassAll = false;
    return result;
}

SaturationCoefficients saturationCoefficientsFor (double rate) noexcept
{
    constexpr double oneMinusExpMinusOne = 0.63212055;
    double c1, c2;

    // Rates at or below 1000, and NaN, take fixed values. 0.18126925 is what the follower formula
    // gives at 1000: 5 samples, 1 − e^−0.2.
    if (rate > 1000.0)
    {
        // The 5 ms time constant in samples: 240 at 48 kHz, giving c1 ≈ 0.00416.
        const double followerSamples = 0.005 * rate;
        c1 = followerSamples > 1.0 ? 1.0 - std::exp (-1.0 / followerSamples) : oneMinusExpMinusOne;

        // A time constant shorter than one sample counts as one sample.
        const double lowPassSamples = rate * 1.0610329539459689e-05;
        c2 = lowPassSamples > 1.0 ? 1.0 - std::exp (-1.0 / lowPassSamples) : oneMinusExpMinusOne;
    }
    else
    {
        c1 = 0.18126925;
        c2 = oneMinusExpMinusOne;
        // Keeps c3's division away from zero, negative or NaN rates.
        rate = 1000.0;
    }

    const double c3 = 1.0 - std::exp (-502.6548245743669 / rate);

    const auto toUnit = [] (double v) { return (float) std::clamp (v, 0.0, 1.0); };

    SaturationCoefficients result;
    result.follower = toUnit (c1);
    result.transformerLowPass = toUnit (c2);
    result.opampLowPass = toUnit (c3);
    return result;
}

void SaturationStates::clearNonFinite() noexcept
{
    // Repairs the three memories of both channels and leaves the coefficients as they are.
    for (auto& channel : channels)
        for (float* value : { &channel.follower, &channel.transformerLowPass, &channel.opampLowPass })
            if (! std::isfinite (*value))
                *value = 0.0f;
}
} // namespace vorla
