/*
 * Tests the mode cycle button and its helpers. A click calls stepFunction with +1, while a
 * shift-click or a right press calls it with -1. cycleChoiceParameter wraps a parameter's index in
 * either direction as a single value change, and syncModeButtonFromParameter sets the button text
 * and toggle state from the current choice. A small subclass makes clicked public, so modifier
 * keys can be passed in directly.
 */
#include "editor/ModeButton.h"

#include "engine/VorlaZoralClipperProcessor.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace vorla::test;

namespace
{
// Inherits the constructors and re-exports clicked(ModifierKeys) as public.
struct ClickableModeButton : public VorlaModeCycleButton
{
    using VorlaModeCycleButton::VorlaModeCycleButton;
    using VorlaModeCycleButton::clicked;
};

class ModeButtonTest : public ::testing::Test
{
protected:
    ModeButtonTest()
    {
        button.setBounds (0, 0, 76, 24);
        // Records each step passed to stepFunction, so tests can compare the whole sequence.
        button.stepFunction = [this] (int step) { steps.push_back (step); };
    }

    ClickableModeButton button { "Linear" };
    std::vector<int> steps;
};
} // namespace

TEST_F (ModeButtonTest, ClickStepsForwardAndShiftClickBack)
{
    button.clicked (juce::ModifierKeys());
    button.clicked (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    button.clicked (juce::ModifierKeys (juce::ModifierKeys::commandModifier));
    // Only shift reverses the step; the command modifier still steps forward.
    EXPECT_EQ (steps, (std::vector<int> { 1, -1, 1 }));
}

TEST_F (ModeButtonTest, RightClickStepsBackAtPressAndNotAgainOnRelease)
{
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

    // A right press steps back immediately and marks the click as swallowed, without putting the
    // button into its down state.
    button.mouseDown (makeMouseEvent (button, right));
    EXPECT_EQ (steps, (std::vector<int> { -1 }));
    EXPECT_TRUE (button.isRightClickSwallowed());
    EXPECT_NE (button.getState(), juce::Button::buttonDown);

    button.mouseDrag (makeMouseEvent (button, right));
    // Releasing that click must not step again, and it clears the swallowed flag.
    button.mouseUp (makeMouseEvent (button, juce::ModifierKeys()));
    EXPECT_EQ (steps, (std::vector<int> { -1 }));
    EXPECT_FALSE (button.isRightClickSwallowed());
}

TEST_F (ModeButtonTest, WithoutAStepFunctionNothingHappens)
{
    // A null stepFunction must be tolerated on both the click path and the right-press path.
    button.stepFunction = nullptr;
    button.clicked (juce::ModifierKeys());
    button.mouseDown (makeMouseEvent (button, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    button.mouseUp (makeMouseEvent (button));
    EXPECT_TRUE (steps.empty());
}

TEST (CycleChoiceParameterTest, WrapsBothWaysWithoutAGesture)
{
    VorlaZoralClipperProcessor processor;
    auto& fold = *processor.parameterState.getParameter (vorla::ids::foldMode);
    auto& scope = *processor.parameterState.getParameter (vorla::ids::scopeDisplayMode);

    struct Case
    {
        juce::RangedAudioParameter* parameter;
        int start, step, expected;
    };

    // Fold wraps within 3 choices: 2+1 gives 0 and 0-1 gives 2. Scope wraps within 4 even though 3
    // is passed (3+1 gives 0, 0-1 gives 3), so a choice parameter's own count decides the wrap.
    const Case cases[] = {
        { &fold, 0, 1, 1 }, { &fold, 2, 1, 0 }, { &fold, 0, -1, 2 }, { &fold, 1, -1, 0 },
        { &scope, 3, 1, 0 }, { &scope, 0, -1, 3 }, { &scope, 2, 1, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter->getParameterID() + " " + juce::String (c.start) + " " + juce::String (c.step));
        setPlainValue (*c.parameter, (float) c.start);

        ParameterEventRecorder recorder (*c.parameter);
        cycleChoiceParameter (*c.parameter, 3, c.step);

        EXPECT_EQ (juce::roundToInt (plainValue (*c.parameter)), c.expected);
        // Only a value event is sent; no begin/end gesture surrounds the change.
        EXPECT_EQ (recorder.events, (std::vector<juce::String> { "value" }));
    }
}

TEST (CycleChoiceParameterTest, NonChoiceParameterCountsFromZero)
{
    juce::AudioParameterInt notAChoice (juce::ParameterID ("x", 1), "x", 0, 10, 7);
    // The starting value 7 is ignored, and stepping starts from index 0 each call. So +1 gives 1,
    // and -1 then wraps 0 to 3 within the passed count of 4.
    cycleChoiceParameter (notAChoice, 4, 1);
    EXPECT_EQ (notAChoice.get(), 1);
    cycleChoiceParameter (notAChoice, 4, -1);
    EXPECT_EQ (notAChoice.get(), 3);
}

TEST (SyncModeButtonTest, TextAndToggleFollowTheChoice)
{
    VorlaZoralClipperProcessor processor;
    auto& fold = *processor.parameterState.getParameter (vorla::ids::foldMode);
    auto& scope = *processor.parameterState.getParameter (vorla::ids::scopeDisplayMode);
    VorlaModeCycleButton button ("?");
    button.setToggleable (false);

    // Each row holds the parameter, the index, the untoggled index, the expected text and the
    // expected toggle. The button is toggled on for every index except the untoggled one (0 for
    // fold, 3 for scope).
    const std::tuple<juce::RangedAudioParameter*, int, int, const char*, bool> cases[] = {
        { &fold, 0, 0, "Linear", false }, { &fold, 1, 0, "Phat 1", true }, { &fold, 2, 0, "Phat 2", true },
        { &scope, 0, 3, "FFT", true }, { &scope, 1, 3, "OSC", true }, { &scope, 2, 3, "OSC-A", true }, { &scope, 3, 3, "Off", false },
    };

    for (const auto& [parameter, index, untoggled, text, toggled] : cases)
    {
        setPlainValue (*parameter, (float) index);
        syncModeButtonFromParameter (button, *parameter, untoggled);
        EXPECT_EQ (button.getButtonText(), juce::String (text));
        EXPECT_EQ (button.getToggleState(), toggled) << text;
    }
}
