/*
 * Builds the control row beneath the EQ graph for the selected band: type and slope boxes bound by
 * attachments to that band's parameters, plus captions and editors for frequency, note, gain and
 * Q. refreshSelectedBandWidgets is the central refresh. It caches slope indices, sets visibility,
 * rewrites any field not being typed in, rebinds the boxes when the band changed and lays out the
 * row. resized splits off the plot area and fills the row, the slope box taking space from the
 * right first and the rest placed left to right. The panel also reads band parameters into
 * snapshots for the curve code and listens to slope and oversampling parameters and to the
 * processor.
 */
#include "eq/EqGraphPanel.h"

#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/EqBandRoutines.h"
#include "eq/EqFieldValues.h"
#include "eq/EqGraphPanelSupport.h"
#include "eq/ValueEntry.h"

using vorla::eqfield::plainValueOf;

namespace
{
const juce::StringArray& bandTypeNames()
{
    // The list order is the type choice index: 3 and 4 are the pass types, 5 the notch and 6 the
    // band-pass.
    static const juce::StringArray names { "Bell", "Low Shelf", "High Shelf", "Low-pass", "High-pass", "Notch", "Band-pass" };
    return names;
}

const juce::StringArray& slopeNames()
{
    // Index i is filter order i + 1, the conversion readBandSnapshots applies.
    static const juce::StringArray names { "6 dB/oct",  "12 dB/oct", "18 dB/oct", "24 dB/oct",
                                           "30 dB/oct", "36 dB/oct", "42 dB/oct", "48 dB/oct" };
    return names;
}

constexpr const char* typeComboTooltip = "Filter shape for this band. Scroll to flip through the shapes.";
constexpr const char* slopeComboTooltip = "Scroll or click to change.";
constexpr const char* noteTooltipHint = "Type a note like G#5 or Bb4. Scroll moves in semitones; drag to scrub.";

// The note field's tooltip for a band at `hz`: how far the band lies from the
// note shown, then the hint.
juce::String noteTooltipFor (float hz)
{
    const auto cents = centsOffsetText (hz);
    // With no cents text only the hint is shown.
    return cents.isNotEmpty() ? "(" + cents + "). " + noteTooltipHint : juce::String (noteTooltipHint);
}

constexpr int numTypes = 7;
constexpr int numSlopes = 8;

bool isPassType (int type) noexcept
{
    return type == vorla::bandTypeLowPass || type == vorla::bandTypeHighPass;
}

// Every band type has a gain field (the pass types hide it as slope bands).
bool typeHasGain (int type) noexcept
{
    // Accepts all seven types; the gain field of pass types is hidden through isPassType instead.
    return type >= 0 && type < numTypes;
}

bool hasKeyboardFocusWithin (juce::Component& component)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Counts focus on the editor itself or on any of its children.
    return focused != nullptr && (focused == &component || component.isParentOf (focused));
}

// Takes up to `width` (never below 0) of what is left of the row.
juce::Rectangle<int> takeFromRow (int& x, int& available, int width, int y, int height)
{
    // Width is clamped to what remains, so late items in a narrow row get zero width instead of
    // overflowing; x and available move on by the amount taken.
    const auto taken = juce::jmax (0, juce::jmin (width, available));
    const juce::Rectangle<int> area (x, y, taken, height);
    x += taken;
    available -= taken;
    return area;
}
} // namespace

//==============================================================================
EqStripChoiceCombo::~EqStripChoiceCombo()
{
    // The callback captures the panel, so it is dropped before the box goes.
    onWheel = nullptr;
}

void EqStripChoiceCombo::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Without a callback the box scrolls as a normal ComboBox.
    if (onWheel == nullptr)
    {
        juce::ComboBox::mouseWheelMove (event, wheel);
        return;
    }

    // The box listens to the mouse on its own text label, and the label hands
    // its wheel events up to the box as well: a notch over the text arrives
    // twice, once as the label's (as a listener) and once as the box's own.
    // Only the box's own event counts, so every notch moves one entry
    // wherever over the box it is turned.
    if (event.eventComponent == this)
        onWheel (event, wheel);
}

