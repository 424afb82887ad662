#pragma once

#include <JuceHeader.h>

#include <functional>

// A text button that steps a choice forwards on a click and backwards on a
// right-click (at press time) or a Shift-click (on release).
class VorlaModeCycleButton : public juce::TextButton
{
public:
    explicit VorlaModeCycleButton (const juce::String& buttonText) : juce::TextButton (buttonText) {}
    ~VorlaModeCycleButton() override = default;

    // Called with +1 or -1.
    std::function<void (int step)> stepFunction;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool isRightClickSwallowed() const noexcept { return rightClickSwallowed; }

protected:
    using juce::TextButton::clicked;
    void clicked (const juce::ModifierKeys& modifiers) override;

private:
    void step (int direction);

    bool rightClickSwallowed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaModeCycleButton)
};

// Moves a choice parameter by `step` choices, wrapping around, without a
// change gesture. A parameter that is no choice counts as having
// `fallbackChoiceCount` choices and standing at index 0.
void cycleChoiceParameter (juce::RangedAudioParameter& parameter, int fallbackChoiceCount, int step);

// Shows the parameter's current choice on the button: its name as the text,
// toggled unless the index is `untoggledIndex` (no notification). Leaves the
// button alone when the parameter is no choice.
void syncModeButtonFromParameter (juce::Button& button, juce::RangedAudioParameter& parameter, int untoggledIndex);
