/*
 * Tests the main rotary knobs: the bipolar mapping that puts 0 at the top of the arc, double-click
 * reset, and mouse-wheel stepping, each run against a real processor's parameter state. The
 * fixture builds a knob, runs configureMainKnob on it, sets its bounds and attaches it to a
 * parameter. Parameter events are recorded so each gesture can be checked as a begin/value/end
 * sequence. Wheel tests pass explicit timestamps to mouseWheelMoveAt, so the pace between notches
 * is set by the test rather than read from the clock.
 */
#include "editor/MainKnob.h"

#include "editor/KnobPainting.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/ValueEntry.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vorla::test;

TEST (MainKnobMappingTest, SplitPointIsWhereTheValueArcPointsUp)
{
    // The proportion at which the arc angle completes a full turn, which is straight up. It is
    // computed from the arc start and sweep, and knobTopProportion must match it so the split
    // point and the drawn top agree.
    const float fromAngles = (juce::MathConstants<float>::twoPi - vorla::knobArcStartAngle) / vorla::knobArcSweep;
    EXPECT_NEAR (vorla::knobTopProportion, (double) fromAngles, 1.0e-6);
}

// Values below 0 map linearly onto [0, p] and values above 0 onto [p, 1], so both halves of an
// asymmetric range meet at the top. On -60..20, -30 is halfway through the lower half and gives
// p*0.5, while 10 is halfway through the upper half and gives p + (1-p)*0.5.
TEST (MainKnobMappingTest, BipolarSplitBothWays)
{
    struct Case
    {
        double start, end, value, proportion;
    };

    const double p = vorla::knobTopProportion;
    // The -60..36 rows show that a different upper end only rescales the upper half: 18 still
    // lands midway between p and 1.
    const Case cases[] = {
        { -60.0, 20.0, -60.0, 0.0 },
        { -60.0, 20.0, -30.0, p * 0.5 },
        { -60.0, 20.0, 0.0, p },
        { -60.0, 20.0, 10.0, p + (1.0 - p) * 0.5 },
        { -60.0, 20.0, 20.0, 1.0 },
        { -60.0, 36.0, 0.0, p },
        { -60.0, 36.0, 18.0, p + (1.0 - p) * 0.5 },
        { -60.0, 36.0, 36.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + ".." + juce::String (c.end) + " at " + juce::String (c.value));
        EXPECT_NEAR (vorla::bipolarValueToProportion (c.value, c.start, c.end), c.proportion, 1.0e-12);
        // The inverse mapping is checked with a looser tolerance because it recovers a value from
        // a proportion.
        EXPECT_NEAR (vorla::bipolarProportionToValue (c.proportion, c.start, c.end), c.value, 1.0e-9);
    }

    // Out-of-travel proportions stop at the range ends.
    EXPECT_EQ (vorla::bipolarProportionToValue (-0.2, -60.0, 20.0), -60.0);
    EXPECT_EQ (vorla::bipolarProportionToValue (1.5, -60.0, 20.0), 20.0);
}

namespace
{
// A time on the millisecond counter after every wheel event so far (the
// wheel's pace is timed from the previous event anywhere in the process).
double laterThanAnyWheelEvent()
{
    // Adding 100000 ms to the later of the last wheel event and the current time makes the first
    // notch of a test count as following a long pause, whichever test ran before.
    return std::max (getLastWheelEventMs(), juce::Time::getMillisecondCounterHiRes()) + 100000.0;
}
} // namespace

// Each test gets a fresh processor. Knobs and their attachments are kept in vectors so they live
// for the whole test.
class MainKnobTest : public ::testing::Test
{
protected:
    VorlaZoralClipperProcessor processor;

