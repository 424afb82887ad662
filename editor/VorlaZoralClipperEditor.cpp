/*
 * Builds and runs the plugin's editor window. The constructor creates the analysis worker, the EQ
 * tab strip, the knobs, meters, header, mode buttons and signal views. Each control is bound to
 * its processor parameter through an attachment, made only when that parameter exists. The
 * constructor then installs VorlaLookAndFeel and starts a 33 ms timer. Each tick marks the editor
 * active, eases the meters, copies the processor's level-change values into the look and feel for
 * the threshold knob, refreshes the tooltip bar, and decides which signal views repaint and
 * whether the analysis thread runs. The showScopes and showTooltips parameters resize the window
 * through parameterChanged, always on the message thread.
 */
#include "editor/VorlaZoralClipperEditor.h"

#include "editor/EditorLayout.h"
#include "editor/EditorTimerRules.h"
#include "editor/EditorValueText.h"
#include "editor/VorlaColours.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/EqGraphPanel.h"
#include "eq/EqStripTextEditors.h"
#include "update/MakerWebServer.h"
#include "update/UpdateCheckSettings.h"
#include "update/VorlaRemoteVersion.h"

namespace
{
// Returns null when the ID is unknown or the parameter is not a float parameter, and the callers
// then skip the text binding.
juce::AudioParameterFloat* floatParameter (VorlaZoralClipperProcessor& processor, const char* id)
{
    return dynamic_cast<juce::AudioParameterFloat*> (processor.parameterState.getParameter (id));
}

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    attachSlider (VorlaZoralClipperProcessor& processor, const char* id, juce::Slider& slider)
{
    // An unknown ID gives an empty pointer, so a missing parameter leaves the slider unattached
    // instead of constructing an attachment.
    if (processor.parameterState.getParameter (id) == nullptr)
        return {};

    return std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameterState, id, slider);
}

// A parameter counts as on when its real value is at least 0.5, which for a bool parameter means
// it is set; a null parameter counts as off.
bool isOn (const juce::RangedAudioParameter* parameter)
{
    return parameter != nullptr && parameter->convertFrom0to1 (parameter->getValue()) >= 0.5f;
}
} // namespace

