/*
 * Checks the engine's scalar maths routines one by one against the standard library or against
 * worked values: the fast floor and sine, the triangle fold, the clip rule with its two paths and
 * the delta it measures, the saturation corner weights and curves, and the saturation filter
 * coefficients at every sample rate. Each test builds its threshold values from a single T with
 * the helper below and reads fields such as w and invT from them. Random sweeps use fixed seeds,
 * so every run draws the same inputs.
 */
#include "engine/EngineMath.h"
#include "engine/SaturationStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace vorla;

namespace
{
// Shorthand so that every test derives all of its threshold values from the one level T.
ThresholdValues threshold (float T) { return makeThresholdValues (T); }
} // namespace

TEST (EngineMath, FloorFloatMatchesTheLibraryFloorEverywhere)
{
    // Covers signed zeros, values just short of an integer, the range around 8388608 where floats
    // run out of fractional bits, and huge and tiny magnitudes; EXPECT_EQ compares with ==, so the
    // sign of a zero result is not checked.
    const float cases[] = { 0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.999999f, -2.999999f, 8388607.5f, -8388607.5f,
                            8388608.0f, -8388609.0f, 1.0e20f, -1.0e20f, 1.0e-30f, -1.0e-30f };

    for (float x : cases)
        EXPECT_EQ (floorFloat (x), std::floor (x)) << x;

    // Seed 7 makes the 100000-value sweep repeatable; ASSERT stops at the first mismatch instead
    // of printing thousands of failures.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0e7f, 1.0e7f);

    for (int i = 0; i < 100000; ++i)
    {
        const float x = dist (rng);
        ASSERT_EQ (floorFloat (x), std::floor (x)) << x;
    }

    // NaN never compares equal to itself, so it is checked with isnan; infinity must come back
    // unchanged.
    EXPECT_TRUE (std::isnan (floorFloat (std::nanf (""))));
    EXPECT_EQ (floorFloat (INFINITY), INFINITY);
}

TEST (EngineMath, TriangleFoldIsTheIdentityInsideAndATriangleBeyond)
{
    // With T = 0.5 the fold has a period of 2: 0.75 lies 0.25 over T and mirrors to 0.25, 1.5
    // mirrors to -0.5, and 2.1 wraps a full period to 0.1, which only holds within rounding, hence
    // EXPECT_NEAR.
    const auto t = threshold (0.5f);

    for (float v : { -0.5f, -0.25f, 0.0f, 0.1f, 0.5f })
        EXPECT_FLOAT_EQ (foldAt (v, t), v) << v;

    // Period 4T, mirrored at +-T.
    EXPECT_FLOAT_EQ (foldAt (0.75f, t), 0.25f);
    EXPECT_FLOAT_EQ (foldAt (1.0f, t), 0.0f);
    EXPECT_FLOAT_EQ (foldAt (1.5f, t), -0.5f);
    EXPECT_FLOAT_EQ (foldAt (-0.75f, t), -0.25f);
    EXPECT_NEAR (foldAt (2.1f, t), 0.1f, 1.0e-6f);
    EXPECT_NEAR (foldAt (-2.1f, t), -0.1f, 1.0e-6f);

    // A zero threshold folds nothing into a division.
    EXPECT_EQ (triangleFold (0.3f, 0.0f, 0.0f, 0.0f), -0.3f);
}

TEST (EngineMath, FastSineStaysCloseToTheSineAndIsPeriodic)
{
    // The sweep runs well past plus and minus 2 pi, so it also tests how the argument is reduced
    // into range; 0.0011 is the largest error allowed anywhere.
    for (float x = -20.0f; x <= 20.0f; x += 0.01f)
        ASSERT_NEAR (fastSine (x), std::sin (x), 0.0011f) << x;

    EXPECT_EQ (fastSine (0.0f), 0.0f);
    EXPECT_NEAR (fastSine (1.5707964f), 1.0f, 1.0e-3f);
    EXPECT_NEAR (fastSine (-1.5707964f), -1.0f, 1.0e-3f);
}

