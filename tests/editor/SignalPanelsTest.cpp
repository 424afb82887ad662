/*
 * Exercises the spectrum and oscilloscope panels directly through their handlers and public
 * fields, plus the editor's large-scope layout. A fixture owns one processor and an analyser
 * worker built on it, and each panel is constructed against both. Scope panels are painted once
 * off-screen before use so they pick up the rate and the window. Mouse events are synthesised with
 * exact positions, and presses that need a duration are released through an explicit timestamp.
 * Parameter writes are checked by value and by the begin/value/end sequence a recorder collects,
 * and cross-thread updates by running the message loop.
 */
#include "editor/ScopePanel.h"
#include "editor/SpectrumPanel.h"
#include "editor/VorlaZoralClipperEditor.h"

#include "engine/VorlaZoralClipperProcessor.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/EditorRenderer.h"

#include <gtest/gtest.h>

using namespace vorla::test;

namespace
{
// Builds a synthetic event on the main mouse source with default pen values. The event and
// mouse-down positions are both position and both times are now, so a press duration has to come
// from an explicit release time rather than from this event.
juce::MouseEvent eventAt (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks, false);
}

// Button modifier sets for presses and drags; releases pass an empty set, meaning no button is
// down.
const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

class SignalPanelsTest : public ::testing::Test
{
protected:
    // Declared before worker, so it already exists when the worker is constructed from it and is
    // destroyed after it.
    std::unique_ptr<VorlaZoralClipperProcessor> processor = std::make_unique<VorlaZoralClipperProcessor>();
    AnalyzerWorker worker { *processor };

    // The id must name a parameter in the tree, since the lookup result is dereferenced directly.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor->parameterState.getParameter (id); }

    std::unique_ptr<ScopePanel> makeScope()
    {
        auto panel = std::make_unique<ScopePanel> (*processor, worker, processor->oscilloscopeWindowMsParam);
        panel->setBounds (0, 0, 528, 407);
        // The image matches the panel bounds. The tests below expect a 40 ms window to read back
        // as 1920 samples after this paint, which is 48 samples per millisecond.
        juce::Image image (juce::Image::ARGB, 528, 407, true);
        juce::Graphics g (image);
        panel->paint (g); // learns the rate and the window
        return panel;
    }
};
} // namespace

TEST_F (SignalPanelsTest, SpectrumPressHoldsAndShortClicksFlipTheScale)
{
    SpectrumPanel panel (*processor, &worker);
    panel.setBounds (0, 0, 528, 289);
    const juce::Point<float> at (100.0f, 100.0f);

    // One press and release. heldMs is the time from press to release and moved is the horizontal
    // travel in pixels. The two flags are the expected hold state while pressed and the scale
    // after release.
    struct Step
    {
        juce::ModifierKeys mods;
        uint32_t heldMs;
        float moved;
        bool holdsWhilePressed, dBAfter;
    };

    // The steps share one panel, so each dBAfter builds on the one before. The scale starts in dB,
    // and the 100 ms click with 3 px of travel flips it to linear. The next click flips it back,
    // and neither 300 ms nor 5 px of travel changes it.
    const Step steps[] = {
        { rightButton, 50, 0.0f, false, true },  // other buttons neither hold nor flip
        { leftButton, 300, 0.0f, true, true },   // a long press only holds
        { leftButton, 100, 3.0f, true, false },  // a click flips to linear ...
        { leftButton, 100, 3.0f, true, true },   // ... and back
        { leftButton, 100, 5.0f, true, true },   // moving more than 4 px is no click
    };

    for (const auto& s : steps)
    {
        panel.mouseDown (eventAt (panel, at, s.mods));
        EXPECT_EQ (panel.holding, s.holdsWhilePressed);
        // Releasing at pressTimeMs plus heldMs fixes the press duration independently of the wall
        // clock.
        panel.releaseAt (at + juce::Point<float> (s.moved, 0.0f), panel.pressTimeMs + s.heldMs);
        EXPECT_FALSE (panel.holding);
        EXPECT_EQ (panel.dBScale, s.dBAfter);
    }

    // Without a result the hold keeps its empty copy, and painting draws only the frame.
    EXPECT_EQ (panel.holdSnapshot.fftSize, 0);
    panel.mouseDown (eventAt (panel, at, leftButton));
    const auto image = renderComponent (panel);
    EXPECT_EQ (image.getWidth(), 528);
}

TEST_F (SignalPanelsTest, SpectrumPressCopiesTheLatestResult)
{
    // Preparing at 48000 Hz sizes the analysis FFT at 16384, so the single pass on the next line
    // has a result for the press to copy.
    processor->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (worker.runAnalysisPass());

    SpectrumPanel panel (*processor, &worker);
    panel.mouseDown (eventAt (panel, { 10.0f, 10.0f }, leftButton));
    EXPECT_EQ (panel.holdSnapshot.fftSize, 16384);
    // The dry spectrum holds half the FFT size in values, 8192 for 16384.
    EXPECT_EQ (panel.holdSnapshot.dry.size(), 8192u);
}