VorlaZoralClipperEditor::VorlaZoralClipperEditor (VorlaZoralClipperProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      lookAndFeel (std::make_unique<VorlaLookAndFeel>())
{
    // Every double-click gesture of this process is timed by this from now on.
    juce::MouseEvent::setDoubleClickTimeout (280);
    // As an opaque component, the editor must paint its whole area itself, because nothing behind
    // it is drawn first.
    setOpaque (true);

    // Made before every view that reads its spectra; started once they exist.
    analyzer = std::make_unique<AnalyzerWorker> (audioProcessor);
    // The tab strip gets a non-owning pointer to the worker created just above.
    eqTabStrip = std::make_unique<VorlaEqTabStrip> (audioProcessor, analyzer.get());

    // configureKnobs creates the four knob objects, so it must run before the knobs are added and
    // attached below.
    configureKnobs();
    configureHeader();
    configureLabels();

    inputMeter = std::make_unique<StereoIoMeterStrip>();
    outputMeter = std::make_unique<StereoIoMeterStrip>();
    addAndMakeVisible (*inputMeter);
    addAndMakeVisible (*outputMeter);
    addAndMakeVisible (*inputKnob);
    addAndMakeVisible (*outputKnob);
    addAndMakeVisible (*deltaKnob);
    addAndMakeVisible (*thresholdKnob);

    // The gain knobs are attached here; threshold and delta are attached further down, together
    // with their text bindings.
    inputAttachment = attachSlider (audioProcessor, vorla::ids::inputGainDb, *inputKnob);
    outputAttachment = attachSlider (audioProcessor, vorla::ids::outputGainDb, *outputKnob);

    oversamplingLabel.setColour (juce::Label::textColourId, vorla::colours::secondaryText);
    oversamplingLabel.setFont (juce::Font (12.0f));
    oversamplingLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (oversamplingLabel);

    oversamplingBox.setTooltip ("Runs the clipper and EQs at a multiple of the sample rate to cut aliasing. "
                                "Higher settings sound cleaner up top but cost more CPU.");
    oversamplingBox.setColour (juce::ComboBox::backgroundColourId, vorla::colours::panel.withAlpha (0.85f));
    oversamplingBox.setColour (juce::ComboBox::outlineColourId, vorla::colours::outline.withAlpha (0.55f));
    oversamplingBox.setColour (juce::ComboBox::textColourId, vorla::colours::primaryText);
    // The items get IDs 1 to 4, and the ComboBoxAttachment maps parameter choice index i to item
    // ID i + 1.
    oversamplingBox.addItemList ({ "1x", "2x", "4x", "8x" }, 1);

    // Attached only when the oversampling parameter exists; otherwise the box is shown unbound.
    if (audioProcessor.parameterState.getParameter (vorla::ids::oversampling) != nullptr)
        oversamplingAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
            audioProcessor.parameterState, vorla::ids::oversampling, oversamplingBox);

    addAndMakeVisible (oversamplingBox);

    // Typed values of the gain knobs: the leading number, limited and snapped.
    const auto bindValueFromText = [] (juce::Slider& knob, juce::AudioParameterFloat* parameter)
    {
        // Only text parsing is replaced here; the gain knobs keep their existing value-to-text
        // display.
        if (parameter != nullptr)
            knob.valueFromTextFunction = [parameter] (const juce::String& text) { return vorla::gainValueFromText (*parameter, text); };
    };

    const auto bindOneDecimalText = [] (juce::Slider& knob, juce::AudioParameterFloat* parameter)
    {
        if (parameter == nullptr)
            return;

        // Threshold and delta show one decimal and parse typed text the same way as the gain
        // knobs; updateText redraws the current value with the new formatter straight away.
        knob.textFromValueFunction = [parameter] (double value) { return vorla::formatOneDecimal (*parameter, value); };
        knob.valueFromTextFunction = [parameter] (const juce::String& text) { return vorla::gainValueFromText (*parameter, text); };
        knob.updateText();
    };

    bindValueFromText (*inputKnob, floatParameter (audioProcessor, vorla::ids::inputGainDb));
    bindValueFromText (*outputKnob, floatParameter (audioProcessor, vorla::ids::outputGainDb));

    // Attached first, so that the updateText call in bindOneDecimalText reformats the value the
    // attachment has just loaded.
    thresholdAttachment = attachSlider (audioProcessor, vorla::ids::threshold, *thresholdKnob);
    bindOneDecimalText (*thresholdKnob, floatParameter (audioProcessor, vorla::ids::threshold));

    deltaAttachment = attachSlider (audioProcessor, vorla::ids::delta, *deltaKnob);
    bindOneDecimalText (*deltaKnob, floatParameter (audioProcessor, vorla::ids::delta));

    // The large signal views; the analysis thread starts now and idles until
    // the first tick that wants it.
    spectrumPanel = std::make_unique<SpectrumPanel> (audioProcessor, analyzer.get());
    // The scope panel takes the worker by reference, so analyzer must already exist here; it is
    // created first in the constructor.
    scopePanel = std::make_unique<ScopePanel> (audioProcessor, *analyzer, audioProcessor.oscilloscopeWindowMsParam);
    analyzer->startThread (juce::Thread::Priority::low);

    // Each panel is checked for null before it is added.
    for (juce::Component* panel : { static_cast<juce::Component*> (eqTabStrip.get()), static_cast<juce::Component*> (spectrumPanel.get()),
                                    static_cast<juce::Component*> (scopePanel.get()) })
        if (panel != nullptr)
            addAndMakeVisible (*panel);

    // Fold mode: a fallback choice count of 3 for the cycling, untoggled index 0, and no repaint
    // of the EQ backdrop when it changes.
    configureModeButton (foldModeButton, vorla::ids::foldMode,
                         "Folding character. Linear: sharp reflections. Phat 1: saturating with smooth reflections and "
                         "linear delta. Phat 2: saturating with smooth reflections and saturating clipper for delta. "
                         "Click for the next mode, right-click for the previous.",
                         3, 0, false, foldModeAttachment);

    // Scope mode: a fallback choice count of 4, the Off mode as the untoggled index, and a repaint
    // of the current EQ tab whenever the mode changes.
    configureModeButton (scopeModeButton, vorla::ids::scopeDisplayMode,
                         "Which scope shows behind the EQ: FFT, OSC (manual level), OSC-A (auto level) or Off. "
                         "Click for the next mode, right-click for previous.",
                         4, vorla::scopeModeOff, true, scopeModeAttachment);

    setLookAndFeel (lookAndFeel.get());

    if (eqTabStrip != nullptr)
        eqTabStrip->hookEqStripTabLookAndFeel();

    inputMeter->setTooltip ("Input level (peak, per channel).");
    outputMeter->setTooltip ("Output level (peak, per channel).");

    // Only these two parameters are listened to, and both can change the window size through
    // parameterChanged.
    audioProcessor.parameterState.addParameterListener (vorla::ids::showScopes, this);
    audioProcessor.parameterState.addParameterListener (vorla::ids::showTooltips, this);

    // Applied once now, so the window starts at the size that matches the stored flags.
    applyShowTooltips();
    applyShowScopes();

    // The editor listens to the mouse events of all its children, which is how mouseDown sees
    // presses anywhere in the window.
    addMouseListener (this, true);

    // Marks the editor active for the processor; each timer tick stores true again and the
    // destructor stores false.
    audioProcessor.editorActive.store (true);
    // 33 ms gives about 30 ticks a second for the meters, the overlay and the signal views.
    startTimer (33);
}