// The clip rule at the worked points.
TEST (EngineMath, ClipRuleLinearFoldAtUnitDeltaFoldsInsteadOfClipping)
{
    // Delta 1 with both Phat flags off: every input up to and including T comes back bit for bit,
    // and everything beyond it equals the plain fold.
    const auto t = threshold (0.5f);

    for (float x : { -0.4f, 0.0f, 0.3f, 0.5f })
        EXPECT_EQ (clipPathA (x, 1.0f, 0.0f, 0.0f, t), x) << x;

    for (float x : { 0.6f, 0.9f, -1.3f, 2.2f })
        EXPECT_EQ (clipPathA (x, 1.0f, 0.0f, 0.0f, t), foldAt (x, t)) << x;
}

TEST (EngineMath, ClipRuleWorkedValues)
{
    const float T = 0.25f;
    const auto t = threshold (T);

    // D = 0.5, x = 2T: a = fold (2T) = 0, c = T, y = T + (0 - T) 0.5.
    EXPECT_FLOAT_EQ (clipRule (2.0f * T, 0.5f, 0.0f, t), 0.5f * T);

    // Smallest delta level: nearly a hard clip.
    const float D = 0.001f;
    // x = 0.4 lies 0.15 over T = 0.25 and folds to 0.1, so the expected value is 0.25 + 0.001 *
    // (0.1 - 0.25) = 0.24985.
    const float x = 1.6f * T;
    EXPECT_FLOAT_EQ (clipRule (x, D, 0.0f, t), T + D * (foldAt (x, t) - T));

    // No delta at all: a hard clip.
    EXPECT_EQ (clipRule (3.0f, 0.0f, 1.0f, t), T);
    // A delta of 1e-7 still counts as none and clips exactly to -T. In the next check, 0.3
    // overshoots by 0.05, which doubles to 0.1, so 0.35 goes into the fold.
    EXPECT_EQ (clipRule (-3.0f, 1.0e-7f, 1.0f, t), -T);

    // D > 1 without Phat: the overshoot is amplified, then folded.
    EXPECT_FLOAT_EQ (clipRule (0.3f, 2.0f, 0.0f, t), foldAt (0.25f + 0.05f * 2.0f, t));
}

TEST (EngineMath, ClipRulePhatBranchesMeetAtOneAndAHalfThresholds)
{
    // With T = 0.5 and D = 3, the meeting magnitude is 0.5 + 0.75 = 1.25, and the output is T
    // times the fast sine of 1.25 scaled by t.w.
    const float T = 0.5f, D = 3.0f;
    const auto t = threshold (T);

    // At |x| = 1.5 T both branches give T + 0.5 T D; check that the rule is
    // continuous there by approaching from both sides.
    const float expectedMag = T + 0.5f * T * D;
    // Factors of 0.99999 and 1.00001 step just to either side of 0.75; a tolerance of 1e-4 absorbs
    // the slope times that tiny step but would catch a jump between the branches.
    const float below = clipRule (1.5f * T * 0.99999f, D, 1.0f, t);
    const float at = clipRule (1.5f * T, D, 1.0f, t);
    const float above = clipRule (1.5f * T * 1.00001f, D, 1.0f, t);

    EXPECT_NEAR (at, T * fastSine (expectedMag * t.w), 1.0e-6f);
    EXPECT_NEAR (below, at, 1.0e-4f);
    EXPECT_NEAR (above, at, 1.0e-4f);

    // Odd symmetry of the Phat shaping.
    EXPECT_NEAR (clipRule (-0.6f, D, 1.0f, t), -clipRule (0.6f, D, 1.0f, t), 1.0e-6f);
}

TEST (EngineMath, EveryFoldCharacterMapsSilenceToSilence)
{
    // Every delta, including 0 and values above 1, and every combination of both Phat flags; path
    // B gets zero filtered deltas.
    const auto t = threshold (0.1f);

    for (float D : { 0.0f, 0.001f, 0.5f, 1.0f, 4.0f })
        for (float P : { 0.0f, 1.0f })
            for (float P2 : { 0.0f, 1.0f })
            {
                EXPECT_EQ (clipPathA (0.0f, D, P, P2, t), 0.0f);
                EXPECT_EQ (clipPathB (0.0f, D, P, P2, t, 0.0f, 0.0f, 0.0f), 0.0f);
            }
}