    // The fixture owns the knob, so that its attachment (destroyed first) never
    // outlives it.
    VorlaMainKnobSlider* makeAttachedKnob (const char* id, bool bipolar)
    {
        // Since C++17, emplace_back returns a reference to the new unique_ptr, so get() yields a
        // raw pointer that stays valid while the vector owns the knob.
        auto* knob = knobs.emplace_back (std::make_unique<VorlaMainKnobSlider> (processor, id, bipolar)).get();
        configureMainKnob (*knob);
        knob->setBounds (0, 0, 100, 120);
        // The attachment links knob and parameter in both directions: setPlainValue moves the
        // knob, and knob gestures reach the parameter.
        attachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameterState, id, *knob));
        // Double-click returns to 0 by default; the range-limiting test overrides this value.
        knob->setDoubleClickReturnValue (true, 0.0);
        return knob;
    }

    // Dereferences without a check, so id must name a parameter in the processor's state.
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameterState.getParameter (id); }

    std::vector<std::unique_ptr<VorlaMainKnobSlider>> knobs;
    // Declared after knobs, so the attachments are destroyed before the knobs, as the ownership
    // comment above requires.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> attachments;
};

TEST_F (MainKnobTest, GainKnobPutsZeroStraightUpAndThresholdStaysLinear)
{
    auto input = makeAttachedKnob (vorla::ids::inputGainDb, true);
    auto threshold = makeAttachedKnob (vorla::ids::threshold, false);

    EXPECT_NEAR (input->valueToProportionOfLength (0.0), vorla::knobTopProportion, 1.0e-12);
    // Proportion 0.757 lies within 0.05 dB of 0 on the input gain mapping but not exactly on it.
    // setValue then snaps the result onto the grid.
    EXPECT_NEAR (input->proportionOfLengthToValue (0.757), 0.0, 0.05);
    input->setValue (input->proportionOfLengthToValue (0.757)); // lands on the 0.1 dB grid
    EXPECT_NEAR (input->getValue(), 0.0, 1.0e-9);
    EXPECT_DOUBLE_EQ (input->proportionOfLengthToValue (1.0), 20.0);

    // The threshold knob is not bipolar, so its -48..0 range maps linearly: 0 sits at proportion
    // 1, -24 at 0.5, and proportion 0.25 maps back to -36.
    EXPECT_DOUBLE_EQ (threshold->valueToProportionOfLength (0.0), 1.0);
    EXPECT_DOUBLE_EQ (threshold->valueToProportionOfLength (-24.0), 0.5);
    EXPECT_DOUBLE_EQ (threshold->proportionOfLengthToValue (0.25), -36.0);

    // A bipolar flag on a range that does not straddle 0 keeps the ordinary mapping.
    VorlaMainKnobSlider oneSided (processor, vorla::ids::threshold, true);
    oneSided.setRange (-48.0, 0.0);
    EXPECT_DOUBLE_EQ (oneSided.valueToProportionOfLength (-24.0), 0.5);
}

// For each knob starting at -12.3, a double-click must reach the parameter as exactly one
// begin/value/end gesture and leave both the parameter and the knob at 0.
TEST_F (MainKnobTest, DoubleClickResetsInsideOneGesture)
{
    for (const char* id : { vorla::ids::inputGainDb, vorla::ids::outputGainDb, vorla::ids::threshold, vorla::ids::delta })
    {
        SCOPED_TRACE (id);
        // Every id except threshold is built bipolar, matching how the other tests create these
        // knobs.
        auto knob = makeAttachedKnob (id, std::string (id) != vorla::ids::threshold);
        setPlainValue (param (id), -12.3f);

        ParameterEventRecorder recorder (param (id));
        knob->mouseDoubleClick (makeMouseEvent (*knob, {}, 2));

        EXPECT_EQ (recorder.events, (std::vector<juce::String> { "begin", "value", "end" }));
        EXPECT_FLOAT_EQ (plainValue (param (id)), 0.0f);
        EXPECT_DOUBLE_EQ (knob->getValue(), 0.0);
    }
}

