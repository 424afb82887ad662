/*
 * Implements two text fields for the selected band's frequency, one in hertz and one as a note
 * name, both writing the band's frequency parameter through an EqGraphPanel. A left press records
 * a start value (from the typed text, else the parameter, else a default) and empties the field. A
 * drag then scrubs from that start by the vertical mouse distance, inside a gesture that the
 * release or the destructor closes. The wheel steps from the typed or current value, one gesture
 * per step, and a double-click resets the field. After each write the field shows the parameter's
 * accepted value, and the panel refreshes the other field and repaints.
 */
#include "eq/EqStripTextEditors.h"

#include "eq/EqBandRoutines.h"
#include "eq/EqFieldValues.h"
#include "eq/EqGraphPanel.h"
#include "eq/EqStripFieldInput.h"
#include "eq/ValueEntry.h"

#include <cmath>

using namespace vorla::eqfield;

// The frequency field (Hz) and the note field.

namespace
{
constexpr const char* freqTooltip = "Type 2200, 2.2k or 2.2 kHz. Drag or scroll. Double-click to reset.";
constexpr const char* noteTooltip =
    "Type a note like G#5 or Bb4. Scroll moves in semitones; drag to scrub the pitch (Shift = slow). Double-click restores the label.";

float noteNumberOf (float hz)
{
    // Uses the note-number scale with A4 = 440 Hz at 69, so 880 Hz gives 81. hz is floored at 1e-6
    // so log2 never sees zero or a negative value.
    return 12.0f * std::log2 (juce::jmax (hz, 0.000001f) / 440.0f) + 69.0f;
}

// The frequency of a fractional note number, kept within the parameter's
// range and above 1 Hz.
float noteToLimitedHz (const juce::RangedAudioParameter& freq, float note)
{
    const auto& range = freq.getNormalisableRange();
    const auto lo = juce::jmax (range.start, 1.0f);
    const auto hi = range.end;
    // The note is limited in note space first and the result again in hertz, so rounding in pow
    // cannot leave the range.
    const auto limitedNote = juce::jlimit (noteNumberOf (lo), noteNumberOf (hi), note);
    return juce::jlimit (lo, hi, 440.0f * std::pow (2.0f, (limitedNote - 69.0f) / 12.0f));
}

// click with a panel, which reads the scrub's start value and empties the field.
bool startsFrequencyFieldPress (juce::TextEditor& field, const juce::MouseEvent& e, bool& pressed, bool& scrubbing,
                                const EqGraphPanel* panel)
{
    // pressed is cleared first so a press not taken here never leaves it set from an earlier
    // press.
    pressed = false;

    if (! isLeftButtonAlone (e.mods))
    {
        // Other buttons and modifier presses keep the ordinary text editor behaviour.
        field.juce::TextEditor::mouseDown (e);
        return false;
    }

    pressed = true;
    scrubbing = false;
    // A double-click press is still marked pressed but starts no scrub, which leaves the
    // double-click handler to act.
    return e.getNumberOfClicks() < 2 && panel != nullptr;
}

// The release of the frequency or note field: true when it ends a scrub (its
// gesture closed now); a click's release takes the keyboard focus instead.
bool releaseEndsFrequencyScrub (juce::TextEditor& field, const juce::MouseEvent& e, bool& pressed, bool& scrubbing,
                                bool& gestureOpen, EqGraphPanel* panel)
{
    // A release whose press was not taken here goes to the text editor.
    if (! pressed)
    {
        field.juce::TextEditor::mouseUp (e);
        return false;
    }

    pressed = false;

    if (panel == nullptr)
        return false;

    if (scrubbing)
    {
        // Closes the panel's gesture only if the drag opened one; the flag is passed by reference.
        if (gestureOpen)
            panel->endFreqScrubGesture (gestureOpen);

        scrubbing = false;
        return true;
    }

    // A plain click turns into typing; a double-click's release leaves focus to the double-click
    // handler.
    if (e.getNumberOfClicks() < 2)
        field.grabKeyboardFocus();

    return false;
}

// The band's frequency parameter for a wheel step on the frequency or note
// field, after the field has left typing; null when the event is the
// field's own (no panel, no delta) or the parameter is missing.
juce::RangedAudioParameter* frequencyForWheel (juce::TextEditor& field, const juce::MouseEvent& e,
                                               const juce::MouseWheelDetails& wheel, EqGraphPanel* panel)
{
    // With no panel or a zero delta, the event scrolls the editor as usual.
    if (panel == nullptr || (wheel.deltaX == 0.0f && wheel.deltaY == 0.0f))
    {
        field.juce::TextEditor::mouseWheelMove (e, wheel);
        return nullptr;
    }

    // Typing is ended before the parameter changes.
    dismissEqTextEditFocus (*panel);
    return panel->getSelectedBandParameter (vorla::ids::bandFreqHz);
}

} // namespace