TEST (EngineMath, DeltaIsTheDistanceFromTheClipLevelToTheFoldedSignal)
{
    const auto t = threshold (0.5f);

    // The delta keeps the sign of the overshoot: 0.75 folds to 0.25, which lies 0.25 under T, so
    // whole and positive are 0.25; the mirrored input -0.75 puts -0.25 into whole and negative
    // only.
    const auto inside = deltaOf (0.4f, 0.0f, t);
    EXPECT_EQ (inside.whole, 0.0f);
    EXPECT_EQ (inside.positive, 0.0f);
    EXPECT_EQ (inside.negative, 0.0f);

    const auto over = deltaOf (0.75f, 0.0f, t); // folds to 0.25
    EXPECT_FLOAT_EQ (over.whole, 0.25f);
    EXPECT_FLOAT_EQ (over.positive, 0.25f);
    EXPECT_EQ (over.negative, 0.0f);

    const auto under = deltaOf (-0.75f, 0.0f, t);
    EXPECT_FLOAT_EQ (under.whole, -0.25f);
    EXPECT_EQ (under.positive, 0.0f);
    EXPECT_FLOAT_EQ (under.negative, -0.25f);
}

TEST (EngineMath, PathBEqualsPathABelowThreeQuartersOfTheThresholdWithoutPhat2)
{
    const auto t = threshold (0.5f);
    std::mt19937 rng (3);
    // 0.374 stays just below 0.375, three quarters of T; there path B must ignore its three
    // filtered inputs, drawn at random here, and match path A bit for bit.
    std::uniform_real_distribution<float> dist (-0.374f, 0.374f);
    std::uniform_real_distribution<float> other (-1.0f, 1.0f);

    for (int i = 0; i < 2000; ++i)
    {
        const float x = dist (rng);
        const float D = std::abs (other (rng)) * 3.0f;
        const float P = std::abs (other (rng));
        EXPECT_EQ (clipPathB (x, D, P, 0.0f, t, other (rng), other (rng), other (rng)), clipPathA (x, D, P, 0.0f, t));
    }

    // From 1.25 T on the full difference between filtered and unfiltered delta applies.
    const float x = 0.7f, D = 0.5f;
    // x = 0.7 is 1.4 T, past 1.25 T. The filtered positive delta is raised 0.1 above the
    // unfiltered one, so the whole 0.1 * D comes off the clip result before refolding.
    const auto delta = deltaOf (x, 0.0f, t);
    EXPECT_FLOAT_EQ (clipPathB (x, D, 0.0f, 0.0f, t, delta.positive + 0.1f, 0.0f, delta.whole),
                     refold (clipRule (x, D, 0.0f, t) - 0.1f * D, 0.0f, t));
}

// Saturation weights.
struct WeightCase
{
    // x and y are the pad position; eL to eX are the levels of the four characters, 0 for muted
    // and 1 for on as the case names use them; wL to wX are the expected weights.
    const char* name;
    float x, y, eL, eJ, eO, eX;
    float wL, wJ, wO, wX;
};

// Each case is named after its name field, as set by the lambda at the end of the instantiation.
class SaturationWeightCases : public ::testing::TestWithParam<WeightCase> {};

