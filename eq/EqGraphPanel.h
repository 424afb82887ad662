#pragma once

#include <JuceHeader.h>

#include "engine/EqFilterBank.h"
#include "eq/EqScopeBackdropState.h"
#include "eq/EqStripTextEditors.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class VorlaZoralClipperProcessor;
class AnalyzerWorker;

// The choice box of an EQ graph's control row: JUCE's box with a wheel handler
// of its own (the box's own wheel stepping is replaced by it).
class EqStripChoiceCombo : public juce::ComboBox
{
public:
    EqStripChoiceCombo() = default;
    ~EqStripChoiceCombo() override;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    std::function<void (const juce::MouseEvent&, const juce::MouseWheelDetails&)> onWheel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqStripChoiceCombo)
};

// The page of one EQ strip ("preBand", "clipBand" or "outBand"): the plot of
// its eight bands above, and under it the control row of the selected band
// (filter type, frequency, note, gain, Q and, for low-pass and high-pass
// bands, slope). The panel keeps no band values of its own: everything it
// shows is read from the parameter tree. Created by the EQ tab strip; message
// thread only, apart from the listener callbacks that say otherwise.
//
// Structure, layout and the control row: EqGraphPanel.cpp; the text fields'
// routines: EqGraphPanelTextEntry.cpp; painting: EqGraphPanelPaint.cpp; mouse
// and parameter listeners: EqGraphPanelInteraction.cpp.
class EqGraphPanel : public juce::Component,
                     public juce::SettableTooltipClient,
                     public juce::AudioProcessorValueTreeState::Listener,
                     public juce::AudioProcessorListener,
                     public juce::AsyncUpdater
{
public:
    EqGraphPanel (juce::AudioProcessorValueTreeState& apvts, VorlaZoralClipperProcessor& processor,
                  const juce::String& prefix, EqScopeBackdropState* backdrop, AnalyzerWorker* analyzer);
    ~EqGraphPanel() override;

    //==============================================================================
    // juce::Component
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // juce::SettableTooltipClient
    juce::String getTooltip() override;

    // juce::AudioProcessorValueTreeState::Listener (the strip's eight
    // "SlopeOrder" ids and "oversampling")
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // juce::AudioProcessorListener
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    // juce::AsyncUpdater
    void handleAsyncUpdate() override;

    //==============================================================================
    // The band whose values the control row shows (0..7). setSelectedBand
    // only stores the index (limited to 0..7); call refreshSelectedBandWidgets
    // and repaint afterwards.
    int getSelectedBand() const noexcept { return selectedBand; }
    void setSelectedBand (int band) noexcept;
    const juce::String& getPrefix() const noexcept { return prefix; }

    // Moves the control row to the selected band: slope cache, visibility,
    // texts, the two choice box bindings and the layout.
    void refreshSelectedBandWidgets();
    // Shows or hides the row's widgets by the selected band's type and slope.
    void updateBandWidgetVisibility();

    // Texts of the fields from the parameters; a field that has the keyboard
    // focus is left as typed. forceNoteText sets the note text even then.
    void refreshFreqText();
    void refreshGainAndQText();
    void refreshNoteText();
    void forceNoteText();

    // Band readers (fallback values for missing parameters).
    void readBandSnapshots (std::array<EqBandSnapshot, 8>& out) const;
    int getBandType (int band) const;
    bool isBandInUse (int band) const;
    bool isStripBypassed() const;
    // The selected band is a low-pass or high-pass band at 6 dB/oct, which has no Q.
    bool isQHidden() const;

    // Routines behind the numeric text fields (kind 0 gain, 1 Q).
    void resetNumericValue (int kind);
    void wheelNumericValue (int kind, const juce::MouseEvent&, const juce::MouseWheelDetails&);
    void endNumericScrubGesture (int kind, bool& gestureFlag);
    void endFreqScrubGesture (bool& gestureFlag);

    // The selected band's parameter of the given suffix ("GainDb", "Q", ...),
    // null when missing.
    juce::RangedAudioParameter* getSelectedBandParameter (const juce::String& suffix) const;
    juce::RangedAudioParameter* getBandParameter (int band, const juce::String& suffix) const;

    float getDbRange() const noexcept { return dbRange; }
    juce::Rectangle<float> getPlotArea() const noexcept { return plotArea; }
    juce::Rectangle<int> getControlRow() const noexcept { return controlRow; }
    int getOpenSlopeGestureCount() const noexcept { return openSlopeGestures.load(); }

    // The control row's children.
    EqStripChoiceCombo& getTypeCombo() noexcept { return typeCombo; }
    EqStripChoiceCombo& getSlopeCombo() noexcept { return slopeCombo; }
    juce::Label& getSlopeLabel() noexcept { return slopeLabel; }
    juce::Label& getGainLabel() noexcept { return gainLabel; }
    juce::Label& getQLabel() noexcept { return qLabel; }
    juce::Label& getFreqLabel() noexcept { return freqLabel; }
    juce::Label& getNoteLabel() noexcept { return noteLabel; }
    VorlaEqStripNumericEditor& getGainEditor() noexcept { return gainEditor; }
    VorlaEqStripNumericEditor& getQEditor() noexcept { return qEditor; }
    VorlaEqFreqStripEditor& getFreqEditor() noexcept { return freqEditor; }
    VorlaEqFreqNoteEditor& getNoteEditor() noexcept { return noteEditor; }

    static constexpr int numBands = 8;

private:
    // Control row handlers.
    void onTypeComboChange();
    void onTypeComboWheel (const juce::MouseEvent&, const juce::MouseWheelDetails&);
    void onSlopeComboWheel (const juce::MouseEvent&, const juce::MouseWheelDetails&);

    // Text field commits (on focus loss) and Return.
    void commitGainText();
    void commitQText();
    void commitFreqText();
    void commitNoteText();
    void commitNumericText (int kind);
    static void dropEditorFocusOnReturn (juce::TextEditor& editor);

    // Plot routines (painting and mouse handling).
    void initBackdropWindowSamples();
    int findNodeAt (juce::Point<float> position, float maxSquaredDistance) const;
    void launchEqPlotContextMenu (const juce::MouseEvent&);
    void handleEqPlotMenuResult (int resultId, int nodeBand, float clickedFrequencyHz);
    void compensateQForSlope (int band, int oldIndex, int newIndex);

    //==============================================================================
    juce::AudioProcessorValueTreeState& apvts;
    VorlaZoralClipperProcessor& processor;
    juce::String prefix;
    EqScopeBackdropState* backdrop = nullptr;
    AnalyzerWorker* analyzer = nullptr;

    juce::Rectangle<float> plotArea;
    juce::Rectangle<int> controlRow;
    float dbRange = 12.0f;

    EqStripChoiceCombo typeCombo;
    EqStripChoiceCombo slopeCombo;
    juce::Label slopeLabel, gainLabel, qLabel, freqLabel, noteLabel;
    VorlaEqStripNumericEditor gainEditor { this, VorlaEqStripNumericEditor::gainKind };
    VorlaEqStripNumericEditor qEditor { this, VorlaEqStripNumericEditor::qKind };
    VorlaEqFreqStripEditor freqEditor { this };
    VorlaEqFreqNoteEditor noteEditor { this };

    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> typeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> slopeAttachment;
    // The band the two attachments are bound to (-1 none).
    int attachedBand = -1;

    std::array<int, numBands> slopeIndexCache {};
    std::atomic<int> openSlopeGestures { 0 };
    int selectedBand = 0;
    int draggedBand = -1;
    juce::Point<float> dragStartPosition;
    float dragStartQ = 1.0f;
    float dragStartGainDb = 0.0f;
    juce::Point<float> lastMousePosition { -1.0f, -1.0f };
    bool dbScaleDragging = false;
    float dbDragStartY = 0.0f;
    float dbDragStartRange = 12.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqGraphPanel)
};