VorlaZoralClipperEditor::~VorlaZoralClipperEditor()
{
    // The listeners are removed first, so no later parameter change calls back into the editor
    // while it is being torn down.
    audioProcessor.parameterState.removeParameterListener (vorla::ids::showScopes, this);
    audioProcessor.parameterState.removeParameterListener (vorla::ids::showTooltips, this);
    audioProcessor.editorActive.store (false);
    stopTimer();

    // The analysis is switched off and stopped, and the worker destroyed, in the destructor body,
    // before the panels and tab strip that were given it are destroyed with the other members.
    if (analyzer != nullptr)
    {
        setAnalyzerEnabled (false, false);
        analyzer->stopAnalysis();
        analyzer.reset();
    }

    removeMouseListener (this);
    // The look and feel is detached before it is destroyed as a member.
    setLookAndFeel (nullptr);
}

//==============================================================================
void VorlaZoralClipperEditor::configureKnobs()
{
    inputKnob = std::make_unique<VorlaMainKnobSlider> (audioProcessor, vorla::ids::inputGainDb, true);
    outputKnob = std::make_unique<VorlaMainKnobSlider> (audioProcessor, vorla::ids::outputGainDb, true);
    thresholdKnob = std::make_unique<VorlaMainKnobSlider> (audioProcessor, vorla::ids::threshold, false);
    deltaKnob = std::make_unique<VorlaMainKnobSlider> (audioProcessor, vorla::ids::delta, true);

    // Only input and output go through configureMainKnob; delta and threshold get vertical-drag
    // rotary styles, with their readouts above and below the knob.
    configureMainKnob (*inputKnob);
    configureMainKnob (*outputKnob);

    deltaKnob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    deltaKnob->setTextBoxStyle (juce::Slider::TextBoxAbove, false, 50, 13);

    thresholdKnob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    thresholdKnob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 58, vorla::thresholdTextBoxHeight);

    // Registers the threshold knob with the look and feel, so that only this knob draws the
    // level-change overlay; the pointer does not own the knob.
    lookAndFeel->thresholdKnob = thresholdKnob.get();

    // A double-click sets each knob to 0, whether on the knob or, through SliderValueLabel, on its
    // readout.
    for (auto* knob : { inputKnob.get(), outputKnob.get(), thresholdKnob.get(), deltaKnob.get() })
        knob->setDoubleClickReturnValue (true, 0.0);

    deltaKnob->setTooltip ("Adjust the delta between regular hard clip and \"folding clip\". Turn up for harmonics.");
    inputKnob->setTooltip ("Input gain. Double-click resets to 0 dB.");
    outputKnob->setTooltip ("Make-up gain before final hard clipper. Double-click resets to 0 dB.");
    thresholdKnob->setTooltip ("Double-click to reset. Hold Shift for fine adjustment. Hover+wheel or drag to adjust.");
}