//==============================================================================
EqGraphPanel::EqGraphPanel (juce::AudioProcessorValueTreeState& state, VorlaZoralClipperProcessor& owner,
                            const juce::String& stripPrefix, EqScopeBackdropState* backdropState,
                            AnalyzerWorker* analyzerWorker)
    : apvts (state),
      processor (owner),
      prefix (stripPrefix),
      backdrop (backdropState),
      analyzer (analyzerWorker)
{
    setOpaque (true);

    // Item IDs start at 1, so each ID is the choice index plus one, as the attachments map them.
    typeCombo.addItemList (bandTypeNames(), 1);
    typeCombo.setTooltip (typeComboTooltip);
    slopeCombo.addItemList (slopeNames(), 1);
    slopeCombo.setTooltip (slopeComboTooltip);

    // Type changes from the box refresh the whole row. Slope changes arrive through the parameter
    // listeners added below.
    typeCombo.onChange = [this] { onTypeComboChange(); };
    typeCombo.onWheel = [this] (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) { onTypeComboWheel (e, w); };
    slopeCombo.onWheel = [this] (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) { onSlopeComboWheel (e, w); };

    const std::pair<juce::Label*, const char*> captions[] = {
        { &gainLabel, "Gain:" }, { &qLabel, "Q:" }, { &freqLabel, "Freq:" }, { &noteLabel, "Note:" }, { &slopeLabel, "Slope:" }
    };

    for (const auto& [label, text] : captions)
    {
        label->setJustificationType (juce::Justification::centredLeft);
        label->setFont (juce::Font (11.0f));
        label->setColour (juce::Label::textColourId, juce::Colour (0xff98989d).withAlpha (0.9f));
        label->setText (text, juce::dontSendNotification);
    }

    // Return only drops focus, and each field commits on focus loss, so Return and clicking
    // elsewhere take the same path.
    gainEditor.onReturnKey = [this] { dropEditorFocusOnReturn (gainEditor); };
    gainEditor.onFocusLost = [this] { commitGainText(); };
    qEditor.onReturnKey = [this] { dropEditorFocusOnReturn (qEditor); };
    qEditor.onFocusLost = [this] { commitQText(); };
    noteEditor.onReturnKey = [this] { dropEditorFocusOnReturn (noteEditor); };
    noteEditor.onFocusLost = [this] { commitNoteText(); };
    freqEditor.onReturnKey = [this] { dropEditorFocusOnReturn (freqEditor); };
    freqEditor.onFocusLost = [this] { commitFreqText(); };

    for (auto* child : std::initializer_list<juce::Component*> { &typeCombo, &slopeCombo, &freqLabel, &freqEditor,
                                                                  &noteLabel, &noteEditor, &gainLabel, &gainEditor,
                                                                  &qLabel, &qEditor, &slopeLabel })
        addAndMakeVisible (child);

    // Runs once before the listeners are added, so the boxes are bound and the fields filled for
    // the initial band.
    refreshSelectedBandWidgets();

    // Listens to every band's slope, not only the selected band's.
    for (int b = 0; b < numBands; ++b)
        apvts.addParameterListener (makeBandParameterId (prefix, b, vorla::ids::bandSlopeOrder), this);

    apvts.addParameterListener (vorla::ids::oversampling, this);
    processor.addListener (this);
}

EqGraphPanel::~EqGraphPanel()
{
    // Teardown runs in reverse: listeners are removed and any pending async update is cancelled
    // before the attachments are reset.
    processor.removeListener (this);
    cancelPendingUpdate();
    apvts.removeParameterListener (vorla::ids::oversampling, this);

    for (int b = 0; b < numBands; ++b)
        apvts.removeParameterListener (makeBandParameterId (prefix, b, vorla::ids::bandSlopeOrder), this);

    slopeAttachment.reset();
    typeAttachment.reset();
}

void EqGraphPanel::setSelectedBand (int band) noexcept
{
    // Only stores the index, limited to the band range; the widgets follow on the next
    // refreshSelectedBandWidgets.
    selectedBand = juce::jlimit (0, numBands - 1, band);
}

//==============================================================================
juce::RangedAudioParameter* EqGraphPanel::getBandParameter (int band, const juce::String& suffix) const
{
    return apvts.getParameter (makeBandParameterId (prefix, band, suffix));
}

juce::RangedAudioParameter* EqGraphPanel::getSelectedBandParameter (const juce::String& suffix) const
{
    return getBandParameter (selectedBand, suffix);
}

int EqGraphPanel::getBandType (int band) const
{
    // A missing or non-choice type parameter reads as a bell, and indices are limited to the seven
    // types.
    if (auto* type = dynamic_cast<juce::AudioParameterChoice*> (getBandParameter (band, vorla::ids::bandType)))
        return juce::jlimit (0, numTypes - 1, choiceIndexOf (*type));

    return vorla::bandTypeBell;
}