TEST_P (SaturationWeightCases, CornerSharesAndRedistribution)
{
    const auto& c = GetParam();
    // The last argument is the bypass flag, which is off for every case here.
    const auto w = saturationWeights (c.x, c.y, c.eL, c.eJ, c.eO, c.eX, false);

    EXPECT_FALSE (w.bypassAll);
    EXPECT_NEAR (w.linear, c.wL, 1.0e-6f);
    EXPECT_NEAR (w.jfet, c.wJ, 1.0e-6f);
    EXPECT_NEAR (w.opamp, c.wO, 1.0e-6f);
    EXPECT_NEAR (w.transformer, c.wX, 1.0e-6f);
    EXPECT_NEAR (w.linear + w.jfet + w.opamp + w.transformer, 1.0f, 1.0e-6f);
    // A character counts as on only when its weight exceeds 1e-4, so a weight that has ramped down
    // to almost nothing switches it off.
    EXPECT_EQ (w.jfetOn, c.wJ > 1.0e-4f);
    EXPECT_EQ (w.opampOn, c.wO > 1.0e-4f);
    EXPECT_EQ (w.transformerOn, c.wX > 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (
    EngineMath, SaturationWeightCases,
    ::testing::Values (
        WeightCase { "LinearCorner", 0, 1, 1, 1, 1, 1, 1, 0, 0, 0 },
        WeightCase { "JfetCorner", 1, 1, 1, 1, 1, 1, 0, 1, 0, 0 },
        WeightCase { "OpampCorner", 0, 0, 1, 1, 1, 1, 0, 0, 1, 0 },
        WeightCase { "TransformerCorner", 1, 0, 1, 1, 1, 1, 0, 0, 0, 1 },
        WeightCase { "Centre", 0.5f, 0.5f, 1, 1, 1, 1, 0.25f, 0.25f, 0.25f, 0.25f },
        WeightCase { "LinearMutedGoesHalfToEachNeighbour", 0, 1, 0, 1, 1, 1, 0, 0.5f, 0.5f, 0 },
        WeightCase { "LinearAndJfetMutedOpampOffGoesToTheOppositeCorner", 0, 1, 0, 0, 0, 1, 0, 0, 0, 1 },
        WeightCase { "CentreWithJfetMuted", 0.5f, 0.5f, 1, 0, 1, 1, 0.375f, 0, 0.25f, 0.375f },
        WeightCase { "HalfMutedLinearDuringARamp", 0, 1, 0.5f, 1, 1, 1, 0.5f, 0.25f, 0.25f, 0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (EngineMath, SaturationAllMutedOrBypassedPassesThrough)
{
    for (const bool bypassed : { false, true })
    {
        // Either the bypass flag or all four levels at zero must produce the all-bypass result.
        const auto w = bypassed ? saturationWeights (0.3f, 0.6f, 1, 1, 1, 1, true)
                                : saturationWeights (0.3f, 0.6f, 0, 0, 0, 0, false);
        EXPECT_TRUE (w.bypassAll);
        EXPECT_EQ (w.linear + w.jfet + w.opamp + w.transformer, 0.0f);
        EXPECT_FALSE (w.jfetOn || w.opampOn || w.transformerOn);

        SaturationChannelState state;
        // The Transformer state starts at 0.5 and must halve to 0.25 even though the sample passes
        // through untouched, so the filter keeps decaying during a bypass.
        state.transformerLowPass = 0.5f;
        SaturationCoefficients c { 0.1f, 0.5f, 0.2f };
        SaturationTick tick;
        tick.weights = w;
        tick.threshold = threshold (0.5f);

        EXPECT_EQ (saturateSample (0.3f, state, c, tick), 0.3f);
        EXPECT_FLOAT_EQ (state.transformerLowPass, 0.25f); // decays with c2
    }
}

TEST (EngineMath, SaturationCurvesAtWorkedValues)
{
    const float T = 0.5f;
    const auto t = threshold (T);

    // JFET alone, polarity +1, y = T.
    EXPECT_FLOAT_EQ (jfetCurve (T, 1.0f, t.invT), 1.486f * T);
    // Flipped: the even part is mirrored.
    EXPECT_FLOAT_EQ (jfetCurve (T, -1.0f, t.invT), 1.486f * 0.3f * T);

    // OpAmp "Retro" alone, y = T.
    EXPECT_FLOAT_EQ (opampCurve (T, 0.0f, 1.0f, t), 1.337f * T * (0.6366197f + 0.08f + 0.28338033f));
    // "On" adds the low band back unshaped: a signal equal to its low-pass is only scaled.
    EXPECT_FLOAT_EQ (opampCurve (0.2f, 0.2f, 0.0f, t), 1.337f * 0.2f);
    // The shaper limits at +-T.
    EXPECT_EQ (opampShape (3.0f, T, t.invT), T);
    // Beyond the limit the shaper returns exactly plus or minus T.
    EXPECT_EQ (opampShape (-3.0f, T, t.invT), -T);

    // Transformer: its low-pass state follows the limited sine with c2.
    float s = 0.0f;
    // The state starts at zero and reaches the shaped value within this one call; the output is
    // 0.737 times that state.
    const float out = transformerCurve (T, 0.0f, 1.0f, 1.0f, s, t);
    const float sn = fastSine (T * t.w);
    EXPECT_FLOAT_EQ (s, T * sn * (1.0f - 0.1f * sn));
    EXPECT_FLOAT_EQ (out, 0.737f * s);
}

TEST (EngineMath, SaturationStageAtTheLinearCornerPassesTheSignalUnchanged)
{
    // Default tick and state, at the linear corner: every sample, including one exactly at T, must
    // come back bit for bit.
    SaturationTick tick;
    tick.threshold = threshold (0.7f);
    tick.weights = saturationWeights (0.0f, 1.0f, 1, 1, 1, 1, false);
    SaturationChannelState state;
    const auto c = saturationCoefficientsFor (48000.0);

    for (float y : { 0.0f, 0.3f, -0.69f, 0.7f, 0.123456f })
        EXPECT_EQ (saturateSample (y, state, c, tick), y);
}

namespace
{
// Samples a one-pole y += (x - y) c takes to rise by 1 - 1/e of a unit step.
int samplesToRiseOneTimeConstant (float c)
{
    // The target is about 0.632. The cap of one million steps ends the loop if the coefficient is
    // zero or negative and never reaches the target.
    const float target = 1.0f - (float) std::exp (-1.0);
    float y = 0.0f;
    int n = 0;

    while (y < target && n < 1000000)
    {
        y = y + (1.0f - y) * c;
        ++n;
    }

    return n;
}

// Magnitude of the one-pole's response at frequencyHz.
double onePoleMagnitude (float c, double frequencyHz, double rate)
{
    // The magnitude of y = c x + (1 - c) y[n-1] at angular frequency w, that is c over |1 - (1 -
    // c) e^(-jw)|.
    const double w = 2.0 * 3.141592653589793 * frequencyHz / rate;
    const double re = 1.0 - (1.0 - c) * std::cos (w), im = (1.0 - c) * std::sin (w);
    return c / std::sqrt (re * re + im * im);
}
} // namespace

TEST (EngineMath, SaturationFiltersKeepTheirTimeConstantsAtEveryRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        const auto c = saturationCoefficientsFor (rate);

        // The follower: 5 ms.
        EXPECT_NEAR (samplesToRiseOneTimeConstant (c.follower), 0.005 * rate, 1.0);

        // The OpAmp low-pass: 3 dB down at 80 Hz.
        EXPECT_NEAR (onePoleMagnitude (c.opampLowPass, 80.0, rate), std::sqrt (0.5), 0.005);

        // The Transformer low-pass: its 15 kHz time constant, but never
        // shorter than one sample.
        const double transformerSamples = std::max (1.0, rate / (2.0 * 3.141592653589793 * 15000.0));
        // At 44100 Hz, 44100 / (2 pi * 15000) is about 0.47, so the floor of one sample applies;
        // at 384000 Hz it is about 4.07 samples.
        EXPECT_NEAR (samplesToRiseOneTimeConstant (c.transformerLowPass), transformerSamples, 1.0);
        // The low-pass must not add gain at 20 Hz.
        EXPECT_LT (onePoleMagnitude (c.transformerLowPass, 20.0, rate), 1.0 + 1.0e-6);
    }

    // Rates up to 1000 Hz, and rates that are no rate at all, count as 1000 Hz.
    const auto at1k = saturationCoefficientsFor (1000.0);
    // At 1000 Hz, 5 ms is exactly 5 samples.
    EXPECT_EQ (samplesToRiseOneTimeConstant (at1k.follower), 5);

    // 500 Hz, 1 Hz, zero, a negative rate and NaN must all give the 1000 Hz coefficients exactly.
    for (const double rate : { 500.0, 1.0, 0.0, -48000.0, (double) NAN })
    {
        SCOPED_TRACE (rate);
        const auto c = saturationCoefficientsFor (rate);
        EXPECT_EQ (c.follower, at1k.follower);
        EXPECT_EQ (c.transformerLowPass, at1k.transformerLowPass);
        EXPECT_EQ (c.opampLowPass, at1k.opampLowPass);
    }
}
