#include "eq/EqStripTextEditors.h"

#include "eq/EqBandRoutines.h"
#include "eq/EqGraphPanel.h"
#include "eq/ValueEntry.h"

#include <cmath>

namespace
{
constexpr const char* gainTooltip =
    "Click and type to replace the value, or drag up/down on the caption to scrub (Shift = slow). Double-click resets to 0 dB.";
constexpr const char* qTooltip =
    "Click to type, or drag up/down on the caption to scrub (Shift = slow). Double-click resets to 0.707.";
constexpr const char* freqTooltip = "Type 2200, 2.2k or 2.2 kHz. Drag or scroll. Double-click to reset.";
constexpr const char* noteTooltip =
    "Type a note like G#5 or Bb4. Scroll moves in semitones; drag to scrub the pitch (Shift = slow). Double-click restores the label.";

constexpr float scrubThresholdSquared = 16.0f; // 4 px
constexpr int resetWindowMs = 250;

// The look and input filter shared by the four fields.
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

// True once the press has moved 4 px or more (each axis rounded to whole pixels).
bool movedPastScrubThreshold (const juce::MouseEvent& e) noexcept
{
    const auto dx = (float) juce::roundToInt (e.position.x - e.mouseDownPosition.x);
    const auto dy = (float) juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    return dx * dx + dy * dy >= scrubThresholdSquared;
}

float plainValueOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

float limitedToRange (const juce::RangedAudioParameter& parameter, float value)
{
    const auto& range = parameter.getNormalisableRange();
    return value < range.start ? range.start : juce::jmin (range.end, value);
}

float noteNumberOf (float hz)
{
    return 12.0f * std::log2 (juce::jmax (hz, 0.000001f) / 440.0f) + 69.0f;
}

// The frequency of a fractional note number, kept within the parameter's
// range and above 1 Hz.
float noteToLimitedHz (const juce::RangedAudioParameter& freq, float note)
{
    const auto& range = freq.getNormalisableRange();
    const auto lo = juce::jmax (range.start, 1.0f);
    const auto hi = range.end;
    const auto limitedNote = juce::jlimit (noteNumberOf (lo), noteNumberOf (hi), note);
    return juce::jlimit (lo, hi, 440.0f * std::pow (2.0f, (limitedNote - 69.0f) / 12.0f));
}

void writeInGesture (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.beginChangeGesture();
    setParameterPlainValue (&parameter, plainValue);
    parameter.endChangeGesture();
}

} // namespace

//==============================================================================
VorlaEqStripNumericEditor::VorlaEqStripNumericEditor (EqGraphPanel* owner, int fieldKind)
    : panel (owner), kind (fieldKind)
{
    configureField (*this, "0123456789.-+", 16, kind == qKind ? qTooltip : gainTooltip);
}

VorlaEqStripNumericEditor::~VorlaEqStripNumericEditor()
{
    if (gestureOpen && panel != nullptr)
        panel->endNumericScrubGesture (kind, gestureOpen);
}

void VorlaEqStripNumericEditor::mouseDown (const juce::MouseEvent& e)
{
    pressed = false;

    if (! isLeftButtonAlone (e.mods))
    {
        juce::TextEditor::mouseDown (e);
        return;
    }

    auto reset = false;

    if (resetDeadlineMs != 0)
    {
        const auto now = juce::Time::currentTimeMillis();
        const auto deadline = resetDeadlineMs;
        resetDeadlineMs = 0;
        reset = now < deadline;
    }

    if (! reset && e.getNumberOfClicks() >= 2)
    {
        resetDeadlineMs = 0;
        reset = true;
    }

    if (reset)
    {
        if (panel != nullptr)
            panel->resetNumericValue (kind);

        giveAwayKeyboardFocus();
        return;
    }

    pressed = true;
    scrubbing = false;

    auto* parameter = panel != nullptr ? panel->getSelectedBandParameter (kind == qKind ? "Q" : "GainDb") : nullptr;

    if (parameter == nullptr)
    {
        scrubStartValue = kind == qKind ? 1.0f : 0.0f;
    }
    else
    {
        const auto typed = getText().getFloatValue();
        scrubStartValue = std::isfinite (typed) ? typed : plainValueOf (*parameter);
    }

    clear();
}

void VorlaEqStripNumericEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressed || panel == nullptr || ! e.mods.isLeftButtonDown())
    {
        juce::TextEditor::mouseDrag (e);
        return;
    }

    if (! scrubbing)
    {
        if (! movedPastScrubThreshold (e))
            return;

        scrubbing = true;
        resetDeadlineMs = 0;
        dismissEqTextEditFocus (*panel);
        gestureOpen = false;
    }

    if (kind == qKind && panel->isQHidden())
        return;

    const auto k = e.mods.isShiftDown() ? 0.25f : 1.0f;
    const auto perPixel = kind == qKind ? 0.025f : 0.08f;
    const auto value = scrubStartValue + k * perPixel * (e.mouseDownPosition.y - e.position.y);

    auto* parameter = panel->getSelectedBandParameter (kind == qKind ? "Q" : "GainDb");

    if (parameter == nullptr)
        return;

    if (! gestureOpen)
    {
        parameter->beginChangeGesture();
        gestureOpen = true;
    }

    setParameterPlainValue (parameter, value);
    panel->refreshGainAndQText();
    panel->repaint();
}

void VorlaEqStripNumericEditor::mouseUp (const juce::MouseEvent& e)
{
    if (! pressed)
    {
        juce::TextEditor::mouseUp (e);
        return;
    }

    pressed = false;

    if (panel == nullptr)
        return;

    if (scrubbing)
    {
        if (gestureOpen)
            panel->endNumericScrubGesture (kind, gestureOpen);

        scrubbing = false;
        panel->refreshGainAndQText();
        panel->repaint();
        return;
    }

    if (e.getNumberOfClicks() < 2)
    {
        grabKeyboardFocus();

        if (e.getNumberOfClicks() == 1)
            resetDeadlineMs = juce::Time::currentTimeMillis() + resetWindowMs;
    }
}

void VorlaEqStripNumericEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (panel != nullptr && (wheel.deltaX != 0.0f || wheel.deltaY != 0.0f))
        panel->wheelNumericValue (kind, e, wheel);
    else
        juce::TextEditor::mouseWheelMove (e, wheel);
}

juce::MouseCursor VorlaEqStripNumericEditor::getMouseCursor()
{
    return {};
}

//==============================================================================
VorlaEqFreqStripEditor::VorlaEqFreqStripEditor (EqGraphPanel* owner) : panel (owner)
{
    configureField (*this, "0123456789.kKhHzZ, ", 32, freqTooltip);
}

VorlaEqFreqStripEditor::~VorlaEqFreqStripEditor()
{
    if (gestureOpen && panel != nullptr)
        panel->endFreqScrubGesture (gestureOpen);
}

void VorlaEqFreqStripEditor::mouseDown (const juce::MouseEvent& e)
{
    pressed = false;

    if (! isLeftButtonAlone (e.mods))
    {
        juce::TextEditor::mouseDown (e);
        return;
    }

    pressed = true;
    scrubbing = false;

    if (e.getNumberOfClicks() >= 2 || panel == nullptr)
        return;

    const auto typed = parseFrequencyText (getText());

    if (std::isfinite (typed))
        scrubStartHz = typed;
    else if (auto* freq = panel->getSelectedBandParameter ("FreqHz"))
        scrubStartHz = plainValueOf (*freq);
    else
        scrubStartHz = 1000.0f;

    clear();
}

void VorlaEqFreqStripEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressed || panel == nullptr || ! e.mods.isLeftButtonDown())
    {
        juce::TextEditor::mouseDrag (e);
        return;
    }

    if (! scrubbing)
    {
        if (! movedPastScrubThreshold (e))
            return;

        scrubbing = true;
        dismissEqTextEditFocus (*panel);
        gestureOpen = false;
    }

    auto* freq = panel->getSelectedBandParameter ("FreqHz");

    if (freq == nullptr)
        return;

    const auto perPixel = e.mods.isShiftDown() ? 0.55f : 2.2f;
    const auto value = limitedToRange (*freq, scrubStartHz + perPixel * (e.mouseDownPosition.y - e.position.y));

    if (! gestureOpen)
    {
        freq->beginChangeGesture();
        gestureOpen = true;
    }

    setParameterPlainValue (freq, value);
    setText (juce::String (plainValueOf (*freq), 2), juce::dontSendNotification);
    panel->refreshNoteText();
    panel->repaint();
}

void VorlaEqFreqStripEditor::mouseUp (const juce::MouseEvent& e)
{
    if (! pressed)
    {
        juce::TextEditor::mouseUp (e);
        return;
    }

    pressed = false;

    if (panel == nullptr)
        return;

    if (scrubbing)
    {
        if (gestureOpen)
            panel->endFreqScrubGesture (gestureOpen);

        scrubbing = false;
        panel->refreshFreqText();
        panel->refreshNoteText();
        panel->repaint();
        return;
    }

    if (e.getNumberOfClicks() < 2)
        grabKeyboardFocus();
}

void VorlaEqFreqStripEditor::mouseDoubleClick (const juce::MouseEvent&)
{
    if (panel != nullptr)
    {
        if (auto* freq = panel->getSelectedBandParameter ("FreqHz"))
        {
            writeInGesture (*freq, limitedToRange (*freq, 1000.0f));
            panel->refreshFreqText();
            panel->refreshNoteText();
            panel->repaint();
        }
    }

    giveAwayKeyboardFocus();
}

void VorlaEqFreqStripEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (panel == nullptr || (wheel.deltaX == 0.0f && wheel.deltaY == 0.0f))
    {
        juce::TextEditor::mouseWheelMove (e, wheel);
        return;
    }

    dismissEqTextEditFocus (*panel);

    auto* freq = panel->getSelectedBandParameter ("FreqHz");

    if (freq == nullptr)
        return;

    const auto typed = parseFrequencyText (getText());
    const auto base = std::isfinite (typed) ? typed : plainValueOf (*freq);
    const auto s = smoothedWheelStep (e, wheel.isSmooth, 0.0076923077f, 0.5f, 40.0f, 0.3f);

    const auto& range = freq->getNormalisableRange();
    auto w = 0.0f;

    if (std::isfinite (base) && std::isfinite (range.start) && std::isfinite (range.end) && range.start > 0.0f
        && range.end > range.start * 1.000001f)
    {
        const auto p = (std::log (juce::jlimit (range.start, range.end, base)) - std::log (range.start))
                       / (std::log (range.end) - std::log (range.start));
        w = (p < 0.0f || p > 1.0f) ? 1.0f : std::abs (2.0f * p - 1.0f);
    }

    const auto octaves = (0.92f * std::pow (w, 1.05f) + 0.48f) * s;
    const auto sign = wheel.deltaY < 0.0f ? 1.0f : -1.0f;
    auto f = base * std::pow (2.0f, sign * octaves);

    if (std::abs (f - base) < 1.0f)
        f = base + sign;

    writeInGesture (*freq, limitedToRange (*freq, f));
    setText (juce::String (plainValueOf (*freq), 2), juce::dontSendNotification);
    panel->refreshNoteText();
    panel->repaint();
}

juce::MouseCursor VorlaEqFreqStripEditor::getMouseCursor()
{
    return {};
}