// The return value is clamped into the range before it is applied: 12 becomes the top value 0, and
// -100 becomes the bottom value -48.
TEST_F (MainKnobTest, DoubleClickValueOutsideTheRangeIsLimitedFirst)
{
    auto threshold = makeAttachedKnob (vorla::ids::threshold, false);
    threshold->setDoubleClickReturnValue (true, 12.0);
    setPlainValue (param (vorla::ids::threshold), -20.0f);

    threshold->mouseDoubleClick (makeMouseEvent (*threshold, {}, 2));
    EXPECT_FLOAT_EQ (plainValue (param (vorla::ids::threshold)), 0.0f);

    threshold->setDoubleClickReturnValue (true, -100.0);
    threshold->mouseDoubleClick (makeMouseEvent (*threshold, {}, 2));
    EXPECT_FLOAT_EQ (plainValue (param (vorla::ids::threshold)), -48.0f);
}

TEST_F (MainKnobTest, WheelStepsThroughTheSmoothedStepAndLandsOnTheGrid)
{
    auto knob = makeAttachedKnob (vorla::ids::inputGainDb, true);
    auto& gain = param (vorla::ids::inputGainDb);
    const auto event = makeMouseEvent (*knob);
    // t0 lies far after any earlier wheel event, so the first notch counts as following a pause.
    const double t0 = laterThanAnyWheelEvent();

    // A first notch after a pause steps by the fine 0.1 dB.
    knob->mouseWheelMoveAt (t0, event, makeWheel (0.1f));
    {
        ParameterEventRecorder recorder (gain);
        // 600 ms after the previous notch still counts as slow, so the value goes from 0.1 to 0.2,
        // and the notch is sent as one whole gesture.
        knob->mouseWheelMoveAt (t0 + 600.0, event, makeWheel (0.1f));
        EXPECT_EQ (recorder.events, (std::vector<juce::String> { "begin", "value", "end" }));
    }
    EXPECT_NEAR (plainValue (gain), 0.2f, 1.0e-5f);

    // A notch right after it steps by the coarse 5 dB, one 5 ms later by
    // less, always on the 0.1 dB grid.
    knob->mouseWheelMoveAt (t0 + 600.0, event, makeWheel (0.1f));
    EXPECT_NEAR (plainValue (gain), 5.2f, 1.0e-4f);
    knob->mouseWheelMoveAt (t0 + 605.0, event, makeWheel (0.1f));
    const float afterQuickNotch = plainValue (gain);
    // The step decays from coarse toward fine with the time since the last notch. At 5 ms it is
    // 0.1 + 4.9*exp(-5/26), about 4.14 dB. The 0.05 tolerance covers snapping to the 0.1 grid.
    EXPECT_NEAR (afterQuickNotch - 5.2f, 0.1f + 4.9f * std::exp (-5.0f / 26.0f), 0.05f + 1.0e-4f);
    // Checks the value is a multiple of 0.1 by comparing ten times the value with its rounded
    // form.
    EXPECT_NEAR (afterQuickNotch * 10.0f, std::round (afterQuickNotch * 10.0f), 1.0e-3f);

    // A negative and a purely horizontal delta both lower it.
    knob->mouseWheelMoveAt (t0 + 605.0, event, makeWheel (-0.1f));
    // Still zero interval, so the step down is the full coarse 5 dB.
    EXPECT_NEAR (plainValue (gain), afterQuickNotch - 5.0f, 1.0e-4f);
    // With deltaY at 0, the horizontal delta of 0.3 is used and lowers the value by another coarse
    // step.
    knob->mouseWheelMoveAt (t0 + 605.0, event, makeWheel (0.0f, 0.3f));
    EXPECT_NEAR (plainValue (gain), afterQuickNotch - 10.0f, 1.0e-4f);

    // Both deltas zero: nothing happens.
    const float before = plainValue (gain);
    ParameterEventRecorder recorder (gain);
    // No gesture at all is sent: not even a begin/end pair.
    knob->mouseWheelMoveAt (t0 + 605.0, event, makeWheel (0.0f, 0.0f));
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (plainValue (gain), before);
}

