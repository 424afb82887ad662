/*
 * Shows the processor's two output scope rings as a triggered oscilloscope and turns mouse
 * gestures into window and level changes stored in two host parameters. Each paint reads the
 * oversampled rate and, while live, re-derives windowSamples from the window parameter. It then
 * copies the rings, or reuses the snapshot taken on mouseDown, aligns the window with the trigger
 * search, and draws both traces with a gain from either the peak follower or manualScopeGain.
 * mouseDown freezes the view, mouseDrag rescales the window and manual gain from their values at
 * the press, and mouseUp unfreezes and writes the results back. Manual level changes from outside
 * arrive through parameterChanged and are applied on the message thread.
 */
#include "editor/ScopePanel.h"

#include "editor/PlotRoutines.h"
#include "editor/VorlaColours.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/ValueEntry.h"

#include <cmath>

namespace
{
// Window sizes are capped at this length, and the frozen buffers are sized to it.
constexpr int ringLength = vorla::scopeHistoryLength;
const juce::Colour autoLevelOnText { 0xff9b6ec6 };

// The plain value of a parameter, converted from its 0..1 value.
float plainOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

// Clips a plain value into the parameter's range before it is normalised and sent to the host.
float limitToRange (const juce::RangedAudioParameter& parameter, float value)
{
    return parameter.getNormalisableRange().getRange().clipValue (value);
}

double rateOrDefault (double rate) { return rate > 0.0 ? rate : 48000.0; }
} // namespace

ScopePanel::ScopePanel (VorlaZoralClipperProcessor& p, AnalyzerWorker&, juce::RangedAudioParameter* windowParam)
    : processor (p), windowParameter (windowParam), manualLevelParameter (p.oscilloscopeManualInvPeakParam),
      frozenLeft ((size_t) ringLength, 0.0f), frozenRight ((size_t) ringLength, 0.0f)
{
    setTooltip ("Drag left/right to zoom time, up/down to zoom level (when Auto Level is off). "
                "Scroll zooms time; hold freezes.");
    setOpaque (false);
    setInterceptsMouseClicks (true, true);

    addAndMakeVisible (autoLevelButton);
    autoLevelButton.setClickingTogglesState (true);
    autoLevelButton.setTooltip ("Auto Level automatically sets waveform level.");
    // Called before the attachment exists and again at the end, after the attachment may have set
    // the toggle state from the parameter.
    updateAutoLevelButton();

    // Auto Level is tied to a parameter only when the state has one under that ID; otherwise the
    // button toggles locally.
    if (processor.parameterState.getParameter (vorla::ids::oscilloscopeAutoLevel) != nullptr)
        autoLevelAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processor.parameterState, vorla::ids::oscilloscopeAutoLevel, autoLevelButton);

    // Starts from the stored manual level, clamped to ±48 dB.
    if (manualLevelParameter != nullptr)
        manualScopeGain = clampGain (plainOf (*manualLevelParameter));

    // Paired with the removal in the destructor; callbacks may come from other threads, as
    // parameterChanged allows for.
    processor.parameterState.addParameterListener (vorla::ids::oscilloscopeManualInvPeak, this);

    autoLevelButton.onStateChange = [this] { updateAutoLevelButton(); };
    autoLevelButton.onClick = [this] { onAutoLevelToggled(); };
    updateAutoLevelButton();
}

ScopePanel::~ScopePanel()
{
    processor.parameterState.removeParameterListener (vorla::ids::oscilloscopeManualInvPeak, this);
}

//==============================================================================
ScopePanel::WindowLimits ScopePanel::windowLimitsFor (double rate)
{
    // Without a usable rate the limits are fixed counts, the 48 kHz values for 5 ms and 500 ms.
    if (rate <= 1.0)
        return { 240, 24000 };

    // At 48 kHz low is 240 and high is 24000; at 2 kHz low is raised to 16 and high is 1000. high
    // is kept above low before both are capped at ringLength.
    const int low = std::max (16, juce::roundToInt (0.005 * rate));
    const int high = std::max (low + 1, juce::roundToInt (0.5 * rate));
    return { std::min (low, ringLength), std::min (high, ringLength) };
}

float ScopePanel::clampGain (float gain)
{
    // +inf maps to the maximum; -inf and NaN (for which gain > 0 is false) map to the minimum.
    if (! std::isfinite (gain))
        return gain > 0.0f ? maximumGain : minimumGain;

    return juce::jlimit (minimumGain, maximumGain, gain);
}

