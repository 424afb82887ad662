/*
 * Tests the design routines that turn a band's type, order, Q and frequency into EqSectionSpec
 * lists and magnitudes, without running any filter. designButterworthCascade fills a vector of
 * specs for the low- and high-pass band types. bandResponseMagnitude and bandResponseAtCentre give
 * a whole band's magnitude at a frequency or at its corner, while EqSectionSpec::magnitudeAt gives
 * one section's. The tests pin the section table for each order, the −3 dB corner, the passband
 * and slope, and how the band Q scales and is limited. They also cover how degenerate rates,
 * frequencies, gains, Qs, orders and kinds are limited so that every result stays finite.
 */
#include "engine/EqSectionDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace
{
// These are the band type numbers of the low-pass and high-pass cut bands, as passed to the design
// routines.
constexpr int lowPass = 3;
constexpr int highPass = 4;
// This is 1/√2 in float; at this band Q the cascade uses the plain Butterworth Qs of the table
// below.
constexpr float butterworth = 0.70710677f;

struct CascadeCase
{
    int order;
    bool firstOrderSection;
    std::vector<double> qs; // the state-variable sections, in order
};

void PrintTo (const CascadeCase& c, std::ostream* os) { *os << "order " << c.order; }

class EqButterworthTableTest : public ::testing::TestWithParam<CascadeCase> {};

TEST_P (EqButterworthTableTest, SectionsAndQsFollowTheTable)
{
    const auto& c = GetParam();

    for (const int type : { lowPass, highPass })
    {
        std::vector<EqSectionSpec> specs;
        // Fills specs for the type and order at 48 kHz, with the corner at 1 kHz and a band Q of
        // 1/√2.
        designButterworthCascade (type, c.order, specs, 48000.0, 1000.0f, butterworth);

        // For example, order 5 has two Qs plus the first-order section, giving 3 specs, while
        // order 8 gives 4.
        const size_t expectedCount = c.qs.size() + (c.firstOrderSection ? 1u : 0u);
        ASSERT_EQ (specs.size(), expectedCount) << "order " << c.order;

        size_t next = 0;

        if (c.firstOrderSection)
        {
            EXPECT_EQ (specs[0].kind, type == lowPass ? EqSectionKind::firstOrderLowPass : EqSectionKind::firstOrderHighPass);
            EXPECT_EQ (specs[0].q, 0.0f);
            next = 1;
        }

        for (size_t i = 0; i < c.qs.size(); ++i)
        {
            const auto& s = specs[next + i];
            EXPECT_EQ (s.kind, type == lowPass ? EqSectionKind::svfLowPass : EqSectionKind::svfHighPass);
            // The table Qs are given to about four significant digits, hence the 5e-4 tolerance.
            EXPECT_NEAR (s.q, c.qs[i], 0.0005) << "order " << c.order << " section " << i;
        }

        for (const auto& s : specs)
        {
            // Every section shares the band's corner and carries no gain.
            EXPECT_EQ (s.freqHz, 1000.0f);
            EXPECT_EQ (s.gainDb, 0.0f);
        }
    }
}

// Each Q is 1/(2 cos θ) for a Butterworth pole at angle θ from the real axis. Order 4 has poles at
// 22.5° and 67.5°, giving 0.5412 and 1.3066. Order 3 has a real pole, which becomes the
// first-order section, and one at 60°, giving 1.0.
INSTANTIATE_TEST_SUITE_P (Orders, EqButterworthTableTest,
                          ::testing::Values (CascadeCase { 1, true, {} },
                                             CascadeCase { 2, false, { 0.7071 } },
                                             CascadeCase { 3, true, { 1.0 } },
                                             CascadeCase { 4, false, { 0.5412, 1.3066 } },
                                             CascadeCase { 5, true, { 0.618, 1.618 } },
                                             CascadeCase { 6, false, { 0.5176, 0.7071, 1.9319 } },
                                             CascadeCase { 7, true, { 0.555, 0.8019, 2.247 } },
                                             CascadeCase { 8, false, { 0.5098, 0.6013, 0.9, 2.5629 } }));

TEST (EqSectionDesignTest, EveryOrderIsThreeDecibelsDownAtItsCorner)
{
    // This makes 4 rates × 3 corners × 2 types × 8 orders = 192 checks against 1/√2 ≈ 0.7071,
    // about −3.01 dB. Only 1536000 Hz exceeds the 200 kHz mark that widens the tolerance.
    for (const double fs : { 22050.0, 48000.0, 192000.0, 1536000.0 })
        for (const float fc : { 40.0f, 1000.0f, 9000.0f })
            for (const int type : { lowPass, highPass })
                for (int order = 1; order <= 8; ++order)
                    // Within what the single-precision coefficients allow (2e-5 relative at
                    // 48 kHz, more for a low corner at the highest oversampled rates).
                    EXPECT_NEAR (bandResponseAtCentre (type, order, fs, fc, butterworth), 0.70710678,
                                 fs > 200000.0 ? 1e-3 : 1e-4)
                        << "fs " << fs << " fc " << fc << " type " << type << " order " << order;
}

TEST (EqSectionDesignTest, CutBandsPassTheirPassbandAndFallAtTheirSlope)
{
    // An octave and a decade away from the corner of a band at 1 kHz.
    for (int order = 1; order <= 8; ++order)
    {
        // 20 Hz is 50 times below the 1 kHz corner and 20 kHz is 20 times above it, each deep in
        // its band's passband.
        const auto lpPass = bandResponseMagnitude (lowPass, order, 96000.0, 1000.0f, butterworth, 20.0);
        const auto hpPass = bandResponseMagnitude (highPass, order, 96000.0, 1000.0f, butterworth, 20000.0);
        EXPECT_NEAR (lpPass, 1.0, 1e-3) << order;
        EXPECT_NEAR (hpPass, 1.0, 2e-2) << order;

        // Decade slope: about 20 dB per order.
        const auto lpStop = 20.0 * std::log10 (bandResponseMagnitude (lowPass, order, 96000.0, 1000.0f, butterworth, 10000.0));
        const auto hpStop = 20.0 * std::log10 (bandResponseMagnitude (highPass, order, 96000.0, 1000.0f, butterworth, 100.0));
        EXPECT_NEAR (hpStop, -20.0 * order, 0.5) << order;
        EXPECT_LT (lpStop, -20.0 * order + 0.5) << order; // the bilinear zero at Nyquist only adds to it
    }
}

TEST (EqSectionDesignTest, BandQScalesEverySectionAndIsLimited)
{
    std::vector<EqSectionSpec> base, doubled;
    // Order 6 gives three state-variable sections and no first-order one, and doubling the band Q
    // must double each section's Q.
    designButterworthCascade (lowPass, 6, base, 48000.0, 500.0f, butterworth);
    designButterworthCascade (lowPass, 6, doubled, 48000.0, 500.0f, 2.0f * butterworth);
    ASSERT_EQ (base.size(), doubled.size());

    for (size_t i = 0; i < base.size(); ++i)
        EXPECT_NEAR (doubled[i].q, 2.0f * base[i].q, 1e-5f);

    // Band Qs above 40 are used as 40, zero, negative or NaN ones as 1/√2, and those below 0.05 as
    // 0.05. Each is compared exactly with the Q it is used as.
    struct { float given, usedAs; } limits[] = { { 80.0f, 40.0f },
                                                 { std::numeric_limits<float>::infinity(), 40.0f },
                                                 { 0.0f, butterworth },
                                                 { -3.0f, butterworth },
                                                 { std::numeric_limits<float>::quiet_NaN(), butterworth },
                                                 { 0.01f, 0.05f } };

    for (const auto& l : limits)
    {
        std::vector<EqSectionSpec> given, reference;
        designButterworthCascade (highPass, 4, given, 48000.0, 500.0f, l.given);
        designButterworthCascade (highPass, 4, reference, 48000.0, 500.0f, l.usedAs);
        ASSERT_EQ (given.size(), reference.size());

        for (size_t i = 0; i < given.size(); ++i)
            EXPECT_EQ (given[i].q, reference[i].q) << "band Q " << l.given;
    }

    // Band Q 40 at order 8: the top section would be 145, it is stored as 40.
    std::vector<EqSectionSpec> steep;
    designButterworthCascade (lowPass, 8, steep, 48000.0, 500.0f, 40.0f);
    ASSERT_EQ (steep.size(), 4u);
    EXPECT_EQ (steep[3].q, 40.0f);
    // The lowest table Q scales to 0.5098 × 40 / 0.7071 ≈ 28.8, and the tolerance covers the
    // table's rounding.
    EXPECT_NEAR (steep[0].q, 0.5098f * 40.0f / butterworth, 0.05f);

    // Band Q 0.05 at order 8: the low sections stay at 0.05.
    designButterworthCascade (lowPass, 8, steep, 48000.0, 500.0f, 0.05f);
    // Here 0.5098 × 0.05 / 0.7071 ≈ 0.036, which is raised to the 0.05 minimum.
    EXPECT_EQ (steep[0].q, 0.05f);
}

TEST (EqSectionDesignTest, DegenerateArgumentsGiveNoSectionAndUnitMagnitude)
{
    // The vector starts non-empty, so the checks below show that the design clears old specs
    // rather than leaving them in place.
    std::vector<EqSectionSpec> specs { EqSectionSpec {} };

    // At a rate of 9 Hz, a 1 Hz corner yields no sections.
    designButterworthCascade (lowPass, 4, specs, 9.0, 1.0f, butterworth);
    EXPECT_TRUE (specs.empty());

    for (const float fc : { 0.0f, -100.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        specs.assign (2, EqSectionSpec {});
        designButterworthCascade (lowPass, 4, specs, 48000.0, fc, butterworth);
        EXPECT_TRUE (specs.empty()) << fc;
    }

    specs.assign (2, EqSectionSpec {});
    designButterworthCascade (0, 4, specs, 48000.0, 1000.0f, butterworth); // not a cut band
    EXPECT_TRUE (specs.empty());

    // A band frequency of 0 or less is designed at 1e-6 fs, whose sections run
    // at 1 Hz, as in the filter bank.
    for (const float fc : { 0.0f, -5.0f })
        for (const double f : { 0.5, 10.0, 1000.0 })
        {
            EXPECT_EQ (bandResponseMagnitude (lowPass, 4, 48000.0, fc, butterworth, f),
                       bandResponseMagnitude (lowPass, 4, 48000.0, 1.0f, butterworth, f));
            EXPECT_EQ (bandResponseMagnitude (highPass, 3, 48000.0, fc, butterworth, f),
                       bandResponseMagnitude (highPass, 3, 48000.0, 1.0f, butterworth, f));
        }

    // The degenerate rates of 9 Hz and 1 Hz, a frequency of 0, and centre evaluations at rates of
    // 5 and 0.5 Hz all return exactly 1.
    EXPECT_EQ (bandResponseMagnitude (lowPass, 4, 9.0, 2.0f, butterworth, 1.0), 1.0);
    EXPECT_EQ (bandResponseMagnitude (lowPass, 4, 1.0, 2.0f, butterworth, 0.1), 1.0);
    EXPECT_EQ (bandResponseMagnitude (lowPass, 4, 48000.0, 1000.0f, butterworth, 0.0), 1.0);
    EXPECT_EQ (bandResponseAtCentre (highPass, 4, 5.0, 1.0f, butterworth), 1.0);
    EXPECT_EQ (bandResponseAtCentre (highPass, 4, 0.5, 1.0f, butterworth), 1.0);

    // Kinds 0 to 8 at 1000 Hz, Q 2 and 6 dB gain. A rate of 9 Hz, or a frequency of 0 or below,
    // gives exactly 1, and 300 Hz must stay finite.
    for (int kind = 0; kind <= 8; ++kind)
    {
        const EqSectionSpec s { (EqSectionKind) kind, 1000.0f, 2.0f, 6.0f };
        EXPECT_EQ (s.magnitudeAt (9.0, 1.0), 1.0) << kind;
        EXPECT_EQ (s.magnitudeAt (48000.0, 0.0), 1.0) << kind;
        EXPECT_EQ (s.magnitudeAt (48000.0, -20.0), 1.0) << kind;
        EXPECT_TRUE (std::isfinite (s.magnitudeAt (48000.0, 300.0))) << kind;
    }

    // A kind value of 9, beyond those tested above, evaluates to exactly 1.
    EXPECT_EQ ((EqSectionSpec { (EqSectionKind) 9, 1000.0f, 1.0f, 6.0f }.magnitudeAt (48000.0, 1000.0)), 1.0);
    // Evaluated at frequency 0, the state-variable response is exactly 1 + 0i.
    EXPECT_EQ (svfComplexResponse (0.1f, 0.5f, 0.05f, 1.0f, 1.0f, 1.0f, 48000.0, 0.0), std::complex<double> (1.0, 0.0));
}

TEST (EqSectionDesignTest, OrderOutsideOneToEightIsLimited)
{
    // Orders 0 and −3 must match order 1 exactly, and order 12 must match order 8.
    for (const double f : { 200.0, 1000.0, 5000.0 })
    {
        EXPECT_EQ (bandResponseMagnitude (lowPass, 0, 48000.0, 1000.0f, butterworth, f),
                   bandResponseMagnitude (lowPass, 1, 48000.0, 1000.0f, butterworth, f));
        EXPECT_EQ (bandResponseMagnitude (lowPass, -3, 48000.0, 1000.0f, butterworth, f),
                   bandResponseMagnitude (lowPass, 1, 48000.0, 1000.0f, butterworth, f));
        EXPECT_EQ (bandResponseMagnitude (highPass, 12, 48000.0, 1000.0f, butterworth, f),
                   bandResponseMagnitude (highPass, 8, 48000.0, 1000.0f, butterworth, f));
    }
}

// Holds one section's setting, the frequency to evaluate it at, and the expected magnitude with
// its tolerance; the test always evaluates at 48 kHz.
struct SectionPoint
{
    EqSectionKind kind;
    float freqHz, q, gainDb;
    double at;
    double expected;
    double tolerance;
};

void PrintTo (const SectionPoint& p, std::ostream* os)
{
    *os << "kind " << (int) p.kind << " fc " << p.freqHz << " q " << p.q << " gain " << p.gainDb << " at " << p.at;
}

class EqSectionMagnitudeTest : public ::testing::TestWithParam<SectionPoint> {};

TEST_P (EqSectionMagnitudeTest, ReachesItsDefiningLevel)
{
    const auto& p = GetParam();
    const EqSectionSpec s { p.kind, p.freqHz, p.q, p.gainDb };
    EXPECT_NEAR (s.magnitudeAt (48000.0, p.at), p.expected, p.tolerance);
}

// Expected values are 10^(dB/20), so 6 dB gives 1.9953 and −12 dB gives 0.25119. A 12 dB low shelf
// gives 6 dB, 1.99526, at its corner and 3.98107 far below it. A state-variable high-pass with Q 2
// has magnitude 2 at its corner. A 30000 Hz bell at 48 kHz is evaluated at 23999 Hz.
INSTANTIATE_TEST_SUITE_P (Levels, EqSectionMagnitudeTest, ::testing::Values (
    // A bell reaches its gain at its frequency and 1 far away.
    SectionPoint { EqSectionKind::bell, 1000.0f, 0.7071f, 6.0f, 1000.0, 1.9953, 1e-4 },
    SectionPoint { EqSectionKind::bell, 1000.0f, 4.0f, -12.0f, 1000.0, 0.25119, 1e-4 },
    SectionPoint { EqSectionKind::bell, 1000.0f, 4.0f, -12.0f, 20.0, 1.0, 1e-3 },
    SectionPoint { EqSectionKind::bell, 1000.0f, 0.0f, 6.0f, 1000.0, 1.9953, 1e-4 },   // Q 0 as 0.7071
    // A shelf reaches half its gain in dB at its frequency, the whole far on its side.
    SectionPoint { EqSectionKind::lowShelf, 1000.0f, 0.7071f, 12.0f, 1000.0, 1.99526, 1e-4 },
    SectionPoint { EqSectionKind::lowShelf, 1000.0f, 0.7071f, 12.0f, 10.0, 3.98107, 2e-3 },
    SectionPoint { EqSectionKind::lowShelf, 1000.0f, 0.7071f, 12.0f, 20000.0, 1.0, 2e-3 },
    SectionPoint { EqSectionKind::highShelf, 1000.0f, 0.7071f, -12.0f, 1000.0, 0.501187, 1e-4 },
    SectionPoint { EqSectionKind::highShelf, 1000.0f, 0.7071f, -12.0f, 23000.0, 0.251189, 2e-3 },
    SectionPoint { EqSectionKind::highShelf, 1000.0f, 0.7071f, -12.0f, 10.0, 1.0, 2e-3 },
    // Notch: 0 at its frequency. Band-pass: its gain at its frequency.
    SectionPoint { EqSectionKind::notch, 1000.0f, 2.0f, 0.0f, 1000.0, 0.0, 1e-5 },
    SectionPoint { EqSectionKind::notch, 1000.0f, 2.0f, 0.0f, 50.0, 1.0, 1e-3 },
    SectionPoint { EqSectionKind::bandPass, 1000.0f, 3.0f, 0.0f, 1000.0, 1.0, 1e-5 },
    SectionPoint { EqSectionKind::bandPass, 1000.0f, 3.0f, -6.0f, 1000.0, 0.501187, 1e-5 },
    SectionPoint { EqSectionKind::svfLowPass, 1000.0f, 0.7071f, 0.0f, 1000.0, 0.70711, 1e-5 },
    SectionPoint { EqSectionKind::svfHighPass, 1000.0f, 2.0f, 0.0f, 1000.0, 2.0, 1e-4 },
    SectionPoint { EqSectionKind::firstOrderLowPass, 1000.0f, 0.0f, 0.0f, 1000.0, 0.70711, 1e-5 },
    SectionPoint { EqSectionKind::firstOrderHighPass, 1000.0f, 0.0f, 0.0f, 1000.0, 0.70711, 1e-5 },
    // Out of range section frequencies: above fs / 2 - 1 as fs / 2 - 1, below 1 Hz as 1 Hz.
    SectionPoint { EqSectionKind::bell, 30000.0f, 1.0f, 6.0f, 23999.0, 1.9953, 2e-3 },
    SectionPoint { EqSectionKind::bell, 0.2f, 1.0f, 6.0f, 1.0, 1.9953, 1e-3 }));

TEST (EqSectionDesignTest, BellOfZeroGainIsFlat)
{
    const EqSectionSpec bell { EqSectionKind::bell, 2500.0f, 3.0f, 0.0f };

    // The frequency grows by a factor of 1.3 from 10 Hz up to just below 24 kHz, about 30 points.
    for (double f = 10.0; f < 24000.0; f *= 1.3)
        EXPECT_NEAR (bell.magnitudeAt (48000.0, f), 1.0, 1e-6) << f;
}

TEST (EqSectionDesignTest, OutOfRangeFrequenciesAreEvaluatedAtTheLimits)
{
    for (const auto kind : { EqSectionKind::firstOrderLowPass, EqSectionKind::svfHighPass, EqSectionKind::bell,
                             EqSectionKind::lowShelf, EqSectionKind::notch, EqSectionKind::bandPass })
    {
        // 50000 Hz lies above the 23999 Hz limit at 48 kHz, and 0.25 Hz lies below 1 Hz; NaN is
        // taken as 1 Hz.
        const EqSectionSpec above { kind, 50000.0f, 1.0f, 6.0f }, atLimit { kind, 23999.0f, 1.0f, 6.0f };
        const EqSectionSpec below { kind, 0.25f, 1.0f, 6.0f }, atOne { kind, 1.0f, 1.0f, 6.0f };
        const EqSectionSpec notANumber { kind, std::numeric_limits<float>::quiet_NaN(), 1.0f, 6.0f };

        for (const double f : { 0.5, 100.0, 5000.0, 23000.0 })
        {
            EXPECT_EQ (above.magnitudeAt (48000.0, f), atLimit.magnitudeAt (48000.0, f));
            EXPECT_EQ (below.magnitudeAt (48000.0, f), atOne.magnitudeAt (48000.0, f));
            EXPECT_EQ (notANumber.magnitudeAt (48000.0, f), atOne.magnitudeAt (48000.0, f));
        }
    }

    // The limit is at least 4 Hz.
    const EqSectionSpec slow { EqSectionKind::bell, 100.0f, 1.0f, 6.0f }, four { EqSectionKind::bell, 4.0f, 1.0f, 6.0f };
    // At a rate of 10 Hz, fs / 2 − 1 is 4 Hz, so the 100 Hz bell is evaluated as a 4 Hz one.
    EXPECT_EQ (slow.magnitudeAt (10.0, 2.0), four.magnitudeAt (10.0, 2.0));

    // Band level: a corner above the limit is designed at fs / 2 - 1.
    EXPECT_EQ (bandResponseMagnitude (lowPass, 4, 48000.0, 90000.0f, butterworth, 10000.0),
               bandResponseMagnitude (lowPass, 4, 48000.0, 23999.0f, butterworth, 10000.0));
}

TEST (EqSectionDesignTest, BadGainAndQGiveFiniteMagnitudes)
{
    // Each bad value is tried both as Q and as gain, for kinds 0 to 8 at three frequencies: 7 × 9
    // × 3 × 2 = 378 checks.
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e6f, -1.0e6f, 0.0f, -2.0f };

    for (int kind = 0; kind <= 8; ++kind)
        for (const auto v : bad)
            for (const double f : { 30.0, 1000.0, 15000.0 })
            {
                EXPECT_TRUE (std::isfinite ((EqSectionSpec { (EqSectionKind) kind, 1000.0f, v, 6.0f }.magnitudeAt (48000.0, f))))
                    << "kind " << kind << " q " << v;
                EXPECT_TRUE (std::isfinite ((EqSectionSpec { (EqSectionKind) kind, 1000.0f, 1.0f, v }.magnitudeAt (48000.0, f))))
                    << "kind " << kind << " gain " << v;
            }
}
} // namespace
