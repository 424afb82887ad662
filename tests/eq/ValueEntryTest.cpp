/*
 * Tests the value-entry helpers: wheel step sizes that shrink as the time since the previous wheel
 * event grows, and conversions between frequencies, note names and cents offsets. Both step
 * functions store the time of every call in one shared last-event time. So each wheel case first
 * makes a reference call at a fresh time, then measures the step at a known gap after it. The note
 * cases cover rounding to the nearest note, the accepted note range, and rejected or non-finite
 * input, where the parser must leave its out value unchanged.
 */
#include "eq/ValueEntry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Far enough apart that no case is timed from another one.
double freshTime()
{
    // Starts far from zero and advances 100000 ms per call, far beyond the 500 ms gap limit, so no
    // case is timed from the previous case's last event.
    static double t = 1.0e9;
    t += 100000.0;
    return t;
}

float noteHz (int noteNumber)
{
    // Equal temperament: note 69 is 440 Hz and 12 notes double the frequency, so note 60 is about
    // 261.63 Hz.
    return 440.0f * std::pow (2.0f, (float) (noteNumber - 69) / 12.0f);
}

constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();
constexpr float infValue = std::numeric_limits<float>::infinity();
} // namespace

TEST (EqWheelStep, StepFollowsTheGapSinceThePreviousWheelEvent)
{
    struct Case
    {
        double gapMs;
        bool shift, smooth;
        float fine, coarse, timeConstant, smoothFactor;
        float expected;
    };

    // Builds a case with fine 0.1, coarse 5, time constant 26 ms and the given smooth factor. The
    // step is fine + (coarse - fine) * exp(-gap / timeConstant), with the gap held to 0..500 ms.
    const auto knob = [] (double gap, bool shift, bool smooth, float expected) {
        return Case { gap, shift, smooth, 0.1f, 5.0f, 26.0f, 0.033333335f, expected };
    };

    // Shift divides by four but never goes below fine: at 600 ms the step is about 0.1, and a
    // quarter of it is raised back to 0.1. Smooth then multiplies the result. With fine equal to
    // coarse the gap has no effect, and a 40 ms gap at a 40 ms constant gives 1 + 11/e.
    const Case cases[] = {
        knob (5.0, false, false, 0.1f + 4.9f * std::exp (-5.0f / 26.0f)),     // about 4.14
        knob (0.0, false, false, 5.0f),
        knob (-20.0, false, false, 5.0f),                                     // a clock step back counts as no gap
        knob (600.0, false, false, 0.1f + 4.9f * std::exp (-500.0f / 26.0f)), // about 0.1
        knob (500.0, false, false, 0.1f + 4.9f * std::exp (-500.0f / 26.0f)),
        knob (0.0, true, false, 1.25f),                                       // Shift quarters...
        knob (600.0, true, false, 0.1f),                                      // ...but never below fine
        knob (0.0, false, true, 5.0f * 0.033333335f),
        knob (600.0, true, true, 0.1f * 0.033333335f),                        // smooth applies after Shift, below fine
        Case { 3.0, false, false, 6.0f, 6.0f, 26.0f, 0.3f, 6.0f },            // EQ slope: always 6
        Case { 3.0, false, true, 6.0f, 6.0f, 26.0f, 0.3f, 1.8f },
        Case { 40.0, false, false, 1.0f, 12.0f, 40.0f, 0.3f, 1.0f + 11.0f * std::exp (-1.0f) },
    };

    for (const auto& c : cases)
    {
        const auto t0 = freshTime();
        // Sets the shared last-event time to t0, so the next call measures exactly c.gapMs.
        smoothedWheelStepAt (t0, false, false, c.fine, c.coarse, c.timeConstant, c.smoothFactor);
        const auto step = smoothedWheelStepAt (t0 + c.gapMs, c.shift, c.smooth, c.fine, c.coarse, c.timeConstant, c.smoothFactor);

        EXPECT_NEAR (step, c.expected, 1.0e-4f) << "gap " << c.gapMs << " shift " << c.shift << " smooth " << c.smooth;
        // Each call stores its own time, even for a negative gap that counts as zero.
        EXPECT_EQ (getLastWheelEventMs(), t0 + c.gapMs);
    }
}