//==============================================================================
VorlaEqFreqStripEditor::VorlaEqFreqStripEditor (EqGraphPanel* owner) : panel (owner)
{
    // Accepts digits, point, comma, space and the letters of k and Hz in either case, up to 32
    // characters.
    configureField (*this, "0123456789.kKhHzZ, ", 32, freqTooltip);
}

VorlaEqFreqStripEditor::~VorlaEqFreqStripEditor()
{
    // A scrub still open when the field is destroyed gets its end of gesture here.
    if (gestureOpen && panel != nullptr)
        panel->endFreqScrubGesture (gestureOpen);
}

void VorlaEqFreqStripEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! startsFrequencyFieldPress (*this, e, pressed, scrubbing, panel))
        return;

    // The start value is the typed text if it gives a finite number, else the parameter, else 1000
    // Hz.
    const auto typed = parseFrequencyText (getText());

    if (std::isfinite (typed))
        scrubStartHz = typed;
    else if (auto* freq = panel->getSelectedBandParameter (vorla::ids::bandFreqHz))
        scrubStartHz = plainValueOf (*freq);
    else
        scrubStartHz = 1000.0f;

    clear();
}

void VorlaEqFreqStripEditor::mouseDrag (const juce::MouseEvent& e)
{
    // Drags without a press taken here, without a panel or without the left button fall to the
    // text editor.
    if (! pressed || panel == nullptr || ! e.mods.isLeftButtonDown())
    {
        juce::TextEditor::mouseDrag (e);
        return;
    }

    if (! scrubStartsOrGoesOn (e, scrubbing, gestureOpen, *panel))
        return;

    if (auto* freq = panel->getSelectedBandParameter (vorla::ids::bandFreqHz))
    {
        // Dragging up raises the frequency linearly, 2.2 Hz per pixel or 0.55 with Shift. For
        // example, a start of 1000 Hz dragged 100 px up gives 1220 Hz, limited to the range.
        const auto perPixel = e.mods.isShiftDown() ? 0.55f : 2.2f;
        writeScrubValue (*freq, limitedToRange (*freq, scrubStartHz + perPixel * (e.mouseDownPosition.y - e.position.y)),
                         gestureOpen);
        // Shows the value the parameter accepted rather than the one written.
        setText (juce::String (plainValueOf (*freq), 2), juce::dontSendNotification);
        panel->refreshNoteText();
        panel->repaint();
    }
}

void VorlaEqFreqStripEditor::mouseUp (const juce::MouseEvent& e)
{
    if (releaseEndsFrequencyScrub (*this, e, pressed, scrubbing, gestureOpen, panel))
    {
        // After a scrub the hertz text is rebuilt from the parameter along with the note.
        panel->refreshFreqText();
        panel->refreshNoteText();
        panel->repaint();
    }
}

void VorlaEqFreqStripEditor::mouseDoubleClick (const juce::MouseEvent&)
{
    if (panel != nullptr)
    {
        if (auto* freq = panel->getSelectedBandParameter (vorla::ids::bandFreqHz))
        {
            // Resets to 1000 Hz, limited to the range, as one gesture. Focus is dropped whether or
            // not a panel exists.
            writePlainInGesture (*freq, limitedToRange (*freq, 1000.0f));
            panel->refreshFreqText();
            panel->refreshNoteText();
            panel->repaint();
        }
    }

    giveAwayKeyboardFocus();
}

void VorlaEqFreqStripEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* freq = frequencyForWheel (*this, e, wheel, panel);

    if (freq == nullptr)
        return;

    const auto typed = parseFrequencyText (getText());
    const auto base = std::isfinite (typed) ? typed : plainValueOf (*freq);
    const auto s = smoothedWheelStep (e, wheel.isSmooth, 0.0076923077f, 0.5f, 40.0f, 0.3f);

    // Larger steps towards the ends of the range, smaller ones at its
    // logarithmic middle.
    const auto& range = freq->getNormalisableRange();
    auto w = 0.0f;

    // With a non-finite or degenerate range, or a base that is not finite, w stays 0 and gives the
    // smallest step.
    if (std::isfinite (base) && std::isfinite (range.start) && std::isfinite (range.end) && range.start > 0.0f
        && range.end > range.start * 1.000001f)
    {
        // p is base's place on a logarithmic axis of the range, 0 at start and 1 at end, and w is
        // its distance from the middle. For example, 20..20000 with base 632 Hz gives p near 0.5
        // and w near 0.
        const auto p = (std::log (juce::jlimit (range.start, range.end, base)) - std::log (range.start))
                       / (std::log (range.end) - std::log (range.start));
        w = (p < 0.0f || p > 1.0f) ? 1.0f : std::abs (2.0f * p - 1.0f);
    }

    // Each step moves 0.48·s octaves at the logarithmic middle and 1.40·s at the ends.
    const auto octaves = (0.92f * std::pow (w, 1.05f) + 0.48f) * s;
    // Turning the wheel down (negative deltaY) raises the frequency.
    const auto sign = wheel.deltaY < 0.0f ? 1.0f : -1.0f;
    auto f = base * std::pow (2.0f, sign * octaves);

    // At very low frequencies a step of less than 1 Hz is forced to exactly 1 Hz in the wheel's
    // direction.
    if (std::abs (f - base) < 1.0f)
        f = base + sign;

    writePlainInGesture (*freq, limitedToRange (*freq, f));
    setText (juce::String (plainValueOf (*freq), 2), juce::dontSendNotification);
    panel->refreshNoteText();
    panel->repaint();
}

