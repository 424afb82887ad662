#pragma once

#include <JuceHeader.h>

#include <cstdint>

class EqGraphPanel;

// The four text fields of an EQ graph's control row: gain and Q (numeric),
// frequency in Hz and frequency as a note name. Each also works as a small
// control: a click empties it so that typing replaces the value, a vertical
// drag of 4 px or more scrubs the value, the wheel steps it, and a second click
// (gain, Q) or a double-click (frequency, note) resets it. Typed text is
// committed by the panel when the field loses the keyboard focus. Every write
// goes to the panel's selected band inside a change gesture. Message thread only.

class VorlaEqStripNumericEditor : public juce::TextEditor
{
public:
    enum Kind
    {
        gainKind = 0,
        qKind = 1
    };

    VorlaEqStripNumericEditor (EqGraphPanel* panel, int kind);
    ~VorlaEqStripNumericEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    juce::MouseCursor getMouseCursor() override;

    int getKind() const noexcept { return kind; }
    bool isScrubGestureOpen() const noexcept { return gestureOpen; }

private:
    EqGraphPanel* panel = nullptr;
    int kind = gainKind;
    bool pressed = false;
    bool scrubbing = false;
    bool gestureOpen = false;
    float scrubStartValue = 0.0f;
    std::int64_t resetDeadlineMs = 0; // 0: no deadline

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaEqStripNumericEditor)
};

class VorlaEqFreqStripEditor : public juce::TextEditor
{
public:
    explicit VorlaEqFreqStripEditor (EqGraphPanel* panel);
    ~VorlaEqFreqStripEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    juce::MouseCursor getMouseCursor() override;

    bool isScrubGestureOpen() const noexcept { return gestureOpen; }

private:
    EqGraphPanel* panel = nullptr;
    bool pressed = false;
    bool scrubbing = false;
    bool gestureOpen = false;
    float scrubStartHz = 1000.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaEqFreqStripEditor)
};

class VorlaEqFreqNoteEditor : public juce::TextEditor
{
public:
    explicit VorlaEqFreqNoteEditor (EqGraphPanel* panel);
    ~VorlaEqFreqNoteEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    juce::MouseCursor getMouseCursor() override;

    bool isScrubGestureOpen() const noexcept { return gestureOpen; }

private:
    EqGraphPanel* panel = nullptr;
    bool pressed = false;
    bool scrubbing = false;
    bool gestureOpen = false;
    float scrubStartNote = 69.0f; // A4

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaEqFreqNoteEditor)
};

// Takes the keyboard focus from an EQ strip text field that has it, when that
// field lies in the same window as the given component; losing the focus makes
// the field commit its text (a posted message, so after the caller returns).
void dismissEqTextEditFocus (juce::Component& component);

// True for the three field classes above.
bool isEqStripTextEditor (const juce::Component* component) noexcept;
