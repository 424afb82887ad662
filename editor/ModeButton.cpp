/*
 * Implements the mode button and two helpers that tie it to a choice parameter. Left clicks reach
 * clicked() and step +1, or -1 with Shift. A right press steps -1 at once and sets a flag that
 * keeps that press's drag and release away from TextButton. cycleChoiceParameter writes the
 * wrapped index, and syncModeButtonFromParameter shows the index the parameter holds.
 */
#include "editor/ModeButton.h"

void VorlaModeCycleButton::step (int direction)
{
    // With no stepFunction set, clicks do nothing.
    if (stepFunction)
        stepFunction (direction);
}

void VorlaModeCycleButton::clicked (const juce::ModifierKeys& modifiers)
{
    step (modifiers.isShiftDown() ? -1 : 1);
}

void VorlaModeCycleButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        rightClickSwallowed = true;
        step (-1);
        return;
    }

    juce::TextButton::mouseDown (e);
}

void VorlaModeCycleButton::mouseDrag (const juce::MouseEvent& e)
{
    if (rightClickSwallowed)
        return;

    juce::TextButton::mouseDrag (e);
}

void VorlaModeCycleButton::mouseUp (const juce::MouseEvent& e)
{
    if (rightClickSwallowed)
    {
        rightClickSwallowed = false;
        return;
    }

    juce::TextButton::mouseUp (e);
}

namespace
{
int nearestIndex (const juce::RangedAudioParameter& parameter)
{
    // Rounds the denormalised value to the nearest index.
    return juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue()));
}
} // namespace

void cycleChoiceParameter (juce::RangedAudioParameter& parameter, int fallbackChoiceCount, int step)
{
    int count = fallbackChoiceCount;
    int start = 0;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
    {
        count = juce::jmax (1, choice->choices.size());
        start = nearestIndex (parameter);
    }

    count = juce::jmax (1, count);
    // The double modulo keeps negative steps in range: start 0, step -1 and count 3 give ((-1 % 3)
    // + 3) % 3 = 2.
    const int next = ((start + step) % count + count) % count;

    const auto& range = parameter.getNormalisableRange();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (range.snapToLegalValue ((float) next)));
}

void syncModeButtonFromParameter (juce::Button& button, juce::RangedAudioParameter& parameter, int untoggledIndex)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter);

    if (choice == nullptr)
        return;

    const int index = nearestIndex (parameter);
    button.setButtonText (choice->choices[index]);
    button.setToggleState (index != untoggledIndex, juce::dontSendNotification);
}