juce::MouseCursor VorlaEqFreqStripEditor::getMouseCursor()
{
    // Returns the normal arrow cursor instead of the text editor's own.
    return {};
}

//==============================================================================
VorlaEqFreqNoteEditor::VorlaEqFreqNoteEditor (EqGraphPanel* owner) : panel (owner)
{
    // Accepts letters, #, digits, signs and space, up to 12 characters.
    configureField (*this, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ#0123456789-+ ", 12, noteTooltip);
}

VorlaEqFreqNoteEditor::~VorlaEqFreqNoteEditor()
{
    if (gestureOpen && panel != nullptr)
        panel->endFreqScrubGesture (gestureOpen);
}

void VorlaEqFreqNoteEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! startsFrequencyFieldPress (*this, e, pressed, scrubbing, panel))
        return;

    if (auto* freq = panel->getSelectedBandParameter (vorla::ids::bandFreqHz))
    {
        auto hz = 0.0f;

        // The start note comes from the typed name if it parses, else from the parameter; with no
        // parameter it is note 69.
        if (! parseNoteNameToHz (getText(), hz))
            hz = plainValueOf (*freq);

        scrubStartNote = noteNumberOf (hz);
    }
    else
    {
        scrubStartNote = 69.0f;
    }

    clear();
}

void VorlaEqFreqNoteEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressed || panel == nullptr || ! e.mods.isLeftButtonDown())
    {
        juce::TextEditor::mouseDrag (e);
        return;
    }

    if (! scrubStartsOrGoesOn (e, scrubbing, gestureOpen, *panel))
        return;

    if (auto* freq = panel->getSelectedBandParameter (vorla::ids::bandFreqHz))
    {
        // Scrubs in note space, 0.45 semitones per pixel or 0.1125 with Shift, so 100 px up adds
        // 45 semitones before limiting.
        const auto perPixel = e.mods.isShiftDown() ? 0.1125f : 0.45f;
        writeScrubValue (*freq, noteToLimitedHz (*freq, scrubStartNote + perPixel * (e.mouseDownPosition.y - e.position.y)),
                         gestureOpen);
        setText (frequencyToNoteName (plainValueOf (*freq)), juce::dontSendNotification);
        // The note text shows the name of the accepted value, and the hertz field follows from the
        // parameter.
        panel->refreshFreqText();
        panel->repaint();
    }
}

void VorlaEqFreqNoteEditor::mouseUp (const juce::MouseEvent& e)
{
    // The note text is not rebuilt after a scrub because the last drag step already set it.
    if (releaseEndsFrequencyScrub (*this, e, pressed, scrubbing, gestureOpen, panel))
        panel->repaint();
}

void VorlaEqFreqNoteEditor::mouseDoubleClick (const juce::MouseEvent&)
{
    // forceNoteText writes the note name even while this field has focus, unlike refreshNoteText.
    if (panel != nullptr)
        panel->forceNoteText();

    giveAwayKeyboardFocus();
}

void VorlaEqFreqNoteEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* freq = frequencyForWheel (*this, e, wheel, panel);

    if (freq == nullptr)
        return;

    auto hz = 0.0f;

    if (! parseNoteNameToHz (getText(), hz))
        hz = plainValueOf (*freq);

    const auto step = smoothedWheelStep (e, wheel.isSmooth, 1.0f, 12.0f, 40.0f, 0.3f);
    // Moves in semitones from the typed or current note, and wheel down raises the pitch. The
    // fractional part is kept, so a band between notes stays between notes.
    const auto note = noteNumberOf (hz) + (wheel.deltaY < 0.0f ? step : -step);

    writePlainInGesture (*freq, noteToLimitedHz (*freq, note));
    setText (frequencyToNoteName (plainValueOf (*freq)), juce::dontSendNotification);
    panel->refreshFreqText();
    panel->repaint();
}

juce::MouseCursor VorlaEqFreqNoteEditor::getMouseCursor()
{
    return {};
}