//==============================================================================
VorlaEqFreqNoteEditor::VorlaEqFreqNoteEditor (EqGraphPanel* owner) : panel (owner)
{
    configureField (*this, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ#0123456789-+ ", 12, noteTooltip);
}

VorlaEqFreqNoteEditor::~VorlaEqFreqNoteEditor()
{
    if (gestureOpen && panel != nullptr)
        panel->endFreqScrubGesture (gestureOpen);
}

void VorlaEqFreqNoteEditor::mouseDown (const juce::MouseEvent& e)
{
    pressed = false;

    if (! isLeftButtonAlone (e.mods))
    {
        juce::TextEditor::mouseDown (e);
        return;
    }

    pressed = true;
    scrubbing = false;

    if (e.getNumberOfClicks() >= 2 || panel == nullptr)
        return;

    if (auto* freq = panel->getSelectedBandParameter ("FreqHz"))
    {
        auto hz = 0.0f;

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

    if (! scrubbing)
    {
        if (! movedPastScrubThreshold (e))
            return;

        scrubbing = true;
        dismissEqTextEditFocus (*panel);
        gestureOpen = false;
    }

    auto* freq = panel->getSelectedBandParameter ("FreqHz");

    if (freq == nullptr)
        return;

    const auto perPixel = e.mods.isShiftDown() ? 0.1125f : 0.45f;
    const auto hz = noteToLimitedHz (*freq, scrubStartNote + perPixel * (e.mouseDownPosition.y - e.position.y));

    if (! gestureOpen)
    {
        freq->beginChangeGesture();
        gestureOpen = true;
    }

    setParameterPlainValue (freq, hz);
    setText (frequencyToNoteName (plainValueOf (*freq)), juce::dontSendNotification);
    panel->refreshFreqText();
    panel->repaint();
}

void VorlaEqFreqNoteEditor::mouseUp (const juce::MouseEvent& e)
{
    if (! pressed)
    {
        juce::TextEditor::mouseUp (e);
        return;
    }

    pressed = false;

    if (panel == nullptr)
        return;

    if (scrubbing)
    {
        if (gestureOpen)
            panel->endFreqScrubGesture (gestureOpen);

        scrubbing = false;
        panel->repaint();
        return;
    }

    if (e.getNumberOfClicks() < 2)
        grabKeyboardFocus();
}

void VorlaEqFreqNoteEditor::mouseDoubleClick (const juce::MouseEvent&)
{
    if (panel != nullptr)
        panel->forceNoteText();

    giveAwayKeyboardFocus();
}

void VorlaEqFreqNoteEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (panel == nullptr || (wheel.deltaX == 0.0f && wheel.deltaY == 0.0f))
    {
        juce::TextEditor::mouseWheelMove (e, wheel);
        return;
    }

    dismissEqTextEditFocus (*panel);

    auto* freq = panel->getSelectedBandParameter ("FreqHz");

    if (freq == nullptr)
        return;

    auto hz = 0.0f;

    if (! parseNoteNameToHz (getText(), hz))
        hz = plainValueOf (*freq);

    const auto step = smoothedWheelStep (e, wheel.isSmooth, 1.0f, 12.0f, 40.0f, 0.3f);
    const auto note = noteNumberOf (hz) + (wheel.deltaY < 0.0f ? step : -step);

    writeInGesture (*freq, noteToLimitedHz (*freq, note));
    setText (frequencyToNoteName (plainValueOf (*freq)), juce::dontSendNotification);
    panel->refreshFreqText();
    panel->repaint();
}

juce::MouseCursor VorlaEqFreqNoteEditor::getMouseCursor()
{
    return {};
}

//==============================================================================
bool isEqStripTextEditor (const juce::Component* component) noexcept
{
    return dynamic_cast<const VorlaEqStripNumericEditor*> (component) != nullptr
           || dynamic_cast<const VorlaEqFreqNoteEditor*> (component) != nullptr
           || dynamic_cast<const VorlaEqFreqStripEditor*> (component) != nullptr;
}

void dismissEqTextEditFocus (juce::Component& component)
{
    auto* top = component.getTopLevelComponent();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr)
        return;

    for (auto* parent = focused->getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        if (parent == top)
        {
            if (isEqStripTextEditor (focused))
                focused->giveAwayKeyboardFocus();

            return;
        }
    }
}