void VorlaZoralClipperEditor::configureHeader()
{
    titleLabel.setColour (juce::Label::textColourId, vorla::colours::primaryText);
    titleLabel.setFont (juce::Font (21.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centredLeft);

    bylineLabel.setColour (juce::Label::textColourId, vorla::colours::secondaryText);
    bylineLabel.setFont (juce::Font (11.5f));
    bylineLabel.setJustificationType (juce::Justification::centredLeft);

    configureBrandChilli();

    if (brandChilli != nullptr)
        addAndMakeVisible (*brandChilli);

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (bylineLabel);

    updatePill.setComponentID (VorlaLookAndFeel::updatePillComponentId);
    updatePill.setButtonText ("Update available");
    updatePill.setTooltip (juce::String ("Open the Vorla's Zoral download page (") + vorla::makerWebHost + ").");
    updatePill.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    updatePill.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
    updatePill.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffd60a));
    updatePill.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffd60a));
    // Opens the same product page as the brand chilli's default click.
    updatePill.onClick = [] { productPageUrl().launchInDefaultBrowser(); };
    // Added hidden; the cached result below decides whether it shows.
    addChildComponent (updatePill);

    bool cachedNewer = false;

    // Any exception while reading the cached update state is caught, and the pill then stays
    // hidden.
    try
    {
        cachedNewer = vorla::cachedUpdateAvailable();
    }
    catch (...)
    {
    }

    updatePill.setVisible (cachedNewer);

    // This only stores how to start an update check; the check itself is started from the timer
    // through startUpdateCheckWhenShown.
    launchUpdateCheck = [] (std::function<void (bool)> onResult)
    { return VorlaRemoteVersion::checkForUpdateAsync (std::move (onResult)); };
}

void VorlaZoralClipperEditor::configureLabels()
{
    for (auto* label : { &inputLabel, &outputLabel, &thresholdLabel, &deltaLabel, &foldModeLabel })
    {
        label->setColour (juce::Label::textColourId, vorla::colours::secondaryText);
        label->setFont (juce::Font (13.0f, juce::Font::bold));
        label->setJustificationType (juce::Justification::centredBottom);
        addAndMakeVisible (*label);
    }
}

void VorlaZoralClipperEditor::configureModeButton (VorlaModeCycleButton& button, const char* parameterId,
                                                   const juce::String& tooltip, int fallbackChoiceCount,
                                                   int untoggledIndex, bool repaintsEqBackdrop,
                                                   std::unique_ptr<juce::ParameterAttachment>& attachment)
{
    // Mode buttons cycle instead of toggling: a click goes through stepFunction with a step, and
    // the tooltips describe right-click as the step back.
    button.setToggleable (false);
    button.setTooltip (tooltip);
    button.setColour (juce::TextButton::buttonColourId, vorla::colours::panel.withAlpha (0.92f));
    button.setColour (juce::TextButton::buttonOnColourId, vorla::colours::field.withAlpha (0.95f));
    button.setColour (juce::TextButton::textColourOffId, vorla::colours::primaryText);
    button.setColour (juce::TextButton::textColourOnId, vorla::colours::primaryText);

    if (auto* parameter = audioProcessor.parameterState.getParameter (parameterId))
    {
        // Moves the choice parameter by step, passing along the fallback choice count for the
        // cycling.
        button.stepFunction = [parameter, fallbackChoiceCount] (int step) { cycleChoiceParameter (*parameter, fallbackChoiceCount, step); };

        // The attachment's callback keeps the button in line with the parameter on every change;
        // it captures the button by reference, so the button must outlive the attachment, and
        // nullptr means no undo manager.
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [this, &button, parameter, untoggledIndex, repaintsEqBackdrop] (float)
            {
                syncModeButtonFromParameter (button, *parameter, untoggledIndex);

                // The EQ backdrop follows the scope mode at once.
                if (repaintsEqBackdrop)
                    if (auto* content = currentEqTabContent())
                        content->repaint();
            },
            nullptr);

        // Runs the callback once, so the button shows the current value straight away.
        attachment->sendInitialUpdate();
    }

    addAndMakeVisible (button);
}

//==============================================================================
void VorlaZoralClipperEditor::timerCallback()
{
    // Each tick runs in this order: start the update check if it is due, ease the meters, mark the
    // editor active again, refresh the overlay and the tooltip bar, then plan the signal views.
    startUpdateCheckWhenShown();
    updateMeters();
    audioProcessor.editorActive.store (true);
    updateLevelChangeOverlay();

    if (tooltipBarShown)
        updateTooltipBar();

    updateSignalViews();
}

