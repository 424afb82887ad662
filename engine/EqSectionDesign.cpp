/*
 * Computes the magnitude responses the EQ graph draws, and lays out low-pass and high-pass bands
 * as Butterworth cascades of section specs. magnitudeAt rebuilds a section's coefficients the way
 * the filter bank does, takes the mix from eqSvfMix, and evaluates either the first-order transfer
 * function or svfComplexResponse on the unit circle. bandResponseMagnitude designs a band's
 * cascade and multiplies the magnitudes of its sections. bandResponseAtCentre evaluates that
 * product at the limited band frequency.
 */
#include "engine/EqSectionDesign.h"

#include "engine/EqCoefficientMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double piDouble = 3.14159265358979323846;
constexpr int bandTypeLowPass = 3;
constexpr int bandTypeHighPass = 4;

// Gives e^(j 2π f / fs), the point where the responses are evaluated; for example, f = fs / 4
// gives z = j.
std::complex<double> unitCircle (double sampleRate, double frequencyHz)
{
    return std::polar (1.0, 2.0 * piDouble * frequencyHz / sampleRate);
}
} // namespace

double EqSectionSpec::magnitudeAt (double sampleRate, double frequencyHz) const
{
    using namespace vorla::eqmath;

    const auto fc = limitFrequency (freqHz, frequencyLimit (sampleRate));

    switch (kind)
    {
        case EqSectionKind::firstOrderLowPass:
        case EqSectionKind::firstOrderHighPass:
        {
            if (! (sampleRate > 9.0) || ! (frequencyHz > 0.0))
                return 1.0;

            // The one-pole of the TPT filter: H = G (z + 1) / (z - (1 - 2G)).
            const auto t = (float) std::tan (piDouble * (double) fc / sampleRate);
            // t is computed in float, like the filter's cutoff. At z = 1 the low-pass gives 2G /
            // 2G = 1, and at z = -1 it gives 0. The high-pass is 1 minus the low-pass.
            const auto G = t / (t + 1.0f);
            const auto z = unitCircle (sampleRate, frequencyHz);
            const auto lowPass = (double) G * (z + 1.0) / (z - (1.0 - 2.0 * (double) G));

            if (kind == EqSectionKind::firstOrderLowPass)
                return std::abs (lowPass);

            return std::abs (1.0 - lowPass);
        }

        case EqSectionKind::svfLowPass:
        case EqSectionKind::svfHighPass:
        case EqSectionKind::bell:
        case EqSectionKind::lowShelf:
        case EqSectionKind::highShelf:
        case EqSectionKind::notch:
        case EqSectionKind::bandPass:
        {
            const auto g0 = warp (fc, sampleRate);
            // A Q of 1e-6 or less counts as no Q: k becomes defaultK, and the bell uses
            // butterworthQ instead.
            const bool hasQ = q > 0.000001f;
            const auto qc = hasQ ? std::clamp (q, minQ, maxQ) : 0.0f;
            const auto kFromQ = hasQ ? 1.0f / qc : defaultK;
            const auto gainDbLimited = limitGainDb (gainDb);
            // A = 10^(dB/40), so A² is the linear gain: 6 dB gives A ≈ 1.413 and A² ≈ 1.995.
            const auto A = std::pow (10.0f, gainDbLimited / 40.0f);

            float g = g0, k = kFromQ, mixGain = A;

            switch (kind)
            {
                case EqSectionKind::bell:
                    // k = 1 / (A Q). With m1 = k (A² - 1), wherever bp = x / k the output is x +
                    // (A² - 1) x = A² x. At DC, bp = 0 and the gain is 1.
                    k = 1.0f / (std::max (A, 0.000000001f) * (hasQ ? qc : vorla::butterworthQ));
                    break;

                case EqSectionKind::lowShelf:
                    // The shelves move g by the square root of A, and max keeps both the root and
                    // the divisor away from 0. At DC, lp = x and bp = 0, so the low-shelf mix
                    // gives 1 + (A² - 1) = A².
                    g = g0 / std::sqrt (std::max (A, 1e-18f));
                    break;

                case EqSectionKind::highShelf:
                    g = g0 * std::sqrt (std::max (A, 1e-18f));
                    break;

                case EqSectionKind::bandPass:
                    // The band-pass uses the linear gain itself: m1 = k · mixGain, so the output
                    // is mixGain · x wherever bp = x / k.
                    mixGain = std::pow (10.0f, gainDbLimited / 20.0f);
                    break;

                case EqSectionKind::svfLowPass:
                case EqSectionKind::svfHighPass:
                case EqSectionKind::notch:
                case EqSectionKind::firstOrderLowPass:
                case EqSectionKind::firstOrderHighPass:
                default:
                    break;
            }

            float m0, m1, m2;
            vorla::eqSvfMix (kind, k, mixGain, m0, m1, m2);

            // Uses the same a1 and a2 formulas as EqSvf::updateDerived, in float, so the drawn
            // curve matches the filter bank.
            const auto a1 = 1.0f / ((k + g) * g + 1.0f);
            const auto a2 = g * a1;
            return std::abs (svfComplexResponse (g, a1, a2, m0, m1, m2, sampleRate, frequencyHz));
        }

        default:
            return 1.0;
    }
}