TEST_F (SignalPanelsTest, SpectrumDbLabelRows)
{
    using Rows = std::vector<std::pair<int, int>>;
    // Rows pair a dB value with a rounded y. In dB mode y = top + height · (−dB / 72), so −12
    // lands at 10 + 200 · 12 / 72 = 43.3, read as 43. In linear mode y = top + height · (1 −
    // 10^(dB/20)), so −12 gives 10 + 200 · 0.749 = 159.8, read as 160, and −24 gives 197.
    const juce::Rectangle<float> curve (30.0f, 10.0f, 400.0f, 200.0f);

    // dB: 33.3 px apart, all but 0 (top) and -72 (bottom).
    EXPECT_EQ (SpectrumPanel::dbLabelRows (curve, 16.0f, true),
               (Rows { { -12, 43 }, { -24, 77 }, { -36, 110 }, { -48, 143 }, { -60, 177 } }));
    // Linear: -12 at 150 px down and -24 at 187 px; the rest lie within 5 px of the bottom.
    EXPECT_EQ (SpectrumPanel::dbLabelRows (curve, 16.0f, false), (Rows { { -12, 160 }, { -24, 197 } }));

    // A curve only 9 px tall, or a second argument of 5 instead of 16, gives no rows at all.
    EXPECT_TRUE (SpectrumPanel::dbLabelRows (curve.withHeight (9.0f), 16.0f, true).empty());
    EXPECT_TRUE (SpectrumPanel::dbLabelRows (curve, 5.0f, true).empty());

    // For a 500 × 250 area the curve and the grid share a 22 px left margin and 6 px top and right
    // margins. The grid runs down to 244, 6 px above the bottom, while the curve stops 17 px
    // higher at 227.
    const auto layout = SpectrumPanel::layoutFor ({ 0.0f, 0.0f, 500.0f, 250.0f });
    EXPECT_EQ (layout.curve, juce::Rectangle<float> (22.0f, 6.0f, 472.0f, 221.0f));
    EXPECT_EQ (layout.grid, juce::Rectangle<float> (22.0f, 6.0f, 472.0f, 238.0f));
}

TEST_F (SignalPanelsTest, ScopeWindowLimitsAndReadout)
{
    struct Case
    {
        double rate;
        int low, high;
    };

    // At 48000 Hz the limits are 5 ms and 500 ms. At 384000 Hz the low end is again 5 ms (1920
    // samples), but the high end stops at 131072, below 500 ms. A rate of 0 gives the 48000 Hz
    // limits, and at 1000 Hz the low end is 16 samples rather than 5 ms.
    for (const auto& c : { Case { 48000.0, 240, 24000 }, Case { 384000.0, 1920, 131072 }, Case { 0.0, 240, 24000 },
                           Case { 1000.0, 16, 500 } })
    {
        const auto limits = ScopePanel::windowLimitsFor (c.rate);
        EXPECT_EQ (limits.low, c.low) << c.rate;
        EXPECT_EQ (limits.high, c.high) << c.rate;
    }

    // The readout shows two decimals for 5 ms and one decimal for 10 ms and 100 ms.
    EXPECT_EQ (ScopePanel::readoutText (480, 48000.0), "10.0 ms");
    EXPECT_EQ (ScopePanel::readoutText (240, 48000.0), "5.00 ms");
    EXPECT_EQ (ScopePanel::readoutText (4800, 48000.0), "100.0 ms");
    // The gain is clamped to ±48 dB: 251.18864 is 10^(48/20) and 0.0039810715 is its reciprocal.
    EXPECT_FLOAT_EQ (ScopePanel::clampGain (1000.0f), 251.18864f);
    EXPECT_FLOAT_EQ (ScopePanel::clampGain (0.0f), 0.0039810715f);
}