void VorlaZoralClipperEditor::updateMeters()
{
    const auto& peaks = audioProcessor.meterPeaks;
    const float incoming[4] = { peaks.inputLeft.load (std::memory_order_relaxed),
                                peaks.inputRight.load (std::memory_order_relaxed),
                                peaks.outputLeft.load (std::memory_order_relaxed),
                                peaks.outputRight.load (std::memory_order_relaxed) };

    // A copy of the last tick's levels, so that only meters whose values changed are repainted.
    const auto before = displayedMeterLevels;

    // Slots 0 and 1 hold input left and right, and slots 2 and 3 hold output left and right, the
    // same layout as incoming.
    for (size_t i = 0; i < 4; ++i)
        displayedMeterLevels[i] = vorla::nextDisplayedMeterLevel (displayedMeterLevels[i], incoming[i]);

    const auto refresh = [this, &before] (StereoIoMeterStrip* meter, size_t left)
    {
        if (meter == nullptr)
            return;

        // Once both channels have settled, for example snapped to 0 in silence, nothing changes
        // and the meter is not repainted.
        if (displayedMeterLevels[left] != before[left] || displayedMeterLevels[left + 1] != before[left + 1])
        {
            meter->setLevels (displayedMeterLevels[left], displayedMeterLevels[left + 1]);
            meter->repaint();
        }
    };

    refresh (inputMeter.get(), 0);
    refresh (outputMeter.get(), 2);
}

void VorlaZoralClipperEditor::updateLevelChangeOverlay()
{
    if (thresholdKnob == nullptr || lookAndFeel == nullptr)
        return;

    const auto& overlay = audioProcessor.levelChangeOverlay;
    const float incoming[3] = { overlay.maxDb.load (std::memory_order_relaxed),
                                overlay.minDb.load (std::memory_order_relaxed),
                                overlay.meanDb.load (std::memory_order_relaxed) };

    // The values are copied and the knob repainted only when levelChangeMoved reports a change
    // from the last copy.
    if (! vorla::levelChangeMoved (levelChangeCopy, incoming))
        return;

    std::copy (std::begin (incoming), std::end (incoming), std::begin (levelChangeCopy));
    // maxDb becomes the boost, minDb the cut and meanDb the change value in the look and feel.
    lookAndFeel->overlayBoostDb = incoming[0];
    lookAndFeel->overlayCutDb = incoming[1];
    lookAndFeel->overlayChangeDb = incoming[2];
    thresholdKnob->repaint();
}

void VorlaZoralClipperEditor::updateTooltipBar()
{
    auto* underMouse = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    const auto text = vorla::findTooltipBarText (underMouse, *this);

    // Only the bottom strip of tooltipBarHeight is repainted, and only when the text has changed.
    if (text != tooltipBarText)
    {
        tooltipBarText = text;
        repaint (0, getHeight() - vorla::tooltipBarHeight, getWidth(), vorla::tooltipBarHeight);
    }
}

void VorlaZoralClipperEditor::updateSignalViews()
{
    const bool showing = isShowing();
    // The large scopes count as shown only while the window is showing and the showScopes flag is
    // on.
    const auto tick = vorla::planSignalViewTick (showing, showing && largeScopesShown, scopeDisplayModeIndex());

    // The analyzer is woken on every tick that leaves it enabled.
    setAnalyzerEnabled (tick.analyzerEnabled, tick.analyzerEnabled);

    if (tick.repaintLargePanels)
        for (juce::Component* panel : { static_cast<juce::Component*> (spectrumPanel.get()),
                                        static_cast<juce::Component*> (scopePanel.get()) })
            if (panel != nullptr && panel->isVisible())
                panel->repaint();

    // The saturation pad has no backdrop: only an EQ graph is repainted.
    if (tick.repaintEqGraph)
        if (auto* content = currentEqTabContent(); content != nullptr && showsEqGraph (*content))
            content->repaint();
}

void VorlaZoralClipperEditor::setAnalyzerEnabled (bool enabled, bool wake)
{
    // The one place where the window switches the analysis thread on or off
    // and wakes it on a tick that enables it.
    if (analyzer == nullptr)
        return;

    analyzer->analyzerEnabled.store (enabled);

    // Waking is optional: applyShowScopes enables the thread without waking it, and the next tick
    // then notifies it.
    if (enabled && wake)
        analyzer->notify();
}

