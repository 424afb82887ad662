/*
 * Checks the editor's window size for each pair of display flags, the bounds, texts and styles of
 * its children, and how its combo box and mode buttons follow their parameters. Further checks
 * cover how the knobs parse typed text and how timerCallback carries meter peaks and the
 * level-change overlay into the meters and look-and-feel. Tests change parameters with
 * setPlainValue on the processor's tree and read the editor's members directly, calling
 * timerCallback by hand where a tick must happen at a known point. Two free tests cover the
 * tooltip-bar lookup and the per-tick signal-view plan, both without a window.
 */
#include "editor/VorlaZoralClipperEditor.h"

#include "editor/EditorTimerRules.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/EqGraphPanel.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/EditorRenderer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vorla::test;
using juce::Rectangle;

namespace
{
// A fresh processor per test; the editor reads and writes its parameter tree, meter peaks, overlay
// and editorActive flag.
class EditorWindowTest : public ::testing::Test
{
protected:
    VorlaZoralClipperProcessor processor;

    // Dereferences without a check, so the id must name a parameter in the tree.
    juce::RangedAudioParameter& param (const juce::String& id) { return *processor.parameterState.getParameter (id); }

    void setFlags (bool scopes, bool tooltips)
    {
        setPlainValue (param (vorla::ids::showScopes), scopes ? 1.0f : 0.0f);
        setPlainValue (param (vorla::ids::showTooltips), tooltips ? 1.0f : 0.0f);
    }

    // Builds the editor without putting it on screen; tests that need a live window wrap it in
    // ScopedDesktopWindow.
    std::unique_ptr<VorlaZoralClipperEditor> openEditor() { return std::make_unique<VorlaZoralClipperEditor> (processor); }

    // Returns the slider's first Label child, its text-box readout, or null if it has none.
    static juce::Label* readoutOf (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }
};
} // namespace