void designButterworthCascade (int bandType, int slopeOrder, std::vector<EqSectionSpec>& out,
                               double sampleRate, float bandFreqHz, float bandQ)
{
    out.clear();

    if (! (bandFreqHz > 0.0f) || ! (sampleRate > 9.0))
        return;

    if (bandType != bandTypeLowPass && bandType != bandTypeHighPass)
        return;

    const bool lowPass = bandType == bandTypeLowPass;
    const auto q = bandQ > 0.000001f ? std::clamp (bandQ, vorla::eqmath::minQ, vorla::eqmath::maxQ)
                                     : vorla::butterworthQ;
    const int order = std::clamp (slopeOrder, 1, 8);

    const auto appendFirstOrder = [&]
    {
        out.push_back ({ lowPass ? EqSectionKind::firstOrderLowPass : EqSectionKind::firstOrderHighPass,
                         bandFreqHz, 0.0f, 0.0f });
    };

    if (order == 1)
    {
        appendFirstOrder();
        return;
    }

    const auto scale = q / vorla::butterworthQ;
    const int secondOrderCount = order / 2;
    const bool odd = (order % 2) != 0;

    if (odd)
        appendFirstOrder();

    for (int i = 1; i <= secondOrderCount; ++i)
    {
        // Section Q = scale / (2 cos θ). Order 4 gives θ = π/8 and 3π/8, so Q ≈ 0.541 and 1.307.
        // Order 3 gives θ = π/3, so Q = 1, after the first-order section. Order 2 gives θ = π/4,
        // so Q ≈ 0.7071.
        const auto theta = odd ? (double) i * piDouble / (double) order
                               : (double) (2 * i - 1) * piDouble / (2.0 * (double) order);
        const auto sectionQ = (float) ((double) scale * (1.0 / (2.0 * std::cos (theta))));

        out.push_back ({ lowPass ? EqSectionKind::svfLowPass : EqSectionKind::svfHighPass,
                         bandFreqHz,
                         std::clamp (sectionQ, vorla::eqmath::minQ, vorla::eqmath::maxQ),
                         0.0f });
    }
}

void vorla::eqSvfMix (EqSectionKind kind, float k, float A, float& m0, float& m1, float& m2) noexcept
{
    // Check of the mixes: a high shelf gives A² + (1 - A²) = 1 at DC, and A² at Nyquist, where bp
    // and lp vanish. The notch x - k bp is 0 wherever bp = x / k.
    switch (kind)
    {
        case EqSectionKind::svfLowPass:  m0 = 0.0f;  m1 = 0.0f;               m2 = 1.0f;          break;
        case EqSectionKind::svfHighPass: m0 = 1.0f;  m1 = -k;                 m2 = -1.0f;         break;
        case EqSectionKind::notch:       m0 = 1.0f;  m1 = -k;                 m2 = 0.0f;          break;
        case EqSectionKind::bell:        m0 = 1.0f;  m1 = k * (A * A - 1.0f); m2 = 0.0f;          break;
        case EqSectionKind::lowShelf:    m0 = 1.0f;  m1 = k * (A - 1.0f);     m2 = A * A - 1.0f;  break;
        case EqSectionKind::highShelf:   m0 = A * A; m1 = k * (1.0f - A) * A; m2 = 1.0f - A * A;  break;
        case EqSectionKind::bandPass:    m0 = 0.0f;  m1 = k * A;              m2 = 0.0f;          break;
        case EqSectionKind::firstOrderLowPass:
        case EqSectionKind::firstOrderHighPass:
        default:                         m0 = 1.0f;  m1 = 0.0f;               m2 = 0.0f;          break;
    }
}

