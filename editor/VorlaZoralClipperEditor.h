#pragma once

#include <JuceHeader.h>

#include "editor/AnalyzerWorker.h"
#include "editor/MainKnob.h"
#include "editor/ModeButton.h"
#include "editor/ScopePanel.h"
#include "editor/SpectrumPanel.h"
#include "editor/StereoIoMeterStrip.h"
#include "editor/VorlaBrandChilli.h"
#include "editor/VorlaLookAndFeel.h"
#include "eq/VorlaEqTabStrip.h"

#include <array>
#include <functional>
#include <memory>

class VorlaZoralClipperProcessor;

// The effect's window: knobs, meters, mode buttons, the oversampling choice,
// title and byline, the EQ tab strip and, with large scopes on, the spectrum
// and scope panels; a tooltip bar at the bottom when tooltips are on. Its
// 33 ms timer moves the meters and the threshold knob's level-change overlay.
//
// The window sets its own size: 1080 or 544 wide (large scopes on or off) and
// 750 or 720 high (tooltip bar on or off).
class VorlaZoralClipperEditor : public juce::AudioProcessorEditor,
                                public juce::Timer,
                                public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit VorlaZoralClipperEditor (VorlaZoralClipperProcessor&);
    ~VorlaZoralClipperEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Bring the window size, the panels and the tooltip bar in line with
    // "showScopes" and "showTooltips".
    void applyShowScopes();
    void applyShowTooltips();

    // Area 0 the main controls, 1 the spectrum, 2 the EQ tab strip, 3 the scope.
    juce::Rectangle<int> editorLayoutArea (int index) const;

    // Shows or hides the update notice and lays the header out again.
    void setUpdatePillVisible (bool shouldBeVisible);

    // The maker's product page that the update notice opens.
    static juce::URL productPageUrl();

    // The brand menu: the product page, "Tooltips", "Large scopes", and the
    // version and build time greyed. Shown at the chilli; returns at once.
    void showChilliMenu();
    juce::PopupMenu createChilliMenu() const;

    // What a chosen menu item does; nothing when the editor is gone or the menu
    // was dismissed (0).
    static void onChilliMenuResult (juce::Component::SafePointer<VorlaZoralClipperEditor>, int result);

    // The update check's answer on the message thread: shows or hides the pill,
    // stores the answer and lays the header out; dropped when the editor is gone.
    static void onUpdateCheckResult (juce::Component::SafePointer<VorlaZoralClipperEditor>, bool newer);

    // Starts the day's update check the first time the window sits on the
    // screen (not when it is only built, as the LV2 helper of the build does).
    void startUpdateCheckWhenShown();

    // Starts the request with a callback for its answer; returns whether it
    // started. VorlaRemoteVersion::checkForUpdateAsync unless a test replaces it.
    std::function<bool (std::function<void (bool)>)> launchUpdateCheck;
    bool updateCheckConsidered = false;

    // Children and state, in construction order. -----------------------------
    VorlaZoralClipperProcessor& audioProcessor;

    std::unique_ptr<VorlaLookAndFeel> lookAndFeel;

    std::unique_ptr<VorlaMainKnobSlider> inputKnob;
    std::unique_ptr<VorlaMainKnobSlider> outputKnob;
    std::unique_ptr<VorlaMainKnobSlider> thresholdKnob;
    std::unique_ptr<VorlaMainKnobSlider> deltaKnob;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::unique_ptr<SliderAttachment> inputAttachment;
    std::unique_ptr<SliderAttachment> outputAttachment;
    std::unique_ptr<SliderAttachment> thresholdAttachment;
    std::unique_ptr<SliderAttachment> deltaAttachment;

    VorlaModeCycleButton foldModeButton { "Linear" };
    juce::Label foldModeLabel { {}, "FOLD MODE" };
    std::unique_ptr<juce::ParameterAttachment> foldModeAttachment;

    juce::Label oversamplingLabel { {}, "Oversampling:" };
    juce::ComboBox oversamplingBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> oversamplingAttachment;

    juce::Label inputLabel { {}, "INPUT" };
    juce::Label outputLabel { {}, "OUTPUT" };
    juce::Label thresholdLabel { {}, "THRESHOLD" };
    juce::Label deltaLabel { {}, "DELTA" };
    juce::Label titleLabel { {}, "Vorla's Zoral" };
    juce::Label bylineLabel { {}, "by Kesto Audio" };

    // The brand logo with its menu.
    std::unique_ptr<VorlaBrandChilli> brandChilli;

    juce::TextButton updatePill;

    VorlaModeCycleButton scopeModeButton { "FFT" };
    std::unique_ptr<juce::ParameterAttachment> scopeModeAttachment;

    std::unique_ptr<StereoIoMeterStrip> inputMeter;
    std::unique_ptr<StereoIoMeterStrip> outputMeter;

    // dB: boost, cut, change, as last copied from the processor.
    float levelChangeCopy[3] = { 0.0f, 0.0f, 0.0f };
    // Linear peaks after the fall-off: input L, input R, output L, output R.
    std::array<float, 4> displayedMeterLevels {};

    // The EQ tab strip, the large spectrum and scope panels and the analysis
    // thread; each may be absent, and every use skips a missing one.
    std::unique_ptr<VorlaEqTabStrip> eqTabStrip;
    std::unique_ptr<SpectrumPanel> spectrumPanel;
    std::unique_ptr<ScopePanel> scopePanel;
    std::unique_ptr<AnalyzerWorker> analyzer;

    bool largeScopesShown = true;
    bool tooltipBarShown = false;
    juce::String tooltipBarText;

private:
    void configureLabels();
    void configureKnobs();
    void configureHeader();
    void configureBrandChilli();
    void configureModeButton (VorlaModeCycleButton&, const char* parameterId, const juce::String& tooltip,
                              int fallbackChoiceCount, int untoggledIndex, bool repaintsEqBackdrop,
                              std::unique_ptr<juce::ParameterAttachment>& attachment);

    void updateMeters();
    void updateLevelChangeOverlay();
    void updateTooltipBar();
    void updateSignalViews();
    void setAnalyzerEnabled (bool enabled, bool wake);
    juce::Component* currentEqTabContent() const;
    static bool showsEqGraph (juce::Component& tabContent);

    void resizeForFlags();
    int scopeDisplayModeIndex() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaZoralClipperEditor)
};