TEST_F (EditorWindowTest, OpensAtTheSizeItsTwoFlagsAskFor)
{
    struct Case
    {
        bool scopes, tooltips;
        int width, height;
    };

    // Scopes alone set the width (1080 or 544) and tooltips alone the height (750 or 720).
    const Case cases[] = { { true, true, 1080, 750 }, { true, false, 1080, 720 }, { false, true, 544, 750 }, { false, false, 544, 720 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        setFlags (c.scopes, c.tooltips);
        auto editor = openEditor();

        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (editor->largeScopesShown, c.scopes);
        EXPECT_EQ (editor->tooltipBarShown, c.tooltips);
        // Fixed size at every flag pair; only the flags change it.
        EXPECT_FALSE (editor->isResizable());
        EXPECT_TRUE (editor->isOpaque());
    }
}

TEST_F (EditorWindowTest, ChangingEitherFlagResizesAtOnce)
{
    setFlags (false, false);
    auto editor = openEditor();

    setPlainValue (param (vorla::ids::showScopes), 1.0f);
    // The resize happens inside setPlainValue on this thread, with no message loop run.
    EXPECT_EQ (editor->getBounds(), Rectangle<int> (0, 0, 1080, 720));

    setPlainValue (param (vorla::ids::showTooltips), 1.0f);
    EXPECT_EQ (editor->getBounds(), Rectangle<int> (0, 0, 1080, 750));

    // Text left in the bar must be cleared when the bar is hidden, so it cannot reappear stale
    // when the bar is shown again.
    editor->tooltipBarText = "something";
    setPlainValue (param (vorla::ids::showTooltips), 0.0f);
    EXPECT_EQ (editor->getBounds(), Rectangle<int> (0, 0, 1080, 720));
    EXPECT_TRUE (editor->tooltipBarText.isEmpty());

    // The controls stay where they were.
    EXPECT_EQ (editor->thresholdKnob->getBounds(), Rectangle<int> (177, 99, 157, 185));
}

TEST_F (EditorWindowTest, FlagChangedOnAnotherThreadResizesOnTheMessageThread)
{
    setFlags (false, false);
    auto editor = openEditor();

    // Set from a thread other than the message thread, so the editor must defer the resize instead
    // of touching components there.
    std::thread host ([this] { setPlainValue (param (vorla::ids::showScopes), 1.0f); });
    host.join();

    // Still 544 right after the change; only running the loop applies it.
    EXPECT_EQ (editor->getWidth(), 544);
    runMessageLoopFor (50);
    EXPECT_EQ (editor->getWidth(), 1080);

    // A result that arrives after the window closed is dropped.
    std::thread late ([this] { setPlainValue (param (vorla::ids::showTooltips), 1.0f); });
    late.join();
    // The editor is destroyed while the resize for showTooltips is still queued, and running the
    // loop afterwards must not reach the deleted editor.
    editor.reset();
    runMessageLoopFor (20);
}

TEST_F (EditorWindowTest, SetsTheDoubleClickTimeoutAndTheEditorFlag)
{
    // Starts from a different value, so the check shows that constructing the editor sets 280.
    juce::MouseEvent::setDoubleClickTimeout (400);
    EXPECT_FALSE (processor.editorActive.load());

    auto editor = openEditor();
    EXPECT_EQ (juce::MouseEvent::getDoubleClickTimeout(), 280);
    EXPECT_TRUE (processor.editorActive.load());
    EXPECT_TRUE (editor->isTimerRunning());
    // 33 ms ticks, about 30 per second; the meter fall-off numbers in the tests below are per
    // tick.
    EXPECT_EQ (editor->getTimerInterval(), 33);

    processor.editorActive.store (false);
    // Each tick sets editorActive again, so clearing it from elsewhere lasts only until the next
    // tick.
    editor->timerCallback();
    EXPECT_TRUE (processor.editorActive.load());

    editor.reset();
    // Destroying the editor clears the flag.
    EXPECT_FALSE (processor.editorActive.load());
}

TEST_F (EditorWindowTest, ChildrenSitWhereTheLayoutPutsThem)
{
    // The top area's layout must not move with the flags, so both window sizes give the same
    // bounds.
    for (const bool scopes : { false, true })
    {
        setFlags (scopes, scopes);
        auto e = openEditor();

        // Area 0 is the main panel at (8, 8), and the knobs, labels and meters checked below lie
        // inside it.
        EXPECT_EQ (e->editorLayoutArea (0), Rectangle<int> (8, 8, 528, 289));
        EXPECT_EQ (e->inputKnob->getBounds(), Rectangle<int> (66, 99, 103, 125));
        EXPECT_EQ (e->inputLabel.getBounds(), Rectangle<int> (66, 75, 103, 18));
        EXPECT_EQ (e->thresholdKnob->getBounds(), Rectangle<int> (177, 99, 157, 185));
        EXPECT_EQ (e->thresholdLabel.getBounds(), Rectangle<int> (177, 75, 157, 18));
        EXPECT_EQ (e->outputKnob->getBounds(), Rectangle<int> (374, 99, 103, 125));
        EXPECT_EQ (e->outputLabel.getBounds(), Rectangle<int> (374, 75, 103, 18));
        EXPECT_EQ (e->deltaKnob->getBounds(), Rectangle<int> (330, 204, 59, 77));
        EXPECT_EQ (e->deltaLabel.getY(), 254);
        EXPECT_EQ (e->foldModeButton.getBounds(), Rectangle<int> (78, 262, 78, 22));
        EXPECT_EQ (e->foldModeLabel.getBounds(), Rectangle<int> (78, 240, 78, 18));
        EXPECT_EQ (e->oversamplingBox.getBounds(), Rectangle<int> (459, 28, 58, 22));
        EXPECT_EQ (e->bylineLabel.getBounds(), Rectangle<int> (27, 59, 490, 14));
        EXPECT_EQ (e->inputMeter->getBounds(), Rectangle<int> (21, 99, 22, 185));
        EXPECT_EQ (e->outputMeter->getBounds(), Rectangle<int> (501, 99, 22, 185));
        EXPECT_EQ (e->scopeModeButton.getBounds(), Rectangle<int> (454, 309, 76, 24));

        // The scope mode button is the front-most child, over the tab strip's corner.
        EXPECT_EQ (e->getChildren().getLast(), &e->scopeModeButton);

        // The oversampling label ends 8 px before the box; the title fits its text.
        EXPECT_EQ (e->oversamplingLabel.getRight(), 459 - 8 + 2);
        EXPECT_EQ (e->titleLabel.getPosition(), juce::Point<int> (27, 19));
        // The title must be at least as wide as its text in its own font, so the text is never
        // clipped.
        EXPECT_GE (e->titleLabel.getWidth(), (int) e->titleLabel.getFont().getStringWidthFloat ("Vorla's Zoral"));
    }
}

TEST_F (EditorWindowTest, TextsTooltipsAndStyles)
{
    auto e = openEditor();

    EXPECT_EQ (e->titleLabel.getText(), juce::String ("Vorla's Zoral"));
    EXPECT_EQ (e->bylineLabel.getText(), juce::String ("by Kesto Audio"));
    EXPECT_EQ (e->oversamplingLabel.getText(), juce::String ("Oversampling:"));
    EXPECT_EQ (e->foldModeLabel.getText(), juce::String ("FOLD MODE"));
    EXPECT_EQ (e->deltaKnob->getTooltip(),
               juce::String ("Adjust the delta between regular hard clip and \"folding clip\". Turn up for harmonics."));
    // With no levels yet, both channels read -inf in the meter tooltips.
    EXPECT_EQ (e->inputMeter->getTooltip(), juce::String ("Input level (peak, per channel). Now: L -inf, R -inf."));
    EXPECT_EQ (e->outputMeter->getTooltip(), juce::String ("Output level (peak, per channel). Now: L -inf, R -inf."));

    EXPECT_EQ (e->thresholdKnob->getTextBoxWidth(), 58);
    EXPECT_EQ (e->thresholdKnob->getTextBoxHeight(), 15);
    EXPECT_EQ (e->deltaKnob->getTextBoxPosition(), juce::Slider::TextBoxAbove);
    EXPECT_EQ (e->inputKnob->getTextBoxPosition(), juce::Slider::TextBoxBelow);
    // The look-and-feel holds a pointer to this very knob, and both the editor and its knobs draw
    // with the editor's own look-and-feel object.
    EXPECT_EQ (e->lookAndFeel->thresholdKnob, e->thresholdKnob.get());
    EXPECT_EQ (&e->getLookAndFeel(), e->lookAndFeel.get());
    EXPECT_EQ (&e->inputKnob->getLookAndFeel(), e->lookAndFeel.get());

    for (auto* knob : { e->inputKnob.get(), e->outputKnob.get(), e->thresholdKnob.get(), e->deltaKnob.get() })
    {
        // A double-click returns each of the four knobs to 0.0.
        EXPECT_TRUE (knob->isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ (knob->getDoubleClickReturnValue(), 0.0);
    }

    // Four oversampling choices, with item index 3 being 8x.
    EXPECT_EQ (e->oversamplingBox.getNumItems(), 4);
    EXPECT_EQ (e->oversamplingBox.getItemText (3), juce::String ("8x"));
    EXPECT_FALSE (e->updatePill.isVisible());
    EXPECT_EQ (e->updatePill.getComponentID(), juce::String ("vorla_update_pill"));
    EXPECT_EQ (e->updatePill.getTooltip(), juce::String ("Open the Vorla's Zoral download page (kestoaudio.com)."));
    EXPECT_EQ (VorlaZoralClipperEditor::productPageUrl().toString (false), juce::String ("https://kestoaudio.com/vorlas-zoral"));
}

TEST_F (EditorWindowTest, OversamplingBoxFollowsItsParameter)
{
    auto e = openEditor();
    // Plain value 2 selects the third item, 4x, and the box follows without a timer tick.
    setPlainValue (param (vorla::ids::oversampling), 2.0f);
    EXPECT_EQ (e->oversamplingBox.getText(), juce::String ("4x"));

    // Item ids are one above the plain value, so id 2 writes plain value 1.
    e->oversamplingBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (juce::roundToInt (plainValue (param (vorla::ids::oversampling))), 1);
}

TEST_F (EditorWindowTest, UpdatePillTakesTheFreeSpanOnlyWhenShown)
{
    auto e = openEditor();
    EXPECT_TRUE (e->updatePill.getBounds().isEmpty());

    // Bounds stay empty while the pill is hidden and are laid out only when it is shown, so it
    // takes no space otherwise.
    e->setUpdatePillVisible (true);
    const auto pill = e->updatePill.getBounds();
    EXPECT_FALSE (pill.isEmpty());
    // Same row as the oversampling box (y 28, height 22), at least 54 px right of the title and
    // ending before the oversampling label.
    EXPECT_EQ (pill.getY(), 28);
    EXPECT_EQ (pill.getHeight(), 22);
    EXPECT_LE (pill.getRight(), e->oversamplingLabel.getX());
    EXPECT_GE (pill.getX(), e->titleLabel.getRight() + 6 + 48);

    e->setUpdatePillVisible (false);
    EXPECT_TRUE (e->updatePill.getBounds().isEmpty());
}

TEST_F (EditorWindowTest, FoldModeButtonShowsAndCyclesItsParameter)
{
    auto e = openEditor();
    auto& fold = param (vorla::ids::foldMode);

    // Plain value 0 is Linear and leaves the button untoggled, while value 1 toggles it.
    EXPECT_EQ (e->foldModeButton.getButtonText(), juce::String ("Linear"));
    EXPECT_FALSE (e->foldModeButton.getToggleState());

    setPlainValue (fold, 1.0f);
    EXPECT_EQ (e->foldModeButton.getButtonText(), juce::String ("Phat 1"));
    EXPECT_TRUE (e->foldModeButton.getToggleState());

    setPlainValue (fold, 2.0f);
    // Stepping forward from 2 wraps to 0.
    e->foldModeButton.stepFunction (1);
    EXPECT_EQ (juce::roundToInt (plainValue (fold)), 0);
    EXPECT_EQ (e->foldModeButton.getButtonText(), juce::String ("Linear"));

    // A right-click at "Linear" goes back to "Phat 2", once.
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    // A right-button press and release steps backwards, so from 0 (Linear) it wraps to 2; the pair
    // makes exactly one step.
    e->foldModeButton.mouseDown (makeMouseEvent (e->foldModeButton, right));
    e->foldModeButton.mouseUp (makeMouseEvent (e->foldModeButton, right));
    EXPECT_EQ (juce::roundToInt (plainValue (fold)), 2);
    EXPECT_EQ (e->foldModeButton.getButtonText(), juce::String ("Phat 2"));
}

TEST_F (EditorWindowTest, ScopeModeButtonIsToggledUnlessOff)
{
    // Set before building, so the editor opens at scope mode 3, shown as Off.
    setPlainValue (param (vorla::ids::scopeDisplayMode), 3.0f);
    auto e = openEditor();
    auto& mode = param (vorla::ids::scopeDisplayMode);

    EXPECT_EQ (e->scopeModeButton.getButtonText(), juce::String ("Off"));
    EXPECT_FALSE (e->scopeModeButton.getToggleState());

    // Stepping forward from 3 wraps to 0, FFT.
    e->scopeModeButton.stepFunction (1);
    EXPECT_EQ (juce::roundToInt (plainValue (mode)), 0);
    EXPECT_EQ (e->scopeModeButton.getButtonText(), juce::String ("FFT"));
    EXPECT_TRUE (e->scopeModeButton.getToggleState());

    // Modes 1 and 2 read OSC and OSC-A and, like FFT, toggle the button.
    for (const auto& [index, text] : { std::pair<int, const char*> { 1, "OSC" }, { 2, "OSC-A" } })
    {
        setPlainValue (mode, (float) index);
        EXPECT_EQ (e->scopeModeButton.getButtonText(), juce::String (text));
        EXPECT_TRUE (e->scopeModeButton.getToggleState());
    }
}

TEST_F (EditorWindowTest, GainKnobsReadTypedValues)
{
    auto e = openEditor();

    struct Case
    {
        VorlaMainKnobSlider* knob;
        const char* text;
        double expected;
    };

    // Each row traces parsing, range and rounding. '-3.5 dB' drops its unit and '  -12.34' its
    // leading spaces, rounding to -12.3. 'loud', '' and 'abc3' have no leading number and give 0,
    // while '3abc' keeps its leading 3. Threshold '-70' clamps to -48 and '+6' gives 0; delta '40
    // dB' gives 36 and '-1e9' gives -60; input '25' gives 20. '12.36' and '-7.04' round to one
    // decimal.
    const Case cases[] = {
        { e->thresholdKnob.get(), "-3.5 dB", -3.5 },
        { e->thresholdKnob.get(), "  -12.34", -12.3 },
        { e->thresholdKnob.get(), "loud", 0.0 },
        { e->thresholdKnob.get(), "", 0.0 },
        { e->thresholdKnob.get(), "-70", -48.0 },
        { e->thresholdKnob.get(), "+6", 0.0 },
        { e->deltaKnob.get(), "40 dB", 36.0 },
        { e->deltaKnob.get(), "-1e9", -60.0 },
        { e->deltaKnob.get(), "12.36", 12.4 },
        { e->inputKnob.get(), "-7.04", -7.0 },
        { e->inputKnob.get(), "25", 20.0 },
        { e->outputKnob.get(), "abc3", 0.0 },
        { e->outputKnob.get(), "3abc", 3.0 },
    };

    for (const auto& c : cases)
    {
        // The trace names the parameter id and the typed text of a failing row.
        SCOPED_TRACE (c.knob->getParameterId() + " <- '" + c.text + "'");
        EXPECT_NEAR (c.knob->getValueFromText (c.text), c.expected, 1.0e-4);
    }

    // The threshold and delta boxes show one decimal.
    EXPECT_EQ (e->thresholdKnob->getTextFromValue (-3.5), juce::String ("-3.5"));
    EXPECT_EQ (e->thresholdKnob->getTextFromValue (0.0), juce::String ("0.0"));
    EXPECT_EQ (e->deltaKnob->getTextFromValue (12.0), juce::String ("12.0"));
    EXPECT_EQ (e->deltaKnob->getTextFromValue (12.04), juce::String ("12.0"));

    // Typing into the readout writes the parameter.
    auto* readout = readoutOf (*e->thresholdKnob);
    ASSERT_NE (readout, nullptr);
    // A synchronous notification makes the readout pass its text to the slider at once, so the
    // value is clamped to -48 and the readout rewritten with one decimal.
    readout->setText ("-70", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (param (vorla::ids::threshold)), -48.0f);
    EXPECT_EQ (readout->getText(), juce::String ("-48.0"));
}

TEST_F (EditorWindowTest, TimerMovesTheMetersWithFallOff)
{
    auto e = openEditor();
    auto& peaks = processor.meterPeaks;

    // Peaks above 1.0 are kept as they are. outputRight is never set here and reads 0.
    peaks.inputLeft = 2.0f;
    peaks.inputRight = 0.5f;
    peaks.outputLeft = 1.0f;
    // The first tick takes each new peak at once.
    e->timerCallback();

    EXPECT_FLOAT_EQ (e->inputMeter->getLeftLevel(), 2.0f);
    EXPECT_FLOAT_EQ (e->inputMeter->getRightLevel(), 0.5f);
    EXPECT_FLOAT_EQ (e->outputMeter->getLeftLevel(), 1.0f);
    EXPECT_FLOAT_EQ (e->outputMeter->getRightLevel(), 0.0f);

    // With peaks cleared, each tick multiplies a shown level by 0.86: 2.0 becomes 1.72, 1.0
    // becomes 0.86, and the input's right 0.5 becomes 0.43, the value displayedMeterLevels[1]
    // holds.
    peaks.clear();
    e->timerCallback();
    EXPECT_FLOAT_EQ (e->inputMeter->getLeftLevel(), 1.72f);
    EXPECT_FLOAT_EQ (e->outputMeter->getLeftLevel(), 0.86f);
    EXPECT_FLOAT_EQ (e->displayedMeterLevels[1], 0.43f);

    // The tooltip gives the shown levels in dB: 20·log10(1.72) ≈ 4.7 and 20·log10(0.43) ≈ -7.3.
    EXPECT_TRUE (e->inputMeter->getTooltip().endsWith ("Now: L 4.7 dBFS, R -7.3 dBFS."));

    // The factor alone would leave about 1e-5 of 2.0 after 80 more ticks, yet the test expects
    // exactly zero, so small levels must end at 0.
    for (int i = 0; i < 80; ++i)
        e->timerCallback();

    EXPECT_EQ (e->inputMeter->getLeftLevel(), 0.0f);
    EXPECT_EQ (e->outputMeter->getLeftLevel(), 0.0f);
}

TEST_F (EditorWindowTest, RunningTimerPicksUpNewLevels)
{
    auto e = openEditor();
    processor.meterPeaks.outputRight = 0.5f;
    // Published from the test rather than from audio, and the running timer must still pick it up.
    processor.levelChangeOverlay.publish (3.0f, 0.0f, 1.0f);

    // The editor's own timer, not a call from here, picks them up.
    runMessageLoopUntil ([&] { return e->outputMeter->getRightLevel() == 0.5f && e->lookAndFeel->overlayBoostDb == 3.0f; });

    EXPECT_FLOAT_EQ (e->outputMeter->getRightLevel(), 0.5f);
    EXPECT_FLOAT_EQ (e->lookAndFeel->overlayBoostDb, 3.0f);
}

TEST_F (EditorWindowTest, TimerCopiesTheOverlayOnlyWhenItMoves)
{
    auto e = openEditor();
    auto& overlay = processor.levelChangeOverlay;

    overlay.publish (6.0f, -3.0f, 1.5f);
    e->timerCallback();
    EXPECT_FLOAT_EQ (e->lookAndFeel->overlayBoostDb, 6.0f);
    EXPECT_FLOAT_EQ (e->lookAndFeel->overlayCutDb, -3.0f);
    EXPECT_FLOAT_EQ (e->lookAndFeel->overlayChangeDb, 1.5f);
    // levelChangeCopy holds the last copied values, against which the next tick measures each
    // move.
    EXPECT_FLOAT_EQ (e->levelChangeCopy[0], 6.0f);

    // Moves of 0.02 dB or less are not copied.
    overlay.publish (6.015f, -3.0f, 1.5f);
    // 6.015 against 6.0 is a 0.015 dB move, within the 0.02 limit, so the look-and-feel keeps 6.0.
    e->timerCallback();
    EXPECT_FLOAT_EQ (e->lookAndFeel->overlayBoostDb, 6.0f);

    // One value moving more copies all three.
    overlay.publish (6.015f, -3.0f, 1.55f);
    // Change moves 0.05 dB, over the limit, so boost's small move is copied along with it.
    e->timerCallback();
    EXPECT_FLOAT_EQ (e->lookAndFeel->overlayBoostDb, 6.015f);
    EXPECT_FLOAT_EQ (e->lookAndFeel->overlayChangeDb, 1.55f);
}

TEST (EditorTooltipBarTest, NearestTooltipUpTheParentChain)
{
    // Plain components stand in for the editor, since findTooltipBarText works on any component
    // tree.
    juce::Component editor;
    juce::TextButton button ("b");
    juce::Label inner ({}, "inner");
    juce::Label plain ({}, "plain");
    juce::Component outside;

    editor.addAndMakeVisible (button);
    button.addAndMakeVisible (inner);
    editor.addAndMakeVisible (plain);
    button.setTooltip ("button tip");

    // Walks from the component up through its parents toward the editor and returns the first
    // non-empty tooltip. Inner has none, so it takes the button's; plain has none; a component
    // outside the editor, or null, gives an empty string.
    EXPECT_EQ (vorla::findTooltipBarText (&button, editor), juce::String ("button tip"));
    EXPECT_EQ (vorla::findTooltipBarText (&inner, editor), juce::String ("button tip"));
    EXPECT_EQ (vorla::findTooltipBarText (&plain, editor), juce::String());
    EXPECT_EQ (vorla::findTooltipBarText (&outside, editor), juce::String());
    EXPECT_EQ (vorla::findTooltipBarText (nullptr, editor), juce::String());

    // The nearest tooltip wins over one further up.
    inner.setTooltip ("inner tip");
    EXPECT_EQ (vorla::findTooltipBarText (&inner, editor), juce::String ("inner tip"));
}

TEST (EditorSignalViewTest, AnalyserAndRepaintsByVisibilityScopesAndMode)
{
    using vorla::planSignalViewTick;

    struct Case
    {
        bool showing, large;
        int mode;
        bool analyser, panels, eqGraph;
    };

    // Hidden views do nothing. With large scopes the analyser and panels always run, and the EQ
    // graph repaints for FFT, OSC and OSC-A. With small scopes only FFT runs the analyser, the
    // graph still repaints for those three modes, and Off or the missing mode repaint nothing.
    const Case cases[] = {
        { false, false, vorla::scopeModeFft, false, false, false },
        { false, false, vorla::scopeModeOff, false, false, false },
        { true, true, vorla::scopeModeFft, true, true, true },
        { true, true, vorla::scopeModeOsc, true, true, true },
        { true, true, vorla::scopeModeOscAuto, true, true, true },
        { true, true, vorla::scopeModeOff, true, true, false },
        { true, true, vorla::scopeModeMissing, true, true, false },
        { true, false, vorla::scopeModeFft, true, false, true },
        { true, false, vorla::scopeModeOsc, false, false, true },
        { true, false, vorla::scopeModeOscAuto, false, false, true },
        { true, false, vorla::scopeModeOff, false, false, false },
        { true, false, vorla::scopeModeMissing, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.showing ? "showing " : "hidden ") + (c.large ? "large " : "small ") + juce::String (c.mode));
        const auto tick = planSignalViewTick (c.showing, c.large, c.mode);
        EXPECT_EQ (tick.analyzerEnabled, c.analyser);
        EXPECT_EQ (tick.repaintLargePanels, c.panels);
        EXPECT_EQ (tick.repaintEqGraph, c.eqGraph);
    }
}

// A press anywhere in the window but on an EQ text field makes a focused
// field commit its text; a press on the field itself leaves it typing.
TEST_F (EditorWindowTest, PressElsewhereCommitsAFocusedEqField)
{
    auto e = openEditor();
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    // Without a focused field every press is harmless.
    e->mouseDown (makeMouseEvent (*e, left));
    e->mouseDown (makeMouseEvent (*e->thresholdKnob, left));
    e->mouseDown (makeMouseEvent (e->titleLabel, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));

    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display";

    // A standalone preBand graph panel added straight to the editor, so a press elsewhere in the
    // window has a focused field to commit.
    EqGraphPanel panel (processor.parameterState, processor, vorla::ids::preBand, nullptr, nullptr);
    panel.setBounds (0, 400, 619, 220);
    e->addAndMakeVisible (panel);
    ScopedDesktopWindow window (*e);
    runMessageLoopFor (40);

    auto& gain = panel.getGainEditor();
    const auto at = gain.getLocalBounds().getCentre().toFloat();
    // A real press on the gain field first, then focus, so the field is in its editing state
    // before typing.
    gain.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, left, 1.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, &gain, &gain, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
    gain.grabKeyboardFocus();
    ASSERT_TRUE (gain.hasKeyboardFocus (true));

    // Each character goes to keyPressed as its own key, and nothing is committed yet.
    for (auto c : juce::String ("-7.5"))
        gain.keyPressed (juce::KeyPress (0, {}, c));

    // Recording starts after typing, so only the commit's gesture and value change are seen.
    ParameterEventRecorder recorder (param (makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandGainDb)));

    // A press on the field itself, and a right-button press elsewhere, both leave it focused and
    // write nothing.
    e->mouseDown (makeMouseEvent (gain, left));
    e->mouseDown (makeMouseEvent (e->titleLabel, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    runMessageLoopFor (40);
    EXPECT_TRUE (gain.hasKeyboardFocus (true));
    EXPECT_TRUE (recorder.events.empty());

    // A left press on the title commits: one gesture wraps one value change, focus leaves the
    // field and its text is reformatted to two decimals.
    e->mouseDown (makeMouseEvent (e->titleLabel, left));
    runMessageLoopFor (40);
    EXPECT_FALSE (gain.hasKeyboardFocus (true));
    EXPECT_FLOAT_EQ (plainValue (param (makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandGainDb))), -7.5f);
    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "begin", "value", "end" }));
    EXPECT_EQ (gain.getText(), "-7.50");

    // Detaches the stack-allocated panel from the editor before both go out of scope.
    e->removeChildComponent (&panel);
}
