/*
 * Tests the band-parameter routines against a real parameter tree: id spelling, clamping and
 * snapping on write, gesture order, skipping NaN fields, shape reset, the first-order slope check,
 * plain-value writes, and trees that lack parameters or hold them with another type. The fixture
 * owns a minimal processor, and its tree is built from createParameterLayout. A HostEventRecorder
 * on that processor logs "begin", "value" and "end" events as strings. Tests compare those strings
 * with lists built by gestureTriples. Recorders are created after any setup writes, so only the
 * routine under test is logged.
 */
#include "eq/EqBandRoutines.h"
#include "tests/eq/HostEventRecorder.h"
#include "tests/support/PlainValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The smallest processor that can own a parameter tree.
class TreeOwner : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return "TreeOwner"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

class EqBandRoutinesTest : public ::testing::Test
{
protected:
    // Declared before state on purpose: members are built in declaration order, and state takes a
    // reference to owner in its constructor.
    TreeOwner owner;
    // The layout comes from createParameterLayout, so the ranges, defaults and choice types these
    // tests see are those of the real parameters; the undo manager is null.
    juce::AudioProcessorValueTreeState state { owner, nullptr, "PARAMS", createParameterLayout() };

    // Looks a parameter up by id; the streamed id names the missing parameter in the failure
    // message.
    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = state.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // plain and setPlain work in range units (Hz, dB, Q) through the test helpers, not in the
    // normalised 0..1 values that getValue returns.
    float plain (const juce::String& id) { return vorla::test::plainValue (param (id)); }
    void setPlain (const juce::String& id, float value) { vorla::test::setPlainValue (param (id), value); }

    // Every band parameter of the tree with its current normalised value.
    std::vector<float> allBandValues()
    {
        // Values are pushed strip-major, then band, then field, so index = (strip *
        // numBandsPerStrip + band) * fieldCount + field; tests that locate a band inside this list
        // depend on this loop order.
        std::vector<float> values;

        for (auto* prefix : vorla::eqStripPrefixes)
            for (int band = 0; band < vorla::numBandsPerStrip; ++band)
                for (auto* suffix : vorla::bandFieldSuffixes)
                    values.push_back (param (makeBandParameterId (prefix, band, suffix)).getValue());

        return values;
    }
};

// Builds the expected log for consecutive, non-overlapping gestures. The base is an id with an
// empty suffix (for example "clipBand5"), so each entry reads like "begin clipBand5Type". Each
// suffix gets begin, value, end in that order, and suffixes follow the list order. The trailing
// spaces in the kind strings match the recorder's format.
std::vector<juce::String> gestureTriples (const juce::String& base, std::initializer_list<const char*> suffixes)
{
    std::vector<juce::String> expected;

    for (auto* suffix : suffixes)
        for (auto* kind : { "begin ", "value ", "end " })
            expected.push_back (kind + base + suffix);

    return expected;
}
} // namespace

// The band number is written in decimal between prefix and suffix with no separator, so band 3 of
// "preBand" with "FreqHz" gives "preBand3FreqHz".
TEST (EqBandParameterId, SpellsPrefixBandAndField)
{
    EXPECT_EQ (makeBandParameterId (juce::String ("preBand"), 3, juce::String ("FreqHz")), "preBand3FreqHz");
    EXPECT_EQ (makeBandParameterId (juce::String ("clipBand"), 0, juce::String ("Type")), "clipBand0Type");
    EXPECT_EQ (makeBandParameterId (juce::String ("outBand"), 7, juce::String ("InUse")), "outBand7InUse");
}

TEST_F (EqBandRoutinesTest, WriteBandOpensOneGesturePerParameterInFieldOrder)
{
    vorla::test::HostEventRecorder log (owner);

    // The EqBandSettings fields are type, frequency, gain, Q, slope order, bypass and in-use, in
    // that order; the expected log is the same order with one closed gesture per field.
    writeBandParameters (state, vorla::ids::clipBand, 5, EqBandSettings { 4, 3300.0f, -6.0f, 2.5f, 3, true, true });

    EXPECT_EQ (log.all(), gestureTriples (makeBandParameterId (vorla::ids::clipBand, 5, {}),
                                           { vorla::ids::bandType, vorla::ids::bandFreqHz, vorla::ids::bandGainDb, vorla::ids::bandQ,
                                             vorla::ids::bandSlopeOrder, vorla::ids::bandBypass, vorla::ids::bandInUse }));
}