std::complex<double> svfComplexResponse (float g, float a1, float a2, float m0, float m1, float m2,
                                         double sampleRate, double frequencyHz)
{
    if (! (sampleRate > 9.0) || ! (frequencyHz > 0.0))
        return { 1.0, 0.0 };

    const auto z = unitCircle (sampleRate, frequencyHz);

    // State form of the trapezoidal state-variable recurrence, state (s1, s2).
    const float twoG = 2.0f * g;
    // From bp = a1 s1 + a2 (x - s2) and lp = s2 + g bp, the A and B terms give the next states 2bp
    // - s1 and 2lp - s2, and the C and D terms give the mixed output. Then H(z) = D + C (zI - A)⁻¹
    // B, with the 2x2 inverse written out as adjugate over determinant.
    const double A11 = 2.0f * a1 - 1.0f;
    const double A12 = -2.0f * a2;
    const double A21 = twoG * a1;
    const double A22 = 1.0f - twoG * a2;
    const double B1 = 2.0f * a2;
    const double B2 = twoG * a2;
    const double C1 = a1 * (m1 + g * m2);
    const double C2 = m2 * (1.0f - g * a2) - m1 * a2;
    const double D = m0 + a2 * m1 + g * a2 * m2;

    const auto numerator = C1 * ((z - A22) * B1 + A12 * B2) + C2 * (A21 * B1 + (z - A11) * B2);
    const auto denominator = (z - A11) * (z - A22) - A12 * A21;
    return D + numerator / denominator;
}

namespace
{
// The band frequency a cut band's response is designed at: at least 1e-6 fs, at most fs / 2 - 1.
float limitedBandFrequency (double sampleRate, float bandFreqHz)
{
    // For fs = 48000 the bounds are 0.048 Hz and 23999 Hz, and NaN becomes 1 Hz before the clamp.
    // A rate of 1 or less gives a negative upper bound, and the callers' sampleRate > 9 checks
    // reject that case.
    const auto upper = sampleRate > 1.0 ? (float) (sampleRate * 0.5 - 1.0) : -0.5f;
    const auto lower = (float) (0.000001 * sampleRate);
    const auto fc = std::isnan (bandFreqHz) ? 1.0f : bandFreqHz;
    return fc < lower ? lower : std::min (upper, fc);
}
} // namespace

double bandResponseMagnitude (int bandType, int slopeOrder, double sampleRate,
                              float bandFreqHz, float bandQ, double frequencyHz)
{
    const auto fc = limitedBandFrequency (sampleRate, bandFreqHz);

    if (! (fc > 0.0f) || ! (sampleRate > 9.0))
        return 1.0;

    std::vector<EqSectionSpec> sections;
    designButterworthCascade (bandType, std::clamp (slopeOrder, 1, 8), sections, sampleRate, fc, bandQ);

    double magnitude = 1.0;

    // The band's magnitude is the product of its sections' magnitudes. Other band types design no
    // sections, which leaves 1.
    for (const auto& section : sections)
        magnitude *= section.magnitudeAt (sampleRate, frequencyHz);

    return magnitude;
}

double bandResponseAtCentre (int bandType, int slopeOrder, double sampleRate, float bandFreqHz, float bandQ)
{
    const auto fc = limitedBandFrequency (sampleRate, bandFreqHz);

    if (! (fc > 0.0f) || ! (sampleRate > 9.0))
        return 1.0;

    // Passes the unlimited bandFreqHz, which bandResponseMagnitude limits again, and evaluates at
    // the limited fc. For example, a 30000 Hz band at 48 kHz is evaluated at 23999 Hz.
    return bandResponseMagnitude (bandType, slopeOrder, sampleRate, bandFreqHz, bandQ, fc);
}