TEST (EqWheelStep, LogRangeStepGrowsFromBottomToTopOfTheRange)
{
    struct Case
    {
        double gapMs;
        bool shift, smooth;
        float value, start, end;
        float expected;
    };

    // A value's position on the log range is raised to the power 1.02, scaled by 0.78 and offset
    // by 0.22, giving 0.22 at the range start and 1 at its end. The geometric middle gives about
    // 0.605.
    const auto midPosition = (float) (std::pow (0.5, 1.02) * 0.78 + 0.22);
    // The base step is 0.014 + 0.406 * exp(-gap / 40), so 0.42 with no gap. At the 500 ms cap it
    // is about 0.014.
    const auto slowBase = 0.406f * std::exp (-500.0f / 40.0f) + 0.014f;

    // Shift quarters 0.42 to 0.105 but never goes below 0.014, and smooth multiplies by 0.3,
    // giving 0.126. A non-finite value or end, or a start that is zero, negative or not below the
    // end, falls back to the middle position.
    const Case cases[] = {
        { 0.0, false, false, 40.0f, 0.05f, 40.0f, 0.42f },
        { 0.0, false, false, 0.05f, 0.05f, 40.0f, 0.22f * 0.42f },
        { 0.0, false, false, std::sqrt (0.05f * 40.0f), 0.05f, 40.0f, midPosition * 0.42f },
        { 0.0, false, false, 1000.0f, 0.05f, 40.0f, 0.42f },              // limited to the range end
        { 0.0, false, false, 0.0f, 0.05f, 40.0f, 0.22f * 0.42f },         // limited to the range start
        { 900.0, false, false, 40.0f, 0.05f, 40.0f, slowBase },
        { 0.0, true, false, 40.0f, 0.05f, 40.0f, 0.105f },
        { 900.0, true, false, 40.0f, 0.05f, 40.0f, 0.014f },
        { 0.0, false, true, 40.0f, 0.05f, 40.0f, 0.126f },
        { 40.0, false, false, 40.0f, 0.05f, 40.0f, 0.406f * std::exp (-1.0f) + 0.014f },
        // No usable log scale: the middle position.
        { 0.0, false, false, nanValue, 0.05f, 40.0f, midPosition * 0.42f },
        { 0.0, false, false, infValue, 0.05f, 40.0f, midPosition * 0.42f },
        { 0.0, false, false, 1.0f, 0.05f, infValue, midPosition * 0.42f },
        { 0.0, false, false, 1.0f, 2.0f, 2.0f, midPosition * 0.42f },
        { 0.0, false, false, 1.0f, 2.0f, 1.0f, midPosition * 0.42f },
        { 0.0, false, false, 1.0f, 0.0f, 40.0f, midPosition * 0.42f },
        { 0.0, false, false, 1.0f, -1.0f, 40.0f, midPosition * 0.42f },
    };

    for (const auto& c : cases)
    {
        const auto t0 = freshTime();
        // The reference call uses valid range values, so only its timestamp matters to the
        // measured call.
        logRangeWheelStepAt (t0, false, false, 1.0f, 0.05f, 40.0f);
        const auto step = logRangeWheelStepAt (t0 + c.gapMs, c.shift, c.smooth, c.value, c.start, c.end);

        EXPECT_TRUE (std::isfinite (step));
        EXPECT_NEAR (step, c.expected, 1.0e-5f) << "value " << c.value << " range " << c.start << ".." << c.end
                                                << " gap " << c.gapMs << " shift " << c.shift << " smooth " << c.smooth;
    }
}

TEST (EqWheelStep, BothStepFunctionsShareThePreviousEventTime)
{
    // A knob's wheel event right after one on an EQ node's Q is timed from the node's event...
    auto t0 = freshTime();
    // The log-range call sets the time the knob step then measures its 5 ms gap from.
    logRangeWheelStepAt (t0, false, false, 1.0f, 0.05f, 40.0f);
    EXPECT_NEAR (smoothedWheelStepAt (t0 + 5.0, false, false, 0.1f, 5.0f, 26.0f, 0.033333335f),
                 0.1f + 4.9f * std::exp (-5.0f / 26.0f), 1.0e-4f);

    // ...and the other way round.
    t0 = freshTime();
    smoothedWheelStepAt (t0, false, false, 0.1f, 5.0f, 26.0f, 0.033333335f);
    EXPECT_NEAR (logRangeWheelStepAt (t0 + 40.0, false, false, 40.0f, 0.05f, 40.0f), 0.406f * std::exp (-1.0f) + 0.014f, 1.0e-5f);
}