TEST_F (EqBandRoutinesTest, WriteBandLimitsEveryFieldToItsRange)
{
    struct Case
    {
        EqBandSettings in;
        float type, freqHz, gainDb, q, slope, bypass, inUse;
    };

    // Row two checks the upper limits: type 9 becomes 6, 200000 Hz becomes 96000, 30 dB becomes
    // 24, slope 12 becomes 7, and Q 0 is raised to 0.05. Row three checks the lower limits: type
    // 0, 1 Hz, -24 dB, slope 0, and Q 100 cut to 40. Row four sends infinities to the range ends.
    // Row five checks snapping to legal values: 99.6 Hz is expected as 100 and Q 0.7071 as 0.707.
    const Case cases[] = {
        { { 4, 3300.0f, -6.0f, 2.5f, 3, true, true }, 4, 3300.0f, -6.0f, 2.5f, 3, 1, 1 },
        { { 9, 200000.0f, 30.0f, 0.0f, 12, false, false }, 6, 96000.0f, 24.0f, 0.05f, 7, 0, 0 },
        { { -2, -5.0f, -30.0f, 100.0f, -1, true, false }, 0, 1.0f, -24.0f, 40.0f, 0, 1, 0 },
        { { 1, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.707f, 7, false, true },
          1, 96000.0f, -24.0f, 0.707f, 7, 0, 1 },
        { { 0, 99.6f, 1.011f, 0.7071f, 0, false, true }, 0, 100.0f, 1.02f, 0.707f, 0, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("type " + std::to_string (c.in.type) + " freq " + std::to_string (c.in.freqHz));
        // Every case writes the same band (outBand2), so each row overwrites the previous one and
        // no reset is needed between cases.
        writeBandParameters (state, vorla::ids::outBand, 2, c.in);

        EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::outBand, 2, vorla::ids::bandType)), c.type);
        // The frequency tolerance is relative, 0.1% of the expected value: ±96 Hz at 96000 Hz and
        // ±0.001 Hz at 1 Hz.
        EXPECT_NEAR (plain (makeBandParameterId (vorla::ids::outBand, 2, vorla::ids::bandFreqHz)), c.freqHz, 1.0e-3f * c.freqHz);
        EXPECT_NEAR (plain (makeBandParameterId (vorla::ids::outBand, 2, vorla::ids::bandGainDb)), c.gainDb, 1.0e-4f);
        EXPECT_NEAR (plain (makeBandParameterId (vorla::ids::outBand, 2, vorla::ids::bandQ)), c.q, 1.0e-4f);
        EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::outBand, 2, vorla::ids::bandSlopeOrder)), c.slope);
        EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::outBand, 2, vorla::ids::bandBypass)), c.bypass);
        EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::outBand, 2, vorla::ids::bandInUse)), c.inUse);
    }
}

TEST_F (EqBandRoutinesTest, WriteBandTouchesNoOtherBand)
{
    // Both snapshots hold normalised values of every band of every strip, so a stray write to any
    // other band or strip shows up as a changed index.
    const auto before = allBandValues();
    writeBandParameters (state, vorla::ids::preBand, 7, EqBandSettings { 3, 50.0f, 3.0f, 1.0f, 2, false, true });
    const auto after = allBandValues();

    // Only the seven parameters of preBand7 (positions 49..55 of the strip-major list) change.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE ((i >= 49 && i <= 55) || before[i] == after[i]) << "index " << i;
}

TEST_F (EqBandRoutinesTest, NanFieldLeavesItsParameterAndWritesTheRest)
{
    // Known values are set first so that "left alone" can be told apart from "written with some
    // default"; the recorder starts after these writes so they are not logged.
    setPlain (makeBandParameterId (vorla::ids::preBand, 1, vorla::ids::bandFreqHz), 440.0f);
    setPlain (makeBandParameterId (vorla::ids::preBand, 1, vorla::ids::bandGainDb), -3.0f);
    vorla::test::HostEventRecorder log (owner);

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Frequency and gain are NaN. The expected log leaves out FreqHz and GainDb entirely, so a NaN
    // field opens no gesture at all, while the other five fields are still written.
    writeBandParameters (state, vorla::ids::preBand, 1, EqBandSettings { 2, nan, nan, 4.0f, 0, false, true });

    EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::preBand, 1, vorla::ids::bandFreqHz)), 440.0f);
    EXPECT_NEAR (plain (makeBandParameterId (vorla::ids::preBand, 1, vorla::ids::bandGainDb)), -3.0f, 1.0e-4f);
    EXPECT_NEAR (plain (makeBandParameterId (vorla::ids::preBand, 1, vorla::ids::bandQ)), 4.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::preBand, 1, vorla::ids::bandType)), 2.0f);
    EXPECT_EQ (log.all(), gestureTriples (makeBandParameterId (vorla::ids::preBand, 1, {}),
                                           { vorla::ids::bandType, vorla::ids::bandQ, vorla::ids::bandSlopeOrder, vorla::ids::bandBypass,
                                             vorla::ids::bandInUse }));
}