bool EqGraphPanel::isBandInUse (int band) const
{
    auto* inUse = getBandParameter (band, vorla::ids::bandInUse);
    // A boolean parameter counts as on at 0.5 and above; a missing one is off.
    return inUse != nullptr && plainValueOf (*inUse) >= 0.5f;
}

bool EqGraphPanel::isStripBypassed() const
{
    auto* bypass = apvts.getParameter (vorla::eqgraph::stripBypassParameterId (prefix));
    return bypass != nullptr && plainValueOf (*bypass) >= 0.5f;
}

void EqGraphPanel::readBandSnapshots (std::array<EqBandSnapshot, 8>& out) const
{
    // Missing parameters fall back to defaults, so every snapshot field is always set.
    const auto plainOr = [this] (int band, const char* suffix, float fallback)
    {
        auto* parameter = getBandParameter (band, suffix);
        return parameter != nullptr ? plainValueOf (*parameter) : fallback;
    };

    for (int b = 0; b < numBands; ++b)
    {
        auto& snapshot = out[(size_t) b];
        snapshot.type = getBandType (b);
        snapshot.freqHz = plainOr (b, vorla::ids::bandFreqHz, 440.0f);
        snapshot.gainDb = plainOr (b, vorla::ids::bandGainDb, 0.0f);
        snapshot.q = plainOr (b, vorla::ids::bandQ, vorla::defaultBandQ);

        auto* slope = getBandParameter (b, vorla::ids::bandSlopeOrder);
        const auto slopeIndex = slope != nullptr ? choiceIndexOf (*slope) : -1;
        // Converts slope index 0..7 to order 1..8, so index 3 gives order 4; a missing slope
        // parameter gives order 1.
        snapshot.slopeOrder = slopeIndex < 0 ? 1 : juce::jlimit (1, numSlopes, slopeIndex + 1);

        snapshot.inUse = plainOr (b, vorla::ids::bandInUse, 0.0f) >= 0.5f;
        snapshot.bypass = plainOr (b, vorla::ids::bandBypass, 0.0f) >= 0.5f;
    }
}

bool EqGraphPanel::isQHidden() const
{
    // Q is hidden only for a pass band at the first-order slope.
    return isPassType (getBandType (selectedBand)) && isFirstOrderSlope (apvts, prefix, selectedBand);
}

//==============================================================================
void EqGraphPanel::refreshSelectedBandWidgets()
{
    for (int b = 0; b < numBands; ++b)
        if (auto* slope = dynamic_cast<juce::AudioParameterChoice*> (getBandParameter (b, vorla::ids::bandSlopeOrder)))
            slopeIndexCache[(size_t) b] = choiceIndexOf (*slope);

    updateBandWidgetVisibility();
    refreshNoteText();
    refreshFreqText();
    refreshGainAndQText();

    // A type change that the type box's attachment itself delivers ends up
    // here from inside that attachment: it must then stay alive. The boxes
    // are already bound to this band in that case, so the bindings are only
    // made anew when the band changes.
    if (attachedBand != selectedBand || typeAttachment == nullptr || slopeAttachment == nullptr)
    {
        // Both old attachments are dropped before new ones are built, so a box is never bound to
        // two parameters at once.
        typeAttachment.reset();
        slopeAttachment.reset();

        const auto band = selectedBand;
        const auto base = makeBandParameterId (prefix, band, {});
        auto newTypeAttachment =
            std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (apvts, base + vorla::ids::bandType, typeCombo);
        typeAttachment = std::move (newTypeAttachment);
        slopeAttachment =
            std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (apvts, base + vorla::ids::bandSlopeOrder, slopeCombo);
        attachedBand = band;
    }

    // Lays out again because the visible fields, and so the widths taken, depend on type and
    // slope.
    resized();
}