TEST_F (SignalPanelsTest, ScopeFreezeDragAndReleaseWriteTheParameters)
{
    // Auto Level is off, so the vertical drag below changes the manual level.
    setPlainValue (parameter (vorla::ids::oscilloscopeAutoLevel), 0.0f);
    setPlainValue (parameter (vorla::ids::oscilloscopeWindowMs), 40.0f);
    auto panel = makeScope();
    // 40 ms at the 48 samples per millisecond learned in makeScope.
    EXPECT_EQ (panel->windowSamples, 1920);

    ParameterEventRecorder windowEvents (parameter (vorla::ids::oscilloscopeWindowMs));
    ParameterEventRecorder levelEvents (parameter (vorla::ids::oscilloscopeManualInvPeak));

    const juce::Point<float> start (200.0f, 200.0f);
    // A left press freezes the trace, and the drag offsets are measured from this press point.
    panel->mouseDown (eventAt (*panel, start, leftButton));
    EXPECT_TRUE (panel->scopeFrozen);
    panel->mouseDrag (eventAt (*panel, start + juce::Point<float> (90.0f, -90.0f), leftButton));
    EXPECT_EQ (panel->windowSamples, 480);             // 90 px right: a quarter
    EXPECT_FLOAT_EQ (panel->manualScopeGain, 4.0f);    // 90 px up: four times the level
    // Only the release writes the parameters. The recorders show the window arriving as one bare
    // value change and the level inside a begin/end gesture. 480 samples at 48 per millisecond is
    // the 10 ms checked below.
    panel->mouseUp (eventAt (*panel, start, {}));

    EXPECT_FALSE (panel->scopeFrozen);
    EXPECT_NEAR (plainValue (parameter (vorla::ids::oscilloscopeWindowMs)), 10.0f, 1.0e-3f);
    EXPECT_NEAR (plainValue (parameter (vorla::ids::oscilloscopeManualInvPeak)), 4.0f, 1.0e-3f);
    EXPECT_EQ (windowEvents.events, (std::vector<juce::String> { "value" }));
    EXPECT_EQ (levelEvents.events, (std::vector<juce::String> { "begin", "value", "end" }));

    // With Auto Level on a vertical drag leaves the level alone; drags far
    // beyond the limits stop at them.
    setPlainValue (parameter (vorla::ids::oscilloscopeAutoLevel), 1.0f);
    // With Auto Level on, the 90 px vertical drag must leave the gain at the 4.0 set before.
    panel->mouseDown (eventAt (*panel, start, leftButton));
    panel->mouseDrag (eventAt (*panel, start + juce::Point<float> (0.0f, -90.0f), leftButton));
    EXPECT_FLOAT_EQ (panel->manualScopeGain, 4.0f);
    // Offsets of a million pixels show the window clamping at the 48000 Hz limits from
    // windowLimitsFor: 24000 leftwards and 240 rightwards.
    panel->mouseDrag (eventAt (*panel, start + juce::Point<float> (-1.0e6f, 0.0f), leftButton));
    EXPECT_EQ (panel->windowSamples, 24000);
    panel->mouseDrag (eventAt (*panel, start + juce::Point<float> (1.0e6f, 0.0f), leftButton));
    EXPECT_EQ (panel->windowSamples, 240);
    panel->mouseUp (eventAt (*panel, start, {}));
}

TEST_F (SignalPanelsTest, ScopeRightPressAndDoubleClick)
{
    setPlainValue (parameter (vorla::ids::oscilloscopeWindowMs), 40.0f);
    auto panel = makeScope();
    ParameterEventRecorder windowEvents (parameter (vorla::ids::oscilloscopeWindowMs));

    // A right press neither freezes the trace nor writes any parameter, even after its release.
    panel->mouseDown (eventAt (*panel, { 50.0f, 50.0f }, rightButton));
    EXPECT_FALSE (panel->scopeFrozen);
    panel->mouseUp (eventAt (*panel, { 50.0f, 50.0f }, {}));
    EXPECT_TRUE (windowEvents.events.empty());

    // A double click resets the window from 40 ms to 10 ms, or 480 samples, and writes the
    // parameter.
    panel->mouseDoubleClick (eventAt (*panel, { 50.0f, 50.0f }, leftButton, 2));
    EXPECT_NEAR (plainValue (parameter (vorla::ids::oscilloscopeWindowMs)), 10.0f, 1.0e-3f);
    EXPECT_EQ (panel->windowSamples, 480);
}

TEST_F (SignalPanelsTest, ScopeWheelZoomsTimeAndStoresTheWindow)
{
    auto panel = makeScope();
    const int before = panel->windowSamples;
    // A zero wheel delta leaves the window untouched.
    panel->mouseWheelMove (eventAt (*panel, { 50.0f, 50.0f }, {}), makeWheel (0.0f));
    EXPECT_EQ (panel->windowSamples, before); // no movement, no change

    panel->mouseWheelMove (eventAt (*panel, { 50.0f, 50.0f }, {}), makeWheel (1.0f));
    EXPECT_LT (panel->windowSamples, before); // wheel up shortens the window
    // Each wheel step stores the new window in milliseconds, the sample count divided by 48.
    EXPECT_NEAR (plainValue (parameter (vorla::ids::oscilloscopeWindowMs)), (float) panel->windowSamples / 48.0f, 0.01f);

    const int shorter = panel->windowSamples;
    panel->mouseWheelMove (eventAt (*panel, { 50.0f, 50.0f }, {}), makeWheel (-1.0f));
    EXPECT_GT (panel->windowSamples, shorter);
}