TEST_F (MainKnobTest, WheelShiftQuartersAndStopsAtTheRangeEnds)
{
    auto knob = makeAttachedKnob (vorla::ids::outputGainDb, true);
    auto& gain = param (vorla::ids::outputGainDb);
    const auto event = makeMouseEvent (*knob);
    const auto shifted = makeMouseEvent (*knob, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    const double t0 = laterThanAnyWheelEvent();

    // Sets the last-event time to t0, so every later notch at t0 has zero interval and gets the
    // coarse step.
    knob->mouseWheelMoveAt (t0, event, makeWheel (0.1f)); // primes the quick pace
    setPlainValue (gain, 0.0f);
    knob->mouseWheelMoveAt (t0, shifted, makeWheel (0.1f));
    // Shift quarters the coarse step to 5/4 = 1.25, which falls between the grid points 1.2 and
    // 1.3, hence the 0.05 tolerance.
    EXPECT_NEAR (plainValue (gain), 1.25f, 0.05f + 1.0e-4f); // a quarter of 5 dB, on the grid

    setPlainValue (gain, 19.0f);
    // Four coarse notches from 19 would reach 39; the value stops at the top end, 20.
    for (int i = 0; i < 4; ++i)
        knob->mouseWheelMoveAt (t0, event, makeWheel (0.1f));
    EXPECT_FLOAT_EQ (plainValue (gain), 20.0f);

    setPlainValue (gain, -58.0f);
    // Four notches down from -58 would reach -78; the value stops at -60.
    for (int i = 0; i < 4; ++i)
        knob->mouseWheelMoveAt (t0, event, makeWheel (-0.1f));
    EXPECT_FLOAT_EQ (plainValue (gain), -60.0f);
}

TEST_F (MainKnobTest, SmoothWheelStepsAreScaledDown)
{
    auto knob = makeAttachedKnob (vorla::ids::delta, true);
    auto& delta = param (vorla::ids::delta);
    const auto event = makeMouseEvent (*knob);
    const double t0 = laterThanAnyWheelEvent();

    knob->mouseWheelMoveAt (t0, event, makeWheel (0.1f)); // primes the quick pace
    setPlainValue (delta, 0.0f);
    // A smooth delta of 0.02 produces only a fraction of the coarse step rather than a whole one.
    knob->mouseWheelMoveAt (t0, event, makeWheel (0.02f, 0.0f, true));

    // 5 x 0.0333 = 0.17 dB, snapped to the 0.1 dB grid.
    EXPECT_NEAR (plainValue (delta), 0.2f, 1.0e-4f);
}

TEST_F (MainKnobTest, WheelOnTheRealClockStepsTheParameter)
{
    // mouseWheelMove is mouseWheelMoveAt at the current time: whatever the
    // pace, a notch up raises the value by a step between fine and coarse.
    auto knob = makeAttachedKnob (vorla::ids::threshold, false);
    auto& threshold = param (vorla::ids::threshold);
    setPlainValue (threshold, -24.0f);

    // The real interval since the last wheel event is unknown, so only the span from a fine step
    // (-23.9) to a coarse step (-19) above -24 is checked.
    knob->mouseWheelMove (makeMouseEvent (*knob), makeWheel (0.1f));
    EXPECT_GE (plainValue (threshold), -23.9f - 1.0e-4f);
    EXPECT_LE (plainValue (threshold), -19.0f + 1.0e-4f);
}

// Checks configureMainKnob on a bare knob, with no attachment.
TEST_F (MainKnobTest, ConfigureMainKnobSetsStyleAndValueBox)
{
    VorlaMainKnobSlider knob (processor, vorla::ids::inputGainDb, true);
    configureMainKnob (knob);

    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (knob.isTextBoxEditable());
    EXPECT_EQ (knob.getTextBoxWidth(), 50);
    EXPECT_EQ (knob.getTextBoxHeight(), 13);
}