void EqGraphPanel::updateBandWidgetVisibility()
{
    const auto type = getBandType (selectedBand);
    const auto pass = isPassType (type);

    // The slope box shows only for pass types. resized decides its caption, which depends on the
    // room available.
    slopeCombo.setVisible (pass);

    if (! pass)
    {
        slopeLabel.setVisible (false);
        // Non-pass bands always show Q and show gain for any valid type.
        gainLabel.setVisible (typeHasGain (type));
        gainEditor.setVisible (typeHasGain (type));
        qLabel.setVisible (true);
        qEditor.setVisible (true);
        return;
    }

    // Pass bands never show gain and show Q unless the slope is first order.
    const auto showQ = ! isFirstOrderSlope (apvts, prefix, selectedBand);
    gainLabel.setVisible (false);
    gainEditor.setVisible (false);
    qLabel.setVisible (showQ);
    qEditor.setVisible (showQ);
}

void EqGraphPanel::refreshFreqText()
{
    auto* freq = getSelectedBandParameter (vorla::ids::bandFreqHz);
    const auto hz = freq != nullptr ? plainValueOf (*freq) : 440.0f;

    // A field being typed in is not overwritten; its text is committed when focus leaves.
    if (! hasKeyboardFocusWithin (freqEditor))
        freqEditor.setText (juce::String (hz, 2), juce::dontSendNotification);
}

void EqGraphPanel::refreshGainAndQText()
{
    if (! hasKeyboardFocusWithin (gainEditor))
    {
        auto* gain = getSelectedBandParameter (vorla::ids::bandGainDb);
        gainEditor.setText (juce::String (gain != nullptr ? plainValueOf (*gain) : 0.0f, 2), juce::dontSendNotification);
    }

    // The Q text is left alone while the Q field is hidden.
    if (! hasKeyboardFocusWithin (qEditor) && ! isQHidden())
    {
        auto* q = getSelectedBandParameter (vorla::ids::bandQ);
        qEditor.setText (juce::String (q != nullptr ? plainValueOf (*q) : 1.0f, 3), juce::dontSendNotification);
    }
}

void EqGraphPanel::refreshNoteText()
{
    auto* freq = getSelectedBandParameter (vorla::ids::bandFreqHz);
    const auto hz = freq != nullptr ? plainValueOf (*freq) : 440.0f;

    // The tooltip is updated even while typing; only the text waits until focus leaves.
    noteEditor.setTooltip (noteTooltipFor (hz));

    if (! hasKeyboardFocusWithin (noteEditor))
    {
        const auto name = frequencyToNoteName (hz);
        // An empty note name shows as ---.
        noteEditor.setText (name.isNotEmpty() ? name : juce::String ("---"), juce::dontSendNotification);
    }
}

void EqGraphPanel::forceNoteText()
{
    auto* freq = getSelectedBandParameter (vorla::ids::bandFreqHz);
    const auto hz = freq != nullptr ? plainValueOf (*freq) : 440.0f;
    const auto name = frequencyToNoteName (hz);

    noteEditor.setTooltip (noteTooltipFor (hz));
    noteEditor.setText (name.isNotEmpty() ? name : juce::String ("---"), juce::dontSendNotification);
    repaint();
}