TEST_F (SignalPanelsTest, ScopeManualLevelFollowsItsParameterWithinRange)
{
    auto panel = makeScope();
    // Set on the message thread, the value reaches the panel at once, clamped to the +48 dB
    // ceiling.
    setPlainValue (parameter (vorla::ids::oscilloscopeManualInvPeak), 1000.0f);
    EXPECT_FLOAT_EQ (panel->manualScopeGain, 251.18864f);

    // From another thread the level arrives on the message thread.
    std::thread ([this] { setPlainValue (parameter (vorla::ids::oscilloscopeManualInvPeak), 2.0f); }).join();
    // Right after the join the panel still shows the old clamped value; it holds 2.0 only after
    // the loop has run for 30 ms.
    EXPECT_FLOAT_EQ (panel->manualScopeGain, 251.18864f);
    runMessageLoopFor (30);
    EXPECT_NEAR (panel->manualScopeGain, 2.0f, 1.0e-4f);
}

TEST_F (SignalPanelsTest, SwitchingAutoLevelOffCapturesTheCurrentLevel)
{
    processor->prepareToPlay (48000.0, 512);
    // Constant histories of 0.5 and −0.25 make the larger magnitude 0.5, and its inverse, 2.0, is
    // the level captured below.
    for (auto& v : processor->scopeHistory.left)
        v = 0.5f;
    for (auto& v : processor->scopeHistory.right)
        v = -0.25f;

    auto panel = makeScope();
    EXPECT_TRUE (panel->autoLevelButton.getToggleState());
    EXPECT_EQ (panel->autoLevelButton.getButtonText(), "Auto Level: On");

    // triggerClick is posted, so the toggle and its text change only once the message loop has
    // run.
    panel->autoLevelButton.triggerClick(); // asynchronous click
    runMessageLoopFor (30);
    EXPECT_FALSE (panel->autoLevelButton.getToggleState());
    EXPECT_EQ (panel->autoLevelButton.getButtonText(), "Auto Level: Off");
    // Switching Auto Level off only marks the capture; the next paint reads the history, sets the
    // level and clears the flag.
    EXPECT_TRUE (panel->captureAutoGain);

    renderComponent (*panel);
    EXPECT_FALSE (panel->captureAutoGain);
    EXPECT_NEAR (panel->manualScopeGain, 2.0f, 1.0e-3f);
    EXPECT_NEAR (plainValue (parameter (vorla::ids::oscilloscopeManualInvPeak)), 2.0f, 1.0e-3f);
}

TEST (SignalViewEditorTest, LargeScopesShowBothPanelsAndDriveTheAnalyser)
{
    VorlaZoralClipperProcessor processor;
    auto& tree = processor.parameterState;
    setPlainValue (*tree.getParameter (vorla::ids::showScopes), 1.0f);
    setPlainValue (*tree.getParameter (vorla::ids::scopeDisplayMode), 1.0f); // OSC: the EQ backdrop needs no spectra

    VorlaZoralClipperEditor editor (processor);
    ScopedDesktopWindow window (editor);
    ASSERT_NE (editor.analyzer, nullptr);
    EXPECT_TRUE (editor.analyzer->isThreadRunning());
    // With the scopes shown the editor is 1080 wide, with the spectrum in layout area 1 and the
    // scope in area 3.
    EXPECT_EQ (editor.getWidth(), 1080);
    EXPECT_TRUE (editor.spectrumPanel->isVisible());
    EXPECT_TRUE (editor.scopePanel->isVisible());
    EXPECT_EQ (editor.spectrumPanel->getBounds(), editor.editorLayoutArea (1));
    EXPECT_EQ (editor.scopePanel->getBounds(), editor.editorLayoutArea (3));

    // Without a display the window is not on the desktop, and the timer checks that follow are
    // skipped.
    if (! window.isOnDesktop())
        GTEST_SKIP() << "no display";

    // Called by hand, the timer enables the analyser while the scopes are showing.
    editor.timerCallback();
    EXPECT_TRUE (editor.analyzer->analyzerEnabled.load());

    // Hiding the scopes shrinks the editor to 544 at once and disables the analyser, and a later
    // timer tick does not enable it again.
    setPlainValue (*tree.getParameter (vorla::ids::showScopes), 0.0f);
    EXPECT_EQ (editor.getWidth(), 544);
    EXPECT_FALSE (editor.spectrumPanel->isVisible());
    EXPECT_FALSE (editor.analyzer->analyzerEnabled.load());
    editor.timerCallback();
    EXPECT_FALSE (editor.analyzer->analyzerEnabled.load());
}