juce::String ScopePanel::readoutText (int samples, double rate)
{
    // 480 samples at 48 kHz is 10 ms, shown with one decimal; 240 samples is 5 ms, shown with two.
    // Non-positive rates use 48 kHz.
    const auto ms = (float) (samples * 1000.0 / rateOrDefault (rate));
    return juce::String (ms, ms >= 10.0f ? 1 : 2) + " ms";
}

int ScopePanel::windowFromParameter (double rate) const
{
    // The window parameter is in milliseconds, so 10 ms at 48 kHz gives 480 samples; callers check
    // windowParameter for null first.
    return juce::roundToInt (plainOf (*windowParameter) * 0.001 * rate);
}

void ScopePanel::limitWindow()
{
    const auto limits = windowLimitsFor (scopeRate);
    // A window below the low limit is raised to it; any other is capped at the high limit and the
    // ring length.
    windowSamples = windowSamples < limits.low ? limits.low : std::min ({ windowSamples, limits.high, ringLength });
}

void ScopePanel::scopeWindowSamples()
{
    // Only an unset window in a live view is derived here; a frozen view keeps its value. Without
    // a parameter the default is 10 ms, or 480 samples when there is no rate.
    if (windowSamples <= 0 && ! scopeFrozen)
    {
        if (windowParameter != nullptr)
            windowSamples = windowFromParameter (scopeRate > 1.0 ? scopeRate : 48000.0);
        else
            windowSamples = scopeRate > 1.0 ? juce::roundToInt (0.01 * scopeRate) : 480;
    }

    limitWindow();
}

void ScopePanel::storeWindowInParameter()
{
    if (windowParameter == nullptr)
        return;

    // Converts with the processor's current oversampled rate rather than scopeRate, then clips
    // into the parameter's range; 480 samples at 48 kHz stores 10 ms.
    const double rate = rateOrDefault (processor.getOversampledSampleRate());
    const auto ms = limitToRange (*windowParameter, (float) (windowSamples * 1000.0 / rate));
    windowParameter->setValueNotifyingHost (windowParameter->convertTo0to1 (ms));
}

//==============================================================================
void ScopePanel::updateAutoLevelButton()
{
    autoLevelButton.setButtonText (autoLevelButton.getToggleState() ? "Auto Level: On" : "Auto Level: Off");
    autoLevelButton.setColour (juce::TextButton::buttonColourId, vorla::colours::panel.withAlpha (0.92f));
    autoLevelButton.setColour (juce::TextButton::buttonOnColourId, vorla::colours::field.withAlpha (0.95f));
    autoLevelButton.setColour (juce::TextButton::textColourOffId, vorla::colours::secondaryText);
    autoLevelButton.setColour (juce::TextButton::textColourOnId, autoLevelOnText);
}

void ScopePanel::onAutoLevelToggled()
{
    // Switching Auto Level off asks the next paint to set the manual level from the current peak.
    if (! autoLevelButton.getToggleState())
        captureAutoGain = true;

    repaint();
}

void ScopePanel::takeManualLevelFromParameter()
{
    if (manualLevelParameter == nullptr)
        return;

    manualScopeGain = clampGain (plainOf (*manualLevelParameter));
    repaint();
}

void ScopePanel::parameterChanged (const juce::String& parameterID, float)
{
    // Only the manual level ID is handled; every other ID is ignored.
    if (parameterID != vorla::ids::oscilloscopeManualInvPeak || manualLevelParameter == nullptr)
        return;

    // A state restore may set the level on another thread: the panel's
    // members and its repaint belong to the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        takeManualLevelFromParameter();
        return;
    }

    // The SafePointer turns the deferred call into a no-op if the panel is deleted before it runs.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<ScopePanel> (this)]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->takeManualLevelFromParameter();
                                     });
}

//==============================================================================
void ScopePanel::mouseDown (const juce::MouseEvent& e)
{
    // Only the left button freezes the view; other buttons leave it live.
    if (! e.mods.isLeftButtonDown())
        return;

    // Makes sure windowSamples is set before it is saved as the drag start.
    scopeWindowSamples();
    // Snapshots both rings; paint draws these copies for as long as the view is frozen.
    vorla::copyScopeRings (processor.scopeHistory, frozenLeft, frozenRight);
    scopeFrozen = true;
    dragStartPosition = e.position;
    windowAtDragStart = windowSamples;
    gainAtDragStart = manualScopeGain;
    repaint();
}

