/*
 * Handles the panel's gain, Q, frequency and note fields for the selected band. Each action looks
 * the band's parameter up by suffix, writes through writePlainInGesture, then rewrites the field
 * from the parameter so the field shows what the parameter kept. A missing parameter, empty or
 * digit-free text, an unparsable note or a non-finite number ends in a refresh with no write,
 * which puts the field's text back. Gain and Q share one path chosen by the kind value. Frequency
 * and note both write the band frequency and refresh each other's field.
 */
#include "eq/EqGraphPanel.h"

#include "eq/EqBandRoutines.h"
#include "eq/EqFieldValues.h"
#include "eq/ValueEntry.h"

#include <cmath>

// The panel's side of the four text fields: resets, wheel steps, the end of a
// scrub's gesture and the commits of typed text.

using namespace vorla::eqfield;

namespace
{
const char* numericSuffix (int kind)
{
    // Any kind other than qKind maps to the gain suffix.
    return kind == VorlaEqStripNumericEditor::qKind ? vorla::ids::bandQ : vorla::ids::bandGainDb;
}
} // namespace

void EqGraphPanel::resetNumericValue (int kind)
{
    if (kind == VorlaEqStripNumericEditor::qKind)
    {
        // A hidden Q returns before any write or refresh.
        if (isQHidden())
            return;

        if (auto* q = getSelectedBandParameter (vorla::ids::bandQ))
        {
            writePlainInGesture (*q, vorla::defaultBandQ);
            // The text is read back after the write, with 3 decimals for Q and 2 for gain below.
            qEditor.setText (juce::String (plainValueOf (*q), 3), juce::dontSendNotification);
        }
    }
    else if (auto* gain = getSelectedBandParameter (vorla::ids::bandGainDb))
    {
        writePlainInGesture (*gain, 0.0f);
        gainEditor.setText (juce::String (plainValueOf (*gain), 2), juce::dontSendNotification);
    }

    refreshGainAndQText();
    repaint();
}

void EqGraphPanel::wheelNumericValue (int kind, const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // An event with no motion on either axis changes nothing.
    if (wheel.deltaX == 0.0f && wheel.deltaY == 0.0f)
        return;

    dismissEqTextEditFocus (*this);

    auto* parameter = getSelectedBandParameter (numericSuffix (kind));

    if (parameter == nullptr)
        return;

    auto& field = kind == VorlaEqStripNumericEditor::qKind ? qEditor : gainEditor;
    // The step starts from the field's typed number when it has one, otherwise from the
    // parameter's current value.
    const auto base = typedNumberOr (field.getText(), plainValueOf (*parameter));
    float newValue;

    if (kind == VorlaEqStripNumericEditor::qKind)
    {
        // This check comes after the lookup; a hidden Q returns without writing.
        if (isQHidden())
            return;

        const auto& range = parameter->getNormalisableRange();
        const auto step = logRangeWheelStep (event, wheel.isSmooth, base, range.start, range.end);
        // Q steps multiplicatively: a positive deltaY multiplies by e^-step, so with step 0.1 a Q
        // of 2 becomes about 1.81, and the other direction gives about 2.21.
        newValue = wheel.deltaY > 0.0f ? base * std::exp (-step) : base * std::exp (step);
    }
    else
    {
        const auto step = smoothedWheelStep (event, wheel.isSmooth, 0.02f, 0.85f, 26.0f, 0.3f);
        // Gain steps additively: a negative deltaY adds the step and a positive one subtracts it.
        newValue = wheel.deltaY < 0.0f ? base + step : base - step;
    }

    writePlainInGesture (*parameter, newValue);
    refreshGainAndQText();
    repaint();
}

void EqGraphPanel::endNumericScrubGesture (int kind, bool& gestureFlag)
{
    // The flag is cleared even when the band has no such parameter, so the caller's gesture state
    // is always reset.
    if (auto* parameter = getSelectedBandParameter (numericSuffix (kind)))
        parameter->endChangeGesture();

    gestureFlag = false;
}

void EqGraphPanel::endFreqScrubGesture (bool& gestureFlag)
{
    if (auto* freq = getSelectedBandParameter (vorla::ids::bandFreqHz))
        freq->endChangeGesture();

    gestureFlag = false;
}

//==============================================================================
void EqGraphPanel::commitNumericText (int kind)
{
    auto& field = kind == VorlaEqStripNumericEditor::qKind ? qEditor : gainEditor;
    auto* parameter = getSelectedBandParameter (numericSuffix (kind));
    const auto text = field.getText().trim();

    if (parameter == nullptr || text.isEmpty() || ! holdsDigit (text))
    {
        refreshGainAndQText();
        return;
    }

    // getDoubleValue reads the leading number, so "3 dB" gives 3.
    const auto value = (float) text.getDoubleValue();

    // A value past float range, such as 1e40, becomes infinity in the cast and is rejected here.
    if (! std::isfinite (value))
    {
        refreshGainAndQText();
        return;
    }

    writePlainInGesture (*parameter, value);
    refreshGainAndQText();
    repaint();
}

void EqGraphPanel::commitGainText()
{
    commitNumericText (VorlaEqStripNumericEditor::gainKind);
}

void EqGraphPanel::commitQText()
{
    // With Q hidden, typed text is discarded by restoring the field.
    if (isQHidden())
        refreshGainAndQText();
    else
        commitNumericText (VorlaEqStripNumericEditor::qKind);
}

void EqGraphPanel::commitFreqText()
{
    auto* freq = getSelectedBandParameter (vorla::ids::bandFreqHz);
    const auto text = freqEditor.getText().trim();

    if (freq == nullptr || text.isEmpty() || ! holdsDigit (text))
    {
        refreshFreqText();
        return;
    }

    const auto hz = parseFrequencyText (text);

    if (! std::isfinite (hz))
    {
        refreshFreqText();
        return;
    }

    writePlainInGesture (*freq, hz);
    refreshFreqText();
    // The note field shows the same frequency, so it is refreshed too.
    refreshNoteText();
    repaint();
}

void EqGraphPanel::commitNoteText()
{
    auto* freq = getSelectedBandParameter (vorla::ids::bandFreqHz);
    const auto text = noteEditor.getText().trim();
    auto hz = 0.0f;

    if (freq == nullptr || text.isEmpty() || ! parseNoteNameToHz (text, hz))
    {
        refreshNoteText();
        return;
    }

    writePlainInGesture (*freq, hz);
    refreshNoteText();
    refreshFreqText();
    repaint();
}

void EqGraphPanel::dropEditorFocusOnReturn (juce::TextEditor& editor)
{
    editor.giveAwayKeyboardFocus();
}
