#pragma once

#include "engine/EngineMath.h"

#include <array>

// The saturation stage: four characters on the corners of an X/Y pad (Linear
// at X 0 Y 1, JFET at 1 1, OpAmp at 0 0, Transformer at 1 0) blended by
// bilinear weights; a muted corner hands its weight to its neighbours.

namespace vorla
{
// The blend of one tick, normalised so the weights sum to 1.
struct SaturationWeights
{
    float linear = 0.0f;
    float jfet = 0.0f;
    float opamp = 0.0f;
    float transformer = 0.0f;
    bool jfetOn = false;
    bool opampOn = false;
    bool transformerOn = false;
    bool bypassAll = true;
};

// Corner weights from the pad position (x, y in 0..1) and the four "on"
// values (1 on, 0 muted, in between during a ramp). bypassed gives the
// all-zero blend that passes the signal through.
SaturationWeights saturationWeights (float x, float y, float linearOn, float jfetOn, float opampOn,
                                     float transformerOn, bool bypassed) noexcept;

// The three one-pole coefficients at the oversampled rate.
struct SaturationCoefficients
{
    float follower = 0.0f;          // c1: 5 ms follower of the clipped signal
    float transformerLowPass = 0.0f; // c2: 15 kHz low-pass of the Transformer curve
    float opampLowPass = 0.0f;       // c3: 80 Hz low-pass of the clipped signal
};

SaturationCoefficients saturationCoefficientsFor (double oversampledRate) noexcept;

// Filter memories of one channel.
struct SaturationChannelState
{
    float follower = 0.0f;
    float transformerLowPass = 0.0f;
    float opampLowPass = 0.0f;
};

struct SaturationStates
{
    std::array<SaturationChannelState, 2> channels {};
    SaturationCoefficients coefficients;

    void clear() noexcept { channels = {}; }

    // Zeroes any memory that is not a finite number (after an overflow).
    void clearNonFinite() noexcept;
};

// Everything the per-sample step needs from its tick.
struct SaturationTick
{
    SaturationWeights weights;
    float jfetPolarity = 1.0f;        // -1 mirrors the even part of the JFET curve
    float transformerPolarity = 1.0f; // -1 mirrors the Transformer asymmetry
    float opampRetro = 0.0f;          // 1 shapes the whole signal, 0 only above 80 Hz
    ThresholdValues threshold;
};

namespace lanes::scalar
{
#define VORLA_LANE_TARGET
#include "engine/SaturationFormulas.h"
#undef VORLA_LANE_TARGET
} // namespace lanes::scalar

// JFET: an even-order curve around the clipped signal.
inline float jfetCurve (float y, float polarity, float invT) noexcept
{
    return lanes::scalar::jfetOf (y, 0.35f * polarity, invT);
}

// The OpAmp's soft limiter on v / T.
inline float opampShape (float v, float T, float invT) noexcept
{
    return lanes::scalar::opampShapeOf (v, T, -T, invT);
}

// OpAmp: the limiter on the part above the 80 Hz low-pass l ("On") or on the
// whole signal ("Retro", r = 1), blended by r.
inline float opampCurve (float y, float lowPass, float retro, const ThresholdValues& t) noexcept
{
    return lanes::scalar::opampOf (y, lowPass, retro, 1.0f - retro, lanes::scalar::thresholdLanes (t));
}

// The Transformer's output from its low-pass state s.
inline float transformerOutput (float s, float T) noexcept
{
    return 0.737f * clampToThreshold (s, T);
}

// Transformer: an asymmetric sine of the signal minus part of its follower,
// low-passed at 15 kHz. Updates the low-pass state s.
inline float transformerCurve (float y, float follower, float polarity, float c2,
                               float& s, const ThresholdValues& t) noexcept
{
    const float v = lanes::scalar::transformerSineOf (y, follower, 0.1f * polarity, lanes::scalar::thresholdLanes (t));
    s = lanes::scalar::onePoleOf (s, v, c2);
    return transformerOutput (s, t.T);
}

// One sample through the stage; updates the channel's memories.
inline float saturateSample (float y, SaturationChannelState& state, const SaturationCoefficients& c,
                             const SaturationTick& tick) noexcept
{
    using namespace lanes::scalar;

    state.opampLowPass = onePoleOf (state.opampLowPass, y, c.opampLowPass);
    state.follower = onePoleOf (state.follower, y, c.follower);

    const auto& w = tick.weights;

    if (w.bypassAll)
    {
        state.transformerLowPass = state.transformerLowPass * (1.0f - c.transformerLowPass);
        return y;
    }

    float sine = 0.0f;
    const float partial = curvesOf (y, state.opampLowPass, state.follower, curveLanes (tick), sine);
    float x = 0.0f;

    if (w.transformerOn)
    {
        state.transformerLowPass = onePoleOf (state.transformerLowPass, sine, c.transformerLowPass);
        x = transformerOutput (state.transformerLowPass, tick.threshold.T);
    }
    else
    {
        state.transformerLowPass = state.transformerLowPass * (1.0f - c.transformerLowPass);
    }

    return w.transformer * x + partial;
}
} // namespace vorla