TEST_F (EqBandRoutinesTest, ResetShapeSetsGainQAndOnlyALowOrHighPassSlope)
{
    struct Case
    {
        int type;
        int slopeBefore;
        int slopeAfter;
    };

    // Only the low-pass and high-pass rows expect the slope to drop to 0; every other type keeps
    // the slope it had before the reset.
    const Case cases[] = {
        { vorla::bandTypeBell, 3, 3 },     { vorla::bandTypeLowShelf, 5, 5 }, { vorla::bandTypeHighShelf, 1, 1 },
        { vorla::bandTypeLowPass, 7, 0 },  { vorla::bandTypeHighPass, 3, 0 }, { vorla::bandTypeNotch, 2, 2 },
        { vorla::bandTypeBandPass, 6, 6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("type " + std::to_string (c.type));
        // Bypass is written as true so that the check on the bypass value below shows the reset
        // leaves bypass alone.
        writeBandParameters (state, vorla::ids::outBand, 4, EqBandSettings { c.type, 2000.0f, 9.0f, 6.0f, c.slopeBefore, true, true });

        vorla::test::HostEventRecorder log (owner);
        resetBandShape (state, vorla::ids::outBand, 4);

        EXPECT_NEAR (plain (makeBandParameterId (vorla::ids::outBand, 4, vorla::ids::bandGainDb)), 0.0f, 1.0e-5f);
        EXPECT_NEAR (plain (makeBandParameterId (vorla::ids::outBand, 4, vorla::ids::bandQ)), vorla::defaultBandQ, 0.001f);
        EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::outBand, 4, vorla::ids::bandSlopeOrder)), (float) c.slopeAfter);
        EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::outBand, 4, vorla::ids::bandType)), (float) c.type);
        EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::outBand, 4, vorla::ids::bandFreqHz)), 2000.0f);
        EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::outBand, 4, vorla::ids::bandBypass)), 1.0f);
        EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::outBand, 4, vorla::ids::bandInUse)), 1.0f);

        // A slope gesture is expected only when the slope value actually changes; in these cases
        // that is exactly the low-pass and high-pass rows.
        if (c.slopeBefore != c.slopeAfter)
            EXPECT_EQ (log.all(), gestureTriples (makeBandParameterId (vorla::ids::outBand, 4, {}),
                                                   { vorla::ids::bandGainDb, vorla::ids::bandQ, vorla::ids::bandSlopeOrder }));
        else
            EXPECT_EQ (log.all(),
                       gestureTriples (makeBandParameterId (vorla::ids::outBand, 4, {}), { vorla::ids::bandGainDb, vorla::ids::bandQ }));
    }
}

TEST_F (EqBandRoutinesTest, FirstOrderSlopeOnlyAtSixDbPerOctave)
{
    // Slope order 0 is the only order expected to count as first order; 1, 3 and 7 do not.
    const std::pair<int, bool> cases[] = { { 0, true }, { 1, false }, { 3, false }, { 7, false } };

    for (const auto& [slope, expected] : cases)
    {
        writeBandParameters (state, vorla::ids::clipBand, 0,
                             EqBandSettings { vorla::bandTypeLowPass, 500.0f, 0.0f, 1.0f, slope, false, true });
        EXPECT_EQ (isFirstOrderSlope (state, vorla::ids::clipBand, 0), expected) << "slope " << slope;
    }

    // A prefix with no parameters behind it reads as first order.
    EXPECT_TRUE (isFirstOrderSlope (state, "noSuchBand", 0));
}

TEST_F (EqBandRoutinesTest, PlainValueGoesThroughTheRangeWithoutAGesture)
{
    struct Case
    {
        juce::String id;
        float plainValue;
        float normalised;
    };

    // On the -24..24 dB gain range, 12 dB maps to (12 + 24) / 48 = 0.75. On the 0..7 slope range,
    // 3 maps to 3/7. The frequency rows check that out-of-range plain values clamp to 0 and 1.
    const Case cases[] = {
        { makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandFreqHz), 650.0f, 0.5f },
        { makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandFreqHz), 200000.0f, 1.0f },
        { makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandFreqHz), -10.0f, 0.0f },
        { makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandGainDb), 12.0f, 0.75f },
        { vorla::ids::threshold, 5.0f, 1.0f },
        { makeBandParameterId (vorla::ids::outBand, 3, vorla::ids::bandSlopeOrder), 3.0f, 3.0f / 7.0f },
        { vorla::ids::oscilloscopeManualInvPeak, 1.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        vorla::test::HostEventRecorder log (owner);
        setParameterPlainValue (&param (c.id), c.plainValue);

        EXPECT_NEAR (param (c.id).getValue(), c.normalised, 1.0e-4f) << c.id << " " << c.plainValue;
        // Each write must produce a single "value" event with no begin or end around it, so the
        // caller owns any gesture.
        EXPECT_EQ (log.all(), std::vector<juce::String> { juce::String ("value ") + c.id });
    }

    setPlain (makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandGainDb), 6.0f);
    // A NaN plain value must leave the parameter at its previous 6 dB.
    setParameterPlainValue (&param (makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandGainDb)),
                            std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR (plain (makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandGainDb)), 6.0f, 1.0e-4f);

    // A null parameter pointer must be accepted without effect; the test passes only if this call
    // returns.
    setParameterPlainValue (nullptr, 1.0f);
}

