#pragma once

#include <JuceHeader.h>

#include "editor/ScopeTrace.h"

#include <vector>

class AnalyzerWorker;
class VorlaZoralClipperProcessor;

// The large oscilloscope: both output channels at the oversampled rate from
// the processor's scope rings, kept still by the trigger search. The level is
// automatic (a held peak, "Auto Level") or manual ("oscilloscopeManualInvPeak");
// the window follows "oscilloscopeWindowMs". Holding the left button freezes
// the picture; dragging while frozen zooms time (and, with Auto Level off,
// level); the wheel zooms time; a double-click returns to 10 ms.
class ScopePanel : public juce::Component,
                   public juce::SettableTooltipClient,
                   public juce::AudioProcessorValueTreeState::Listener
{
public:
    ScopePanel (VorlaZoralClipperProcessor& processor, AnalyzerWorker& worker, juce::RangedAudioParameter* windowParameter);
    ~ScopePanel() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Brings windowSamples into the window limits of the current rate (deriving
    // it from the parameter first when it is unset and the view is live).
    void scopeWindowSamples();

    struct WindowLimits
    {
        int low, high;
    };

    // 5 ms (at least 16 samples) to 500 ms of the rate, never above the ring
    // length; 240 to 24000 samples without a rate.
    static WindowLimits windowLimitsFor (double rate);
    static float clampGain (float gain);
    // The window readout, "10.0 ms" or "5.00 ms".
    static juce::String readoutText (int windowSamples, double rate);

    static constexpr float minimumGain = 0.0039810715f; // -48 dB
    static constexpr float maximumGain = 251.18864f;    // +48 dB

    VorlaZoralClipperProcessor& processor;
    juce::RangedAudioParameter* windowParameter = nullptr;
    juce::RangedAudioParameter* manualLevelParameter = nullptr;
    std::vector<float> liveLeft, liveRight;
    std::vector<float> frozenLeft, frozenRight;
    double scopeRate = 0.0;
    int windowSamples = 0;
    bool scopeFrozen = false;
    juce::Point<float> dragStartPosition;
    int windowAtDragStart = 0;
    float gainAtDragStart = 1.0f;
    float manualScopeGain = 1.0f;
    bool captureAutoGain = false;
    vorla::PeakHoldFollower peakFollower;
    juce::TextButton autoLevelButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> autoLevelAttachment;
    juce::Path tracePath;
    vorla::ScopeTriggerState triggerState;

private:
    void updateAutoLevelButton();
    void onAutoLevelToggled();
    void takeManualLevelFromParameter();
    void storeWindowInParameter();
    void limitWindow();
    int windowFromParameter (double rate) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopePanel)
};