TEST (EqWheelStep, MouseEventVersionsUseTheClockAndTheShiftKey)
{
    juce::Component component;

    const auto eventWith = [&] (juce::ModifierKeys mods) {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &component, &component, now, {}, now, 1, false);
    };

    const auto plainEvent = eventWith ({});
    const auto shiftEvent = eventWith (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));

    // A time constant far above the 500 ms limit makes the step independent of the real gap.
    const auto before = juce::Time::getMillisecondCounterHiRes();
    // With a time constant of 1e9 ms, exp(-gap / 1e9) is about 1 for any real gap, so the step is
    // coarse 5, Shift gives 1.25 and Shift with smooth gives 1.25 * 0.3 = 0.375.
    EXPECT_NEAR (smoothedWheelStep (plainEvent, false, 0.1f, 5.0f, 1.0e9f, 0.3f), 5.0f, 1.0e-4f);
    EXPECT_NEAR (smoothedWheelStep (shiftEvent, false, 0.1f, 5.0f, 1.0e9f, 0.3f), 1.25f, 1.0e-4f);
    EXPECT_NEAR (smoothedWheelStep (shiftEvent, true, 0.1f, 5.0f, 1.0e9f, 0.3f), 0.375f, 1.0e-4f);
    const auto after = juce::Time::getMillisecondCounterHiRes();

    // The stored time falls between the two hi-res counter readings, so these versions time each
    // call with that counter, not with the event's own time.
    EXPECT_GE (getLastWheelEventMs(), before);
    EXPECT_LE (getLastWheelEventMs(), after);

    // The log-range step is at most its immediate-repeat size and at least its slow size.
    const auto qStep = logRangeWheelStep (plainEvent, false, 40.0f, 0.05f, 40.0f);
    EXPECT_LE (qStep, 0.42f + 1.0e-6f);
    EXPECT_GE (qStep, 0.014f);
    EXPECT_LE (logRangeWheelStep (shiftEvent, false, 40.0f, 0.05f, 40.0f), 0.105f + 1.0e-6f);
    // The log-range mouse versions also update the shared time.
    EXPECT_GE (getLastWheelEventMs(), after);
}

TEST (EqNoteText, FrequencyToNoteName)
{
    // Names use sharps only, and C4 is 261.63 Hz. 452 Hz is about 47 cents above A4 and stays A4,
    // while 454 Hz, about 54 cents above, rounds up to A#4. Frequencies down to 1 Hz and up to 96
    // kHz are named beyond the MIDI range; anything below 1 Hz, or not finite, gives an empty
    // name.
    const std::pair<float, const char*> cases[] = {
        { 440.0f, "A4" },   { 261.63f, "C4" },  { 27.5f, "A0" },       { 138.59f, "C#3" }, { 466.16f, "A#4" },
        { 8.1758f, "C-1" }, { 1.0f, "C-4" },    { 12543.85f, "G9" },   { 96000.0f, "F#12" }, { 452.0f, "A4" },
        { 454.0f, "A#4" },  { 0.5f, "" },       { 0.99f, "" },         { 0.0f, "" },        { -440.0f, "" },
        { nanValue, "" },        { infValue, "" },        { -infValue, "" },
    };

    for (const auto& [hz, name] : cases)
        EXPECT_EQ (frequencyToNoteName (hz), juce::String (name)) << hz;
}

TEST (EqNoteText, CentsOffsetText)
{
    // Cents are measured from the nearest note and rounded: 446 Hz is about 23.4 cents above A4
    // and becomes +23.
    const std::pair<float, const char*> cases[] = {
        { 440.0f, "0 ct" },  { 446.0f, "+23 ct" }, { 435.0f, "-20 ct" }, { 261.63f, "0 ct" },
        { 1.0f, "-38 ct" },  { 0.5f, "" },         { nanValue, "" },          { infValue, "" },          { -3.0f, "" },
    };

    for (const auto& [hz, text] : cases)
        EXPECT_EQ (centsOffsetText (hz), juce::String (text)) << hz;

    // Between two notes the offset never leaves -50..+50.
    for (float hz = 20.0f; hz < 20000.0f; hz *= 1.0137f)
    {
        const auto cents = centsOffsetText (hz).upToFirstOccurrenceOf (" ", false, false).getIntValue();
        EXPECT_LE (std::abs (cents), 50) << hz;
    }
}