void ScopePanel::mouseDrag (const juce::MouseEvent& e)
{
    if (! scopeFrozen)
        return;

    const auto offset = e.position - dragStartPosition;
    // Far beyond the window limits either way, kept inside int range.
    const double octaves = juce::jlimit (-12.0, 12.0, -offset.x / 45.0);
    // 45 pixels per octave: dragging 90 pixels right divides the window by 4 (480 to 120 samples),
    // which limitWindow then raises to 240 at 48 kHz. Dragging left lengthens the window.
    windowSamples = juce::roundToInt (windowAtDragStart * std::pow (2.0, octaves));
    limitWindow();

    // With Auto Level off, dragging 45 pixels up doubles the manual gain relative to its value at
    // the press.
    if (! autoLevelButton.getToggleState())
        manualScopeGain = clampGain (gainAtDragStart * std::pow (2.0f, -offset.y / 45.0f));

    repaint();
}

void ScopePanel::mouseUp (const juce::MouseEvent&)
{
    // Ignores releases that did not start a freeze, such as after a right-button press.
    if (! scopeFrozen)
        return;

    scopeFrozen = false;

    if (windowParameter != nullptr)
    {
        // Re-limits the window before saving it in milliseconds.
        scopeWindowSamples();
        storeWindowInParameter();
    }

    if (manualLevelParameter != nullptr && ! autoLevelButton.getToggleState())
    {
        // Clipped into the parameter's range, then sent inside one begin/end change gesture.
        manualScopeGain = limitToRange (*manualLevelParameter, manualScopeGain);
        manualLevelParameter->beginChangeGesture();
        manualLevelParameter->setValueNotifyingHost (manualLevelParameter->convertTo0to1 (manualScopeGain));
        manualLevelParameter->endChangeGesture();
    }

    repaint();
}

void ScopePanel::mouseDoubleClick (const juce::MouseEvent&)
{
    // Unfreezes the view and returns both the parameter and the view to 10 ms.
    scopeFrozen = false;

    if (windowParameter != nullptr)
        windowParameter->setValueNotifyingHost (windowParameter->convertTo0to1 (limitToRange (*windowParameter, 10.0f)));

    const auto limits = windowLimitsFor (scopeRate);

    // With no rate yet the window is 480 samples; otherwise it is 10 ms of the rate, capped at the
    // high limit and ring length and raised to the low limit if needed.
    if (scopeRate <= 1.0)
        windowSamples = 480;
    else
    {
        const int tenMs = std::min ({ juce::roundToInt (0.01 * scopeRate), ringLength, limits.high });
        windowSamples = tenMs >= limits.low ? tenMs : limits.low;
    }

    repaint();
}

void ScopePanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Events with no movement on either axis are ignored.
    if (wheel.deltaX == 0.0f && wheel.deltaY == 0.0f)
        return;

    scopeWindowSamples();

    const float step = smoothedWheelStep (e, wheel.isSmooth, 0.033333335f, 0.33333334f, 26.0f, 0.15f);
    // step is used as a power of two: scrolling with a positive deltaY shortens the window,
    // otherwise it lengthens. The result is limited and stored in the parameter at once.
    windowSamples = juce::roundToInt (windowSamples * std::pow (2.0, wheel.deltaY > 0.0f ? -step : step));
    limitWindow();
    storeWindowInParameter();
    repaint();
}

void ScopePanel::resized()
{
    // The button is 88 x 20, with its right edge 11 pixels from the panel's right edge.
    autoLevelButton.setBounds (getWidth() - 99, (2 * getHeight() - 35) / 2 - 10, 88, 20);
}