juce::Component* VorlaZoralClipperEditor::currentEqTabContent() const
{
    return eqTabStrip != nullptr ? eqTabStrip->getCurrentContentComponent() : nullptr;
}

bool VorlaZoralClipperEditor::showsEqGraph (juce::Component& content)
{
    return dynamic_cast<EqGraphPanel*> (&content) != nullptr;
}

int VorlaZoralClipperEditor::scopeDisplayModeIndex() const
{
    auto* parameter = audioProcessor.scopeDisplayModeParam;

    // When the parameter is missing, scopeModeMissing is returned as the mode.
    if (parameter == nullptr)
        return vorla::scopeModeMissing;

    // The choice index is rounded from the real value; for example, a normalised value of 2/3 on a
    // 0 to 3 range gives 2.
    return juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));
}

//==============================================================================
void VorlaZoralClipperEditor::parameterChanged (const juce::String& parameterID, float)
{
    const auto apply = [] (VorlaZoralClipperEditor& editor, const juce::String& id)
    {
        if (id == vorla::ids::showScopes)
            editor.applyShowScopes();
        else if (id == vorla::ids::showTooltips)
            editor.applyShowTooltips();
    };

    // A state restore may change these on a host thread: the window is only
    // ever resized on the message thread.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        apply (*this, parameterID);
        return;
    }

    // The deferred call captures a SafePointer and copies of the ID and lambda, so an editor that
    // has closed in the meantime is skipped.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<VorlaZoralClipperEditor> (this), parameterID, apply]
                                     {
                                         if (safeThis != nullptr)
                                             apply (*safeThis, parameterID);
                                     });
}

void VorlaZoralClipperEditor::applyShowScopes()
{
    // When the parameter is missing, the previous flag is kept.
    if (auto* parameter = audioProcessor.showScopesParam)
        largeScopesShown = isOn (parameter);

    for (juce::Component* panel : { static_cast<juce::Component*> (spectrumPanel.get()),
                                    static_cast<juce::Component*> (scopePanel.get()) })
        if (panel != nullptr)
            panel->setVisible (largeScopesShown);

    resizeForFlags();
    // The thread is enabled without being woken; the next timer tick wakes it.
    setAnalyzerEnabled (isShowing() && largeScopesShown, false);
}

void VorlaZoralClipperEditor::applyShowTooltips()
{
    tooltipBarShown = isOn (audioProcessor.showTooltipsParam);

    // The text is cleared, so the bar starts empty when it is shown again.
    if (! tooltipBarShown)
        tooltipBarText.clear();

    resizeForFlags();
    repaint();
}

void VorlaZoralClipperEditor::resizeForFlags()
{
    // The width follows the scopes flag and the height follows the tooltip bar flag, so the two
    // flags give four window sizes.
    setSize (largeScopesShown ? vorla::editorWidthWithScopes : vorla::editorWidthWithoutScopes,
             tooltipBarShown ? vorla::editorHeightWithTooltipBar : vorla::editorHeightWithoutTooltipBar);
}

void VorlaZoralClipperEditor::setUpdatePillVisible (bool shouldBeVisible)
{
    updatePill.setVisible (shouldBeVisible);
    // resized is called directly, because changing the pill's visibility does not lay out the
    // header again by itself.
    resized();
}

juce::URL VorlaZoralClipperEditor::productPageUrl()
{
    return vorla::productPageUrl();
}

void VorlaZoralClipperEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    auto* pressed = e.originalComponent;

    // Since the editor listens to all its children, this sees presses on any child; a press counts
    // only when it falls inside this editor.
    if (pressed == nullptr || ! isParentOf (pressed))
        return;

    // A press anywhere outside the EQ strip's text fields makes a focused
    // field give up the keyboard focus and so commit its text; a press on a
    // field leaves the field to handle it.
    for (auto* c = pressed; c != nullptr; c = c->getParentComponent())
        if (isEqStripTextEditor (c))
            return;

    // No EQ strip text field is on the path from the pressed component up through its parents, so
    // the focused field is told to commit and let go of the focus.
    dismissEqTextEditFocus (*this);
}