//==============================================================================
void EqGraphPanel::resized()
{
    // Leaves margins of 2 px top, 6 bottom, 8 left and 11 right. The bottom 29 px become the
    // control row and the rest the plot.
    auto area = getLocalBounds();
    area.removeFromTop (2);
    area.removeFromBottom (6);
    area.removeFromLeft (8);
    area.removeFromRight (11);

    controlRow = area.removeFromBottom (29);
    plotArea = area.toFloat();

    const auto y = controlRow.getY() + 3;
    // Controls sit 3 px inside the row at top and bottom; the height is never negative.
    const auto h = juce::jmax (0, controlRow.getHeight() - 6);
    auto a = controlRow.getWidth();
    auto x = controlRow.getX();

    const auto type = getBandType (selectedBand);
    const auto pass = isPassType (type);

    slopeLabel.setVisible (false);
    slopeLabel.setBounds ({});

    if (pass && a > 5)
    {
        // The slope box is a sixth of the row wide, limited to 86..122 px, and sits 5 px from the
        // right end.
        auto m = juce::jlimit (86, 122, a / 6);

        // A row wider than 529 px that also fits the box plus 50 px gets the caption left of the
        // box. For example, a = 600 gives m = 100, a 40 px caption at x+450, the box at x+495, and
        // 450 px left.
        if (a >= m + 50 && a > 529)
        {
            const auto captionWidth = juce::jmin (40, a - m - 10);
            slopeLabel.setBounds (x + a - m - 10 - captionWidth, y, captionWidth, h);
            slopeLabel.setVisible (true);
            slopeCombo.setBounds (x + a - 5 - m, y, m, h);
            a = a - m - 10 - captionWidth;
        }
        else
        {
            // In a narrow row the box shrinks to keep its 5 px margin, and the remaining width
            // never drops below zero.
            m = juce::jmin (m, a - 5);
            slopeCombo.setBounds (x + a - 5 - m, y, m, h);
            a = a - 5 - m;
        }
    }
    else
    {
        slopeCombo.setBounds ({});
    }

    // Pass types never get a gain field, even though typeHasGain accepts them.
    const auto hasGain = typeHasGain (type) && ! pass;
    const auto qHidden = isQHidden();

    // Fixed widths run left to right with 5 px gaps. In a short row the last item that fits is
    // shrunk, and the ones after it get zero width.
    typeCombo.setBounds (takeFromRow (x, a, 118, y, h));
    takeFromRow (x, a, 5, y, h);
    freqLabel.setBounds (takeFromRow (x, a, 38, y, h));
    freqEditor.setBounds (takeFromRow (x, a, 64, y, h));
    takeFromRow (x, a, 5, y, h);
    noteLabel.setBounds (takeFromRow (x, a, 42, y, h));
    noteEditor.setBounds (takeFromRow (x, a, 54, y, h));
    takeFromRow (x, a, 5, y, h);

    if (hasGain)
    {
        gainLabel.setBounds (takeFromRow (x, a, 34, y, h));
        gainEditor.setBounds (takeFromRow (x, a, 52, y, h));
        takeFromRow (x, a, 5, y, h);
    }

    if (qHidden)
    {
        qLabel.setBounds ({});
        qEditor.setBounds ({});
    }
    else
    {
        qLabel.setBounds (takeFromRow (x, a, 20, y, h));
        qEditor.setBounds (takeFromRow (x, a, 62, y, h));
    }
}

//==============================================================================
void EqGraphPanel::onTypeComboChange()
{
    // A type change can show or hide gain, Q and slope, so the full refresh runs.
    refreshSelectedBandWidgets();
    repaint();
}

void EqGraphPanel::onTypeComboWheel (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaX == 0.0f && wheel.deltaY == 0.0f)
        return;

    auto* type = dynamic_cast<juce::AudioParameterChoice*> (getSelectedBandParameter (vorla::ids::bandType));

    if (type == nullptr || typeCombo.getNumItems() < 2)
        return;

    // Typing is ended before the type changes.
    dismissEqTextEditFocus (*this);

    const auto last = typeCombo.getNumItems() - 1;
    const auto current = juce::jmin (juce::jmax (0, typeCombo.getSelectedItemIndex()), last);
    // Wheel up (positive deltaY) moves to the previous type and wheel down to the next, stopping
    // at either end without wrapping. A missing selection (-1) counts as index 0.
    const auto next = juce::jlimit (0, last, wheel.deltaY > 0.0f ? current - 1 : current + 1);

    if (next == current)
        return;

    // The choice index is written as a plain value inside one gesture, and the box follows through
    // its attachment.
    vorla::eqfield::writePlainInGesture (*type, (float) next);

    refreshSelectedBandWidgets();
    repaint();
}

void EqGraphPanel::onSlopeComboWheel (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaX == 0.0f && wheel.deltaY == 0.0f)
        return;

    // Acts only while a pass band's slope box is visible.
    if (! isPassType (getBandType (selectedBand)) || ! slopeCombo.isVisible())
        return;

    auto* slope = dynamic_cast<juce::AudioParameterChoice*> (getSelectedBandParameter (vorla::ids::bandSlopeOrder));

    if (slope == nullptr)
        return;

    dismissEqTextEditFocus (*this);

    const auto index = choiceIndexOf (*slope);
    const auto current = juce::jlimit (0, numSlopes - 1, index);
    int next;

    // Wheel up lowers the slope one step but never below index 0; wheel down raises it, stopping
    // at the last slope.
    if (wheel.deltaY > 0.0f)
    {
        if (index < 1)
            return;

        next = current - 1;
    }
    else
    {
        next = juce::jmin (current + 1, numSlopes - 1);
    }

    if (next == current)
        return;

    vorla::eqfield::writePlainInGesture (*slope, (float) next);

    // A slope change can show or hide Q, so visibility and layout are redone while the attachments
    // stay.
    updateBandWidgetVisibility();
    resized();
    repaint();
}

// Processor change notifications are received here and need no action.
void EqGraphPanel::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) {}