TEST (EqBandRoutinesPartialTree, MissingOrMistypedParametersAreSkipped)
{
    // A tree holding only some parameters of band 0, its "Type" as a float instead of a choice.
    TreeOwner owner;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Type is declared as a float from 0 to 6 with default 4 instead of a choice. The routines
    // skip it, so its normalised value stays 4/6 after the write.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandType), 1 }, "type", 0.0f, 6.0f, 4.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandGainDb), 1 }, "gain", -24.0f, 24.0f, 5.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandInUse), 1 }, "in use", false));
    juce::AudioProcessorValueTreeState state (owner, nullptr, "PARAMS", std::move (layout));

    vorla::test::HostEventRecorder log (owner);
    // Only GainDb and InUse exist with the expected types. The log expects gestures for just those
    // two, in field order, and the missing fields are passed over without error.
    writeBandParameters (state, vorla::ids::preBand, 0, EqBandSettings { 1, 100.0f, -12.0f, 1.0f, 4, true, true });

    EXPECT_EQ (log.all(),
               gestureTriples (makeBandParameterId (vorla::ids::preBand, 0, {}), { vorla::ids::bandGainDb, vorla::ids::bandInUse }));
    EXPECT_FLOAT_EQ (state.getParameter (makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandType))->getValue(), 4.0f / 6.0f);
    EXPECT_NEAR (state.getRawParameterValue (makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandGainDb))->load(), -12.0f,
                 1.0e-4f);
    EXPECT_EQ (state.getRawParameterValue (makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandInUse))->load(), 1.0f);

    // The "Type" is no choice, so the slope is not touched (and is missing anyway).
    log.clear();
    resetBandShape (state, vorla::ids::preBand, 0);
    EXPECT_EQ (log.all(), gestureTriples (makeBandParameterId (vorla::ids::preBand, 0, {}), { vorla::ids::bandGainDb }));
    EXPECT_NEAR (state.getRawParameterValue (makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandGainDb))->load(), 0.0f, 1.0e-5f);

    // With no slope parameter at all, the check falls back to reporting first order, as it does
    // for an unknown prefix.
    EXPECT_TRUE (isFirstOrderSlope (state, vorla::ids::preBand, 0));

    // A strip prefix that names nothing: no writes at all.
    log.clear();
    // Default-constructed settings with an unknown prefix: neither the write nor the reset may
    // emit any event.
    writeBandParameters (state, "noSuchBand", 0, EqBandSettings {});
    resetBandShape (state, "noSuchBand", 0);
    EXPECT_TRUE (log.all().empty());
}

TEST_F (EqBandRoutinesTest, TheDefaultQIsTheDefaultOfEveryBandsQParameter)
{
    // Resetting a band's shape gives it the Q a fresh band has.
    for (auto* prefix : vorla::eqStripPrefixes)
    {
        for (int band = 0; band < vorla::numBandsPerStrip; ++band)
        {
            auto& q = param (makeBandParameterId (prefix, band, vorla::ids::bandQ));
            // The Q that resetBandShape would write, snapped to the parameter's legal values, must
            // equal each Q parameter's own default converted to range units.
            const auto written = q.getNormalisableRange().snapToLegalValue (defaultBandQFor (band));
            EXPECT_NEAR (written, q.convertFrom0to1 (q.getDefaultValue()), 1.0e-5f)
                << prefix << band;
        }
    }

    // Band numbers out of range take the nearest band's Q.
    EXPECT_EQ (defaultBandQFor (-1), defaultBandQFor (0));
    // Band numbers are clamped, so -1 takes band 0's Q and numBandsPerStrip takes the last band's
    // Q.
    EXPECT_EQ (defaultBandQFor (vorla::numBandsPerStrip), defaultBandQFor (vorla::numBandsPerStrip - 1));
}