//==============================================================================
void ScopePanel::paint (juce::Graphics& g)
{
    juce::Rectangle<float> titleArea;
    // Keeps 24 pixels free below the plot area.
    const auto plot = vorla::drawPanelFrame (g, titleArea, getLocalBounds().toFloat(), 24.0f);

    vorla::drawPanelTitle (g,
                           { { juce::String::fromUTF8 ("Oscilloscope \xe2\x80\x94 Output "), vorla::colours::secondaryText },
                             { "L", vorla::colours::dry },
                             { " / ", vorla::colours::secondaryText },
                             { "R", vorla::colours::processed } },
                           titleArea);

    const auto traceArea = plot.reduced (12.0f);

    const double rate = rateOrDefault (processor.getOversampledSampleRate());

    // scopeRate follows the processor only when the rate moves by more than 0.5 Hz.
    if (std::abs (rate - scopeRate) > 0.5)
        scopeRate = rate;

    // While live, the window is re-read from the parameter on each paint, so stored and automated
    // values show up; while frozen, the dragged value is kept.
    if (! scopeFrozen && windowParameter != nullptr)
    {
        windowSamples = windowFromParameter (rate);
        limitWindow();
    }

    scopeWindowSamples();

    // Live buffers are refreshed only when not frozen, so a frozen view keeps showing the
    // mouseDown snapshot.
    if (! scopeFrozen)
        vorla::copyScopeRings (processor.scopeHistory, liveLeft, liveRight);

    const auto& left = scopeFrozen ? frozenLeft : liveLeft;
    const auto& right = scopeFrozen ? frozenRight : liveRight;

    const int window = std::min (windowSamples, ringLength);
    // The search runs on the left channel over the window, and triggerState carries over between
    // paints; both traces use the same end and fraction, so they stay aligned.
    const auto trigger = vorla::scopeTriggerSearch (triggerState, left.data(), window, rate);
    const int start = std::max (0, trigger.end - window);

    float peak = 0.0f;

    // Peak over both channels, floored at 1e-9 so that 1 / peak stays finite.
    if (window > 0)
        peak = std::max (vorla::interpolatedPeak (right.data(), start, window), vorla::interpolatedPeak (left.data(), start, window));

    peak = std::max (peak, 1.0e-9f);
    // The follower is given the window's duration in milliseconds; for example, 480 samples at 48
    // kHz is 10 ms.
    const float held = peakFollower.update (peak, window * 1000.0 / rate);
    const bool autoLevel = autoLevelButton.getToggleState();

    // Runs once after Auto Level is switched off: the manual gain becomes 1 / the current unheld
    // peak, clamped and clipped, and is written to the parameter.
    if (captureAutoGain && ! autoLevel)
    {
        manualScopeGain = clampGain (1.0f / peak);
        captureAutoGain = false;

        if (manualLevelParameter != nullptr)
        {
            manualScopeGain = limitToRange (*manualLevelParameter, manualScopeGain);
            manualLevelParameter->setValueNotifyingHost (manualLevelParameter->convertTo0to1 (manualScopeGain));
        }
    }

    // Auto Level scales by the held peak; if held were zero, 1 / held would be +inf and clampGain
    // would give the maximum gain.
    const float gain = clampGain (autoLevel ? 1.0f / held : manualScopeGain);

    const float lineStart = traceArea.getX() + 6.0f;
    const float lineLength = traceArea.getWidth() - 12.0f;

    if (lineLength > 0.0f)
    {
        g.setColour (vorla::colours::outline.withAlpha (0.32f));
        // The centre line is rounded down to a whole pixel row and inset 6 pixels from each side
        // of the trace area.
        g.fillRect (juce::Rectangle<float> (lineStart, std::trunc (traceArea.getY() + traceArea.getHeight() * 0.5f), lineLength, 1.0f));
    }

    const auto background = vorla::colours::window;
    // Left is drawn first and thicker, and right goes on top at 1.2 pixels; each colour is mostly
    // the channel colour with a little of the background mixed in.
    vorla::drawScopeTrace (g, left.data(), trigger.end, window, background.interpolatedWith (vorla::colours::dry, 0.92f),
                           tracePath, traceArea, 1.5f, gain, trigger.fraction);
    vorla::drawScopeTrace (g, right.data(), trigger.end, window, background.interpolatedWith (vorla::colours::processed, 0.9f),
                           tracePath, traceArea, 1.2f, gain, trigger.fraction);

    // The readout box spans the plot less 6 pixels on each side, never negative, and is at most 16
    // pixels tall, with the text at its top right.
    const int readoutWidth = plot.getWidth() - 12.0f > 0.0f ? juce::roundToInt (plot.getWidth() - 12.0f) : 0;
    const int readoutHeight = plot.getHeight() < 16.0f ? std::max (0, juce::roundToInt (plot.getHeight())) : 16;
    g.setColour (vorla::colours::secondaryText.withAlpha (0.78f));
    g.setFont (juce::Font (10.5f));
    g.drawText (readoutText (window, rate),
                juce::Rectangle<int> (juce::roundToInt (plot.getX() + 6.0f), juce::roundToInt (plot.getY()), readoutWidth, readoutHeight),
                juce::Justification::topRight);
}
