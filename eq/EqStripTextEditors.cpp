/*
 * Handles the mouse behaviour of the gain and Q fields, and the focus release that all four strip
 * fields use. A press empties the field and records the value a scrub starts from. A drag past the
 * scrub threshold writes the start value plus the vertical distance times a step to the selected
 * band's gain or Q. A release without a drag gives the field the focus and opens a 250 ms window
 * in which the next press resets the value. The panel does every reset, wheel step, gesture end
 * and redraw.
 */
#include "eq/EqStripTextEditors.h"

#include "eq/EqBandRoutines.h"
#include "eq/EqFieldValues.h"
#include "eq/EqGraphPanel.h"
#include "eq/EqStripFieldInput.h"
#include "eq/ValueEntry.h"

#include <cmath>

using namespace vorla::eqfield;

// The gain and Q fields, and the focus release shared by all four fields.

namespace
{
constexpr const char* gainTooltip =
    "Click and type to replace the value, or drag up/down on the caption to scrub (Shift = slow). Double-click resets to 0 dB.";
constexpr const char* qTooltip =
    "Click to type, or drag up/down on the caption to scrub (Shift = slow). Double-click resets to 0.707.";

// Length in milliseconds of the window after a single-click release during which the next left
// press resets the value.
constexpr int resetWindowMs = 250;
} // namespace

//==============================================================================
VorlaEqStripNumericEditor::VorlaEqStripNumericEditor (EqGraphPanel* owner, int fieldKind)
    : panel (owner), kind (fieldKind)
{
    configureField (*this, "0123456789.-+", 16, kind == qKind ? qTooltip : gainTooltip);
}

VorlaEqStripNumericEditor::~VorlaEqStripNumericEditor()
{
    // A field destroyed during a scrub still ends the gesture that writeScrubValue began.
    if (gestureOpen && panel != nullptr)
        panel->endNumericScrubGesture (kind, gestureOpen);
}

void VorlaEqStripNumericEditor::mouseDown (const juce::MouseEvent& e)
{
    pressed = false;

    // Right and middle presses take the TextEditor path and leave pressed false, so the drag and
    // release that follow also take that path.
    if (! isLeftButtonAlone (e.mods))
    {
        juce::TextEditor::mouseDown (e);
        return;
    }

    auto reset = false;

    // Every left press uses up the deadline, whatever happens next. Example: a single click
    // released at t = 1000 sets the deadline to 1250. A press at 1200 resets; a press at 1300
    // becomes an ordinary press.
    if (resetDeadlineMs != 0)
    {
        const auto now = juce::Time::currentTimeMillis();
        const auto deadline = resetDeadlineMs;
        resetDeadlineMs = 0;
        reset = now < deadline;
    }

    // A press that JUCE counts as a double-click also resets, even when no deadline is pending.
    if (! reset && e.getNumberOfClicks() >= 2)
    {
        resetDeadlineMs = 0;
        reset = true;
    }

    if (reset)
    {
        if (panel != nullptr)
            panel->resetNumericValue (kind);

        // Focus is given away after a reset, so the emptied-then-reset field is not left waiting
        // for typing.
        giveAwayKeyboardFocus();
        return;
    }

    pressed = true;
    scrubbing = false;

    auto* parameter = panel != nullptr ? panel->getSelectedBandParameter (kind == qKind ? vorla::ids::bandQ : vorla::ids::bandGainDb) : nullptr;

    if (parameter == nullptr)
    {
        scrubStartValue = kind == qKind ? 1.0f : 0.0f;
    }
    else
    {
        // typedNumberOr reads the start from the field's text, with the parameter's plain value as
        // the fallback.
        scrubStartValue = typedNumberOr (getText(), plainValueOf (*parameter));
    }

    // The field is emptied so that typing after a click replaces the value; during a scrub the
    // panel rewrites the text through refreshGainAndQText.
    clear();
}

void VorlaEqStripNumericEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressed || panel == nullptr || ! e.mods.isLeftButtonDown())
    {
        juce::TextEditor::mouseDrag (e);
        return;
    }

    const auto wasScrubbing = scrubbing;

    if (! scrubStartsOrGoesOn (e, scrubbing, gestureOpen, *panel))
        return;

    // A scrub cancels any pending reset window, so the next press is not taken as a reset.
    if (! wasScrubbing)
        resetDeadlineMs = 0;

    // With Q hidden, a Q drag still crosses the threshold and drops the focus but writes nothing.
    if (kind == qKind && panel->isQHidden())
        return;

    if (auto* parameter = panel->getSelectedBandParameter (kind == qKind ? vorla::ids::bandQ : vorla::ids::bandGainDb))
    {
        const auto k = e.mods.isShiftDown() ? 0.25f : 1.0f;
        const auto perPixel = kind == qKind ? 0.025f : 0.08f;
        // Each value comes from the start value and the total distance from the press, not from
        // steps. Example: gain, 50 px up, gives 0 + 1 * 0.08 * 50 = 4; with Shift it gives 1.
        // Moving down gives negative offsets.
        writeScrubValue (*parameter, scrubStartValue + k * perPixel * (e.mouseDownPosition.y - e.position.y), gestureOpen);
        panel->refreshGainAndQText();
        panel->repaint();
    }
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

    // Only a single-click release arms the reset window; a release counted as a double-click arms
    // nothing.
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
    // An empty MouseCursor is the normal arrow, not the TextEditor's text cursor.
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
    // The walk starts at the focused component's parent and climbs until it meets this window's
    // top-level component, so a field focused in another window keeps its focus.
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
