#pragma once

#include <algorithm>
#include <cmath>

// Small single-precision routines shared by the filter bank and the response
// routines, so that both compute exactly the same coefficients.
namespace vorla::eqmath
{
inline constexpr float pi = 3.1415927f;
inline constexpr float defaultK = 1.4142135f; // 1 / 0.70710677
inline constexpr float minQ = 0.05f;
inline constexpr float maxQ = 40.0f;
// Band gains are kept within this many dB either way, so that no gain can
// overflow the mix or the output (the parameters span +-24 dB).
inline constexpr float gainLimitDb = 48.0f;

// Highest usable section frequency at rate fs: fs / 2 - 1, at least 4 Hz.
inline float frequencyLimit (double fs) noexcept
{
    if (fs > 1.0)
    {
        const auto limit = (float) (fs * 0.5 - 1.0);

        if (limit > 4.0f)
            return limit;
    }

    return 4.0f;
}

// A frequency limited to 1 Hz .. limit; a frequency that is not a number counts as 1 Hz.
inline float limitFrequency (float freqHz, float limit) noexcept
{
    if (! (freqHz >= 1.0f))
        return 1.0f;

    return freqHz > limit ? limit : freqHz;
}

// The frequency warp tan (pi f / fs) of a state-variable section.
inline float warp (float freqHz, double fs) noexcept
{
    return std::tan (pi * freqHz / (float) fs);
}

// Damping for a Q: 1 / Q within 0.05..40; a Q of 1e-6 or less, or not a number, gives 1.4142135.
inline float dampingForQ (float q) noexcept
{
    if (! (q > 0.000001f))
        return defaultK;

    if (q < minQ)
        return 1.0f / minQ;

    if (q > maxQ)
        return 1.0f / maxQ;

    return 1.0f / q;
}

// A band Q limited to 0.05..40; a Q that is not a number counts as 0.70710677.
inline float limitQ (float q) noexcept
{
    if (std::isnan (q))
        return 0.70710677f;

    return std::clamp (q, minQ, maxQ);
}

// A gain in dB kept finite and within +-gainLimitDb; not a number counts as 0 dB.
inline float limitGainDb (float gainDb) noexcept
{
    if (std::isnan (gainDb))
        return 0.0f;

    return std::clamp (gainDb, -gainLimitDb, gainLimitDb);
}
} // namespace vorla::eqmath
