/*
 * Helpers that the EQ strip text fields share: a fixed look and character filter for each field, a
 * test for a plain left press, and the two steps of a scrub drag. scrubStartsOrGoesOn decides when
 * a press turns into a scrub and takes the typing focus away at that moment. writeScrubValue then
 * writes each dragged value and opens the parameter's change gesture on the first write only. Both
 * work on the caller's gestureOpen flag, and the caller ends the gesture.
 */
#include "eq/EqStripFieldInput.h"

#include "eq/EqBandRoutines.h"
#include "eq/EqStripTextEditors.h"

namespace
{
// The threshold is compared with a squared distance, so no square root is needed.
constexpr float scrubThresholdSquared = 16.0f; // 4 px

// True once the press has moved 4 px or more (each axis rounded to whole pixels).
bool movedPastScrubThreshold (const juce::MouseEvent& e) noexcept
{
    // Each axis is rounded first. A move of (2.6, 2.6) becomes (3, 3), giving 18 >= 16, so it
    // scrubs. A move of (2.4, 2.4) becomes (2, 2), giving 8, so it does not.
    const auto dx = (float) juce::roundToInt (e.position.x - e.mouseDownPosition.x);
    const auto dy = (float) juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    return dx * dx + dy * dy >= scrubThresholdSquared;
}
} // namespace

namespace vorla::eqfield
{
void configureField (juce::TextEditor& field, const juce::String& allowedCharacters, int maxLength,
                     const juce::String& tooltip)
{
    field.setMultiLine (false);
    field.setScrollbarsShown (false);
    field.setCaretVisible (true);
    field.setPopupMenuEnabled (false);
    field.setInputRestrictions (maxLength, allowedCharacters);
    field.setJustification (juce::Justification::centredLeft);
    field.setIndents (6, 0);
    field.setColour (juce::TextEditor::textColourId, juce::Colour (0xfff5f5f7));
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff323234));
    field.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff38383a).withAlpha (0.7f));
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff9b6ec6).withAlpha (0.55f));
    field.setFont (juce::Font (12.5f));
    field.applyFontToAllText (juce::Font (12.5f));
    field.setTooltip (tooltip);
}

bool isLeftButtonAlone (const juce::ModifierKeys& mods) noexcept
{
    return mods.isLeftButtonDown() && ! mods.isRightButtonDown() && ! mods.isMiddleButtonDown();
}


bool scrubStartsOrGoesOn (const juce::MouseEvent& e, bool& scrubbing, bool& gestureOpen, juce::Component& panel)
{
    // Once set, scrubbing stays true for the rest of the press, so the threshold is not tested
    // again even if the pointer returns to the start.
    if (scrubbing)
        return true;

    if (! movedPastScrubThreshold (e))
        return false;

    scrubbing = true;
    dismissEqTextEditFocus (panel);
    // Cleared so that the next writeScrubValue begins a new change gesture.
    gestureOpen = false;
    return true;
}

void writeScrubValue (juce::RangedAudioParameter& parameter, float value, bool& gestureOpen)
{
    if (! gestureOpen)
    {
        parameter.beginChangeGesture();
        gestureOpen = true;
    }

    setParameterPlainValue (&parameter, value);
}
} // namespace vorla::eqfield
