/*
 * Implements the block loop's small stateless helpers. Smoothers are turned into per-sample
 * arrays, and gains are held across oversampled runs. Analysis samples are written into paired
 * power-of-two rings, and the analysis FFT and ring are sized from the rate. One SSE2 scan loop is
 * instantiated three ways to measure peaks, scale, and scale with clipping. Non-finite samples are
 * detected and zeroed.
 */
#include "engine/BlockRoutines.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vorla
{
void fillSmoothedValues (LinearSmoother& smoother, int count, float* values) noexcept
{
    if (values == nullptr || count < 1)
        return;

    // When not ramping, the current value is filled in one pass instead of stepping the smoother
    // per sample.
    if (! smoother.isSmoothing())
    {
        std::fill (values, values + count, smoother.getCurrentValue());
        return;
    }

    for (int i = 0; i < count; ++i)
        values[i] = smoother.getNextValue();
}

void applyHeldGains (float* samples, int count, int k, const float* gains) noexcept
{
    if (samples == nullptr || gains == nullptr || count < 1)
        return;

    if (k <= 0)
    {
        juce::FloatVectorOperations::multiply (samples, gains, count);
        return;
    }

    // Example: count 10, k = 2 gives runs of 4 and 3 ticks; gains[0] scales samples 0..3, gains[1]
    // 4..7 and gains[2] the short run 8..9.
    const int run = 1 << k;
    const int ticks = (count + run - 1) / run;

    for (int t = 0; t < ticks; ++t)
    {
        const int start = t * run;
        juce::FloatVectorOperations::multiply (samples + start, gains[t], std::min (run, count - start));
    }
}

int writeStereoRing (float* ringA, float* ringB, int writePos, int ringSize, int mask,
                     const float* srcA, const float* srcB, int count) noexcept
{
    if (ringA == nullptr || ringB == nullptr || srcA == nullptr || srcB == nullptr || count < 1 || ringSize < 1)
        return writePos;

    // Only the newest ringSize samples survive, so they are copied to the start and the position
    // restarts at 0.
    if (count >= ringSize)
    {
        const size_t bytes = (size_t) ringSize * sizeof (float);
        std::memcpy (ringA, srcA + (count - ringSize), bytes);
        std::memcpy (ringB, srcB + (count - ringSize), bytes);
        return 0;
    }

    // Example: ringSize 8, writePos 6, count 5: samples go to 6 and 7, then 0..2, and the function
    // returns 11 & 7 = 3.
    const int start = writePos & mask;
    const int first = std::min (count, ringSize - start);
    std::memcpy (ringA + start, srcA, (size_t) first * sizeof (float));
    std::memcpy (ringB + start, srcB, (size_t) first * sizeof (float));

    if (first < count)
    {
        std::memcpy (ringA, srcA + first, (size_t) (count - first) * sizeof (float));
        std::memcpy (ringB, srcB + first, (size_t) (count - first) * sizeof (float));
    }

    return (writePos + count) & mask;
}

int analysisFftSizeFor (double rate) noexcept
{
    // Example: 44100 Hz gives log2(15052.8), about 13.88, so 16384; 96000 Hz gives 32768; results
    // always lie between 4096 and 131072.
    const double size = rate > 1.0 ? 16384.0 * rate / 48000.0 : 16384.0;
    const int order = std::clamp ((int) std::nearbyint (std::log2 (size)), 12, 17);
    return 1 << order;
}

int analysisRingSizeFor (double baseRate) noexcept
{
    // Example: 48 kHz gives an FFT of 131072 at 8x; 1.5 times that is 196608, so the ring is
    // 262144.
    const int fftAt8x = analysisFftSizeFor (8.0 * std::max (baseRate, 1000.0));
    int ringSize = 1;

    while (ringSize < fftAt8x + fftAt8x / 2)
        ringSize <<= 1;

    return ringSize;
}

namespace
{
// Clearing the sign bit gives the magnitude, a NaN staying NaN.
inline __m128 absOf (__m128 x) noexcept { return _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }

// max (peak, |v|), keeping peak where v is not a number.
inline float maxIgnoringNaN (float peak, float v) noexcept { return std::abs (v) > peak ? std::abs (v) : peak; }

inline float horizontalMax (__m128 v) noexcept
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, v);
    return std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
}

// Scales, measures and optionally clips; the one loop behind the three routines above.
template <bool scale, bool clip>
float scanSamples (float* samples, int count, float gain, bool& nonFinite) noexcept
{
    const __m128 g = _mm_set1_ps (gain), one = _mm_set1_ps (1.0f), minusOne = _mm_set1_ps (-1.0f);
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    __m128 peak = _mm_setzero_ps(), bad = _mm_setzero_ps();
    int i = 0;

    for (; i + 4 <= count; i += 4)
    {
        __m128 v = _mm_loadu_ps (samples + i);

        if constexpr (scale)
            v = _mm_mul_ps (v, g);

        const __m128 magnitude = absOf (v);
        peak = _mm_max_ps (magnitude, peak); // a NaN magnitude keeps the peak

        if constexpr (clip)
        {
            bad = _mm_or_ps (bad, _mm_cmpnle_ps (magnitude, largest)); // also true for NaN
            const __m128 limited = _mm_min_ps (_mm_max_ps (v, minusOne), one);
            // The ordered mask is false only for NaN lanes, so those lanes become 0 after the
            // clamp.
            v = _mm_and_ps (_mm_cmpord_ps (v, v), limited);
        }

        if constexpr (scale || clip)
            _mm_storeu_ps (samples + i, v);
    }

    // The vector peak is reduced to one value; the last count mod 4 samples follow the same rules
    // one at a time.
    float result = horizontalMax (peak);
    bool anyBad = _mm_movemask_ps (bad) != 0;

    for (; i < count; ++i)
    {
        float v = samples[i];

        if constexpr (scale)
            v = v * gain;

        result = maxIgnoringNaN (result, v);

        if constexpr (clip)
        {
            // True for infinities and NaN alike.
            anyBad = anyBad || ! (std::abs (v) <= std::numeric_limits<float>::max());
            v = v == v ? (v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v)) : 0.0f;
        }

        if constexpr (scale || clip)
            samples[i] = v;
    }

    nonFinite = anyBad;
    return result;
}
} // namespace

float peakMagnitude (const float* samples, int count) noexcept
{
    // Without clipping the flag is only ever set to false.
    bool unused;
    return scanSamples<false, false> (const_cast<float*> (samples), count, 1.0f, unused);
}

float scaleAndMeasure (float* samples, int count, float gain) noexcept
{
    bool unused;
    return scanSamples<true, false> (samples, count, gain, unused);
}

bool scaleMeasureAndClip (float* samples, int count, float gain, float& peak) noexcept
{
    bool nonFinite = false;
    peak = scanSamples<true, true> (samples, count, gain, nonFinite);
    return nonFinite;
}

bool containsNonFinite (const float* samples, int count) noexcept
{
    // An integer test of the exponent bits, so the loop vectorises.
    std::uint32_t all = 0;

    for (int i = 0; i < count; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        // An exponent of all ones marks an infinity or a NaN.
        all |= (std::uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }

    return all != 0;
}

void zeroNonFinite (float* samples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0f;
}
} // namespace vorla
