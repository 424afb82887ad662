#pragma once

#include <JuceHeader.h>

// Small routines of the block loop, free of processor state.

namespace vorla
{
// Indices into the processor's control buffers, in the order the signal chain takes them.
enum ControlIndex
{
    controlThreshold = 0,
    controlInputGain,
    controlOutputGain,
    controlDelta,
    controlSaturationX,
    controlSaturationY,
    controlLinearOn,
    controlJfetOn,
    controlOpampOn,
    controlTransformerOn,
    controlJfetPolarity,
    controlTransformerPolarity,
    controlOpampRetro,
    controlPhat,
    controlPhat2,
    numControls
};

// The value control buffer elements start with when a buffer is sized or grown.
inline constexpr float controlFillValues[numControls] = { 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0 };

using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// Writes count successive values of the smoother (its current value count
// times when it is not ramping).
void fillSmoothedValues (LinearSmoother& smoother, int count, float* values) noexcept;

// Multiplies samples by per-tick gains: with k = 0 sample i by gains[i], with
// k > 0 each run of 2^k samples by one gain (run t by gains[t], a last short
// run by its own gain).
void applyHeldGains (float* samples, int count, int k, const float* gains) noexcept;

// Copies count samples of two sources into two rings of ringSize (a power of
// two, mask = ringSize - 1) from writePos on, wrapping at the end; returns the
// new write position. A block at least as long as the ring leaves its newest
// ringSize samples at positions 0 onward and returns 0. Nothing happens (the
// position comes back unchanged) when a ring or a source is missing, count < 1
// or ringSize < 1.
int writeStereoRing (float* ringA, float* ringB, int writePos, int ringSize, int mask,
                     const float* srcA, const float* srcB, int count) noexcept;

// Analysis FFT size for a rate: 2^clamp(nint(log2(16384 rate / 48000)), 12, 17)
// (16384 for a rate not above 1).
int analysisFftSizeFor (double rate) noexcept;

// Analysis ring size for a base rate: twice the FFT size at 8 times the rate
// (the rate taken as at least 1000 Hz).
int analysisRingSizeFor (double baseRate) noexcept;

// Gain factor of a level in dB: 10^(dB/20) in single precision, 0 at -100 dB and below.
inline float gainFromDecibels (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0f, 0.05f * dB) : 0.0f;
}

// Largest magnitude of the samples; samples that are not numbers are ignored.
float peakMagnitude (const float* samples, int count) noexcept;

// Multiplies the samples by gain and returns the largest magnitude of the
// result (samples that are not numbers ignored).
float scaleAndMeasure (float* samples, int count, float gain) noexcept;

// Multiplies the samples by gain, returns the largest magnitude of the result
// (samples that are not numbers ignored) in peak, then limits them to [-1, 1],
// a sample that is not a number becoming 0. Returns whether any scaled sample
// was not a finite number.
bool scaleMeasureAndClip (float* samples, int count, float gain, float& peak) noexcept;

// Whether any of the count samples is not a finite number.
bool containsNonFinite (const float* samples, int count) noexcept;

// Replaces every sample that is not a finite number with 0.
void zeroNonFinite (float* samples, int count) noexcept;
} // namespace vorla
