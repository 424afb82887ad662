#pragma once

#include <complex>
#include <cstdint>
#include <vector>

// Filter sections of the EQ bands: the description of one section, the
// Butterworth layout of the low-pass and high-pass bands, and the magnitude
// responses the EQ graph draws. The responses model the filter bank's two
// section structures (first-order TPT one-pole and trapezoidal state-variable
// filter with an output mix) exactly, so a curve shows what the bank does.
// Everything here is a pure function; any thread may call it.

enum class EqSectionKind : std::uint8_t
{
    firstOrderLowPass = 0,
    firstOrderHighPass = 1,
    svfLowPass = 2,
    svfHighPass = 3,
    bell = 4,
    lowShelf = 5,
    highShelf = 6,
    notch = 7,
    bandPass = 8
};

struct EqSectionSpec
{
    EqSectionKind kind = EqSectionKind::firstOrderLowPass;
    float freqHz = 1000.0f; // corner or centre frequency
    float q = 0.0f;         // 0 for first-order sections
    float gainDb = 0.0f;    // bell, shelves, band-pass; 0 in a Butterworth cascade

    // Linear magnitude of this section at frequencyHz when run at sampleRate.
    double magnitudeAt (double sampleRate, double frequencyHz) const;
};

namespace vorla
{
// The Q of a second-order Butterworth section, 1 / sqrt (2).
inline constexpr float butterworthQ = 0.70710677f;
// The sections the filter bank keeps for each band: six, of which a notch
// uses two, a low-pass or high-pass band at most four (48 dB/oct) and any
// other band one.
inline constexpr int maxSectionsPerBand = 6;
} // namespace vorla

// Lays out a low-pass (bandType 3) or high-pass (bandType 4) band of the given
// slope order (1..8, 6 dB/oct each) as a Butterworth cascade: for odd orders a
// first-order section first, then order / 2 state-variable sections with
// ascending Q. The band Q scales every section Q by bandQ / 0.70710677.
// `out` is cleared and refilled; it stays empty for a frequency of 0 or less,
// a sample rate of 9 Hz or less, or another band type.
void designButterworthCascade (int bandType, int slopeOrder, std::vector<EqSectionSpec>& out,
                               double sampleRate, float bandFreqHz, float bandQ);

namespace vorla
{
// The output mix of a state-variable section of the given kind: m0 (input),
// m1 (band-pass) and m2 (low-pass) for the damping k and the gain value A
// (the band-pass kind: its linear gain). The filter bank and the responses
// below both take it from here, so a drawn curve is what the bank runs.
// Other kinds give the pass-through mix 1, 0, 0.
void eqSvfMix (EqSectionKind kind, float k, float A, float& m0, float& m1, float& m2) noexcept;
} // namespace vorla

// Complex response of the state-variable section with the coefficients g, a1,
// a2 and the output mix m0 (input), m1 (band-pass), m2 (low-pass).
std::complex<double> svfComplexResponse (float g, float a1, float a2, float m0, float m1, float m2,
                                         double sampleRate, double frequencyHz);

// Linear magnitude of a whole low-pass or high-pass band at frequencyHz.
double bandResponseMagnitude (int bandType, int slopeOrder, double sampleRate,
                              float bandFreqHz, float bandQ, double frequencyHz);

// Linear magnitude of a low-pass or high-pass band at its own (limited) frequency.
double bandResponseAtCentre (int bandType, int slopeOrder, double sampleRate, float bandFreqHz, float bandQ);