TEST (EqNoteText, EveryNoteRoundTripsThroughItsName)
{
    for (int note = 0; note <= 127; ++note)
    {
        const auto hz = noteHz (note);
        const auto name = frequencyToNoteName (hz);
        float parsed = -1.0f;

        ASSERT_TRUE (parseNoteNameToHz (name, parsed)) << note << " " << name;
        EXPECT_FLOAT_EQ (parsed, hz) << name;
        EXPECT_EQ (centsOffsetText (hz), "0 ct") << name;
        // A factor of 1.02 is about 34 cents sharp, which still rounds to the same note.
        EXPECT_EQ (frequencyToNoteName (hz * 1.02f), name) << "34 cents sharp of " << name;
    }
}

TEST (EqNoteText, ParseFrequencyText)
{
    // A k or K multiplies by 1000, and commas are dropped rather than read as decimal points, so
    // "12,5" gives 125. Text with no leading number gives 0, and in "3 kHz please" the unit is not
    // applied.
    const std::pair<const char*, float> cases[] = {
        { " 2.5 kHz ", 2500.0f }, { "2.5k", 2500.0f },  { "2.5K", 2500.0f },  { "20 k", 20000.0f }, { "1,200", 1200.0f },
        { "1,000k", 1.0e6f },     { "12,5", 125.0f },   { "250 Hz", 250.0f }, { "250hz", 250.0f },  { "440", 440.0f },
        { "  440.5  ", 440.5f },  { "khz", 0.0f },      { "k", 0.0f },        { "abc", 0.0f },      { "-3", -3.0f },
        { "0.002k", 2.0f },       { "3 kHz please", 3.0f },
    };

    for (const auto& [text, hz] : cases)
        EXPECT_FLOAT_EQ (parseFrequencyText (text), hz) << "'" << text << "'";

    // Input that is empty, or holds only whitespace or commas, gives NaN rather than 0, so a
    // caller can tell it apart from a real zero.
    for (auto* empty : { "", " ", ",", ",,,", "\t\n" })
        EXPECT_TRUE (std::isnan (parseFrequencyText (empty))) << "'" << empty << "'";
}

TEST (EqNoteText, ParseNoteNameAcceptsNotesFromCMinus1ToG9)
{
    // Names map to MIDI note numbers, C-1 as 0 and G9 as 127. Letters may be any case, spaces may
    // sit between the letter, accidental and octave, and A#4, Bb4 and BB4 are the same note.
    const std::pair<const char*, float> cases[] = {
        { "A4", 440.0f },          { "a4", 440.0f },          { "  A4  ", 440.0f },     { "C-1", noteHz (0) },
        { "G9", noteHz (127) },    { "C#3", noteHz (49) },    { "Db 2", noteHz (37) },  { "g # -1", noteHz (8) },
        { "Bb4", noteHz (70) },    { "A#4", noteHz (70) },    { "BB4", noteHz (70) },   { "B#4", noteHz (60) },
        { "Cb4", noteHz (71) },    { "C4x", noteHz (60) },    { "Cx", noteHz (12) },    { "C+4", noteHz (60) },
        { "e 0", noteHz (16) },    { "F#  7", noteHz (102) },
    };

    for (const auto& [text, hz] : cases)
    {
        float out = -1.0f;
        EXPECT_TRUE (parseNoteNameToHz (text, out)) << "'" << text << "'";
        EXPECT_FLOAT_EQ (out, hz) << "'" << text << "'";
    }

    float cMinus1 = 0.0f;
    ASSERT_TRUE (parseNoteNameToHz ("C-1", cMinus1));
    // Checks the lowest note against an absolute frequency rather than against noteHz alone.
    EXPECT_NEAR (cMinus1, 8.1758f, 1.0e-3f);
}

TEST (EqNoteText, ParseNoteNameRejectsOtherTextAndLeavesTheOutValue)
{
    // Rejected inputs include notes above G9 or below C-1, an unknown letter, a missing letter or
    // octave, and octave numbers too large to hold in an int.
    const char* rejected[] = {
        "G#9", "Ab9 ", "C-2", "B-2", "C10", "H4", "4", "C", "#4", "", "   ", "Bb", "C #", "x", "\xc3\xa4" "4",
        "C99999999999999999999", "C-99999999999999999999", "C 2147483647", "C -2147483648",
    };

    for (auto* text : rejected)
    {
        // Preset to a marker so the test can confirm that a rejected name leaves the out value
        // untouched.
        float out = 123.0f;
        EXPECT_FALSE (parseNoteNameToHz (juce::String::fromUTF8 (text), out)) << "'" << text << "'";
        EXPECT_EQ (out, 123.0f) << "'" << text << "'";
    }
}
