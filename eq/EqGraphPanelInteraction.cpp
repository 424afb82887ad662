/*
 * Handles the plot's mouse input and keeps the panel in step with parameter changes. A press is
 * sorted by where it lands. On the dB scale it zooms the gain range. On a node it starts a drag
 * that writes that band's frequency and its gain or Q inside host gestures. On empty area it
 * drives the spectrum or scope backdrop, or adds a band in the lowest free slot (by double-click
 * or context menu). Before any edit from the plot, commitFocusedFieldNow commits a text field's
 * pending entry. The parameter and processor listeners may run off the message thread: they record
 * slope changes and post handleAsyncUpdate, which refreshes texts, layout and the plot.
 */
#include "eq/EqGraphPanel.h"

#include "editor/AnalyzerWorker.h"
#include "editor/EditorPopupMenu.h"
#include "editor/PlotRoutines.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/EqBandRoutines.h"
#include "eq/EqCurveMath.h"
#include "eq/EqGraphPanelSupport.h"
#include "eq/EqPlotGeometry.h"
#include "eq/ValueEntry.h"

#include <cmath>
#include <cstdlib>

using namespace vorla::eqgraph;

namespace
{
// Indexed by band type 0..6 for the Filter type submenu; item ids are menuTypeBase plus that
// index, and handleEqPlotMenuResult subtracts the base to get the type back, so the order must
// follow the type numbering.
const char* const typeMenuNames[] = { "Bell", "Low Shelf", "High Shelf", "Low-pass", "High-pass", "Notch", "Band-pass" };
// Same order for the add menu, whose ids start at menuAddBase; the index becomes the new band's
// type.
const char* const addMenuNames[] = { "Bell", "Low Shelf", "High Shelf", "Low Pass", "High Pass", "Notch", "Band Pass" };

// Result ids of the plot menu; any other result (such as 0 for a dismissed menu) matches none of
// them and handleEqPlotMenuResult returns without refreshing.
constexpr int menuBypass = 1, menuReset = 2, menuDelete = 3, menuTypeBase = 300, menuAddBase = 400;

// Returned by getTooltip whenever the last mouse position is within node reach.
const juce::String nodeTooltip ("Modifiers: Shift = fine, Ctrl = constrain frequency, Alt = constrain gain. "
                                "Scroll to change Q or slope. Double-click resets the gain. Right-click for context menu.");

// A band as it is added (in use, active) or deleted (not in use, bypassed):
// 0 dB, the default Q, 6 dB/oct.
EqBandSettings freshBandSettings (int type, float frequencyHz, bool inUse)
{
    EqBandSettings settings;
    settings.type = type;
    settings.freqHz = frequencyHz;
    settings.gainDb = 0.0f;
    settings.q = vorla::defaultBandQ;
    // Slope index 0 is the 6 dB/oct setting, so a fresh low-pass or high-pass band starts with no
    // Q to edit (see isQHidden).
    settings.slopeIndex = 0;
    settings.bypass = ! inUse;
    settings.inUse = inUse;
    return settings;
}

// Picks the hint's second sentence by backdrop mode: 0 or below is the spectrum, 1 the scope with
// time and level zoom, 2 the scope with time zoom only, and anything higher has no backdrop. The
// same ranges select the branches in mouseDown, mouseDrag and mouseWheelMove.
juce::String backdropTooltipTail (int mode)
{
    if (mode <= 0)
        return " Click+hold freeze the spectrum; click to switch between dB and linear scale.";
    if (mode == 1)
        return " Drag to zoom the scope: left/right = time, up/down = level. Scroll also zooms time.";
    if (mode == 2)
        return " Drag left/right or scroll to zoom the scope's time window (level is automatic).";
    return " Drag or scroll the dB scale to zoom the gain range. Right-click to add a specific filter type.";
}

// The id of a parameter of the processor by index, empty when it has none.
juce::String parameterIdAt (juce::AudioProcessor& processor, int index)
{
    // Indices come from the AudioProcessorListener callbacks; out-of-range indices and parameters
    // without an id both give an empty string.
    const auto& parameters = processor.getParameters();

    if (index < 0 || index >= parameters.size())
        return {};

    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[index]))
        return withId->paramID;

    return {};
}
} // namespace

//==============================================================================
int EqGraphPanel::findNodeAt (juce::Point<float> position, float maxSquaredDistance) const
{
    // Reads all eight bands afresh on each call, so a hit test matches the current parameter
    // values, including ones just changed by automation; callers take a negative result as no
    // node.
    std::array<EqBandSnapshot, 8> bands;
    readBandSnapshots (bands);
    return vorla::findNearestNode (makePlotGeometry (plotArea, processor, dbRange), bands, position, maxSquaredDistance);
}

void EqGraphPanel::mouseMove (const juce::MouseEvent& e)
{
    // Kept for getTooltip, which gets no mouse event of its own.
    lastMousePosition = e.position;
    const auto geometry = makePlotGeometry (plotArea, processor, dbRange);
    setMouseCursor (geometry.isOverDbScale (e.position) ? juce::MouseCursor::UpDownResizeCursor
                                                         : juce::MouseCursor());
}

void EqGraphPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto geometry = makePlotGeometry (plotArea, processor, dbRange);

    if (! geometry.containsRounded (e.getPosition()))
        return;

    // Right-click is tested before the dB scale, so a right-click on the scale also opens the plot
    // menu.
    if (e.mods.isRightButtonDown())
    {
        launchEqPlotContextMenu (e);
        return;
    }

    if (geometry.isOverDbScale (e.position))
    {
        // The start Y and range let mouseDrag derive the new range from total travel, not
        // per-event steps.
        dbScaleDragging = true;
        dbDragStartY = e.position.y;
        dbDragStartRange = dbRange;
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
        return;
    }

    const auto band = findNodeAt (e.position, vorla::nodeHitReachSquared);

    if (band < 0)
    {
        // Empty plot area drives the backdrop, and only with a backdrop state, a left press and
        // mode 0 to 2.
        const auto mode = backdropMode (processor);

        if (backdrop == nullptr || mode > 2 || ! e.mods.isLeftButtonDown())
            return;

        if (mode == 0)
        {
            // Mode 0 freezes the current spectrum into holdSnapshot; the press time and position
            // let mouseUp tell a short click from a hold.
            copyPublishedSpectrum (analyzer, backdrop->holdSnapshot);
            backdrop->holding = true;
            backdrop->pressTimeMs = juce::Time::getMillisecondCounter();
            backdrop->pressPosition = e.position;
        }
        else
        {
            // The scope modes freeze both channels' rings so the trace stays still while zooming,
            // then record the window and level at the start as the base for mouseDrag.
            vorla::copyScopeRings (processor.scopeHistory, backdrop->frozenLeft, backdrop->frozenRight);

            // A window below one sample means none is set yet; it must be filled before it serves
            // as the drag base.
            if (backdrop->windowSamples < 1)
                initBackdropWindowSamples();

            backdrop->scopeDragging = true;
            backdrop->windowAtDragStart = backdrop->windowSamples;
            backdrop->scopeDragStart = e.position;
            backdrop->invPeakAtDragStart = backdrop->manualInvPeak;
        }

        repaint();
        return;
    }

    // Commits pending typed text before the selection moves, so the value goes to the band it was
    // typed for.
    commitFocusedFieldNow();
    setSelectedBand (band);
    refreshSelectedBandWidgets();

    draggedBand = band;
    dragStartPosition = e.position;
    // Q and gain at the press are the base for the vertical drag; fallbacks 1 and 0 stand in for a
    // missing parameter.
    dragStartQ = floatValueOr (getBandParameter (band, vorla::ids::bandQ), 1.0f);
    dragStartGainDb = floatValueOr (getBandParameter (band, vorla::ids::bandGainDb), 0.0f);

    // Horizontal motion always moves the frequency, so its gesture is always opened; mouseUp
    // closes the same set.
    beginGesture (getBandParameter (band, vorla::ids::bandFreqHz));

    // Cut bands map vertical motion to Q and other types to gain; a first-order cut band has no Q,
    // so only the frequency gesture stays open.
    if (vorla::isCutBandType (getBandType (band)))
    {
        if (isFirstOrderSlope (apvts, prefix, band))
        {
            repaint();
            return;
        }

        beginGesture (getBandParameter (band, vorla::ids::bandQ));
    }
    else
    {
        beginGesture (getBandParameter (band, vorla::ids::bandGainDb));
    }

    repaint();
}

void EqGraphPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (dbScaleDragging)
    {
        // Works from the press position, so the range depends only on total vertical travel;
        // repaints only on a change.
        const auto r = vorla::dbRangeAfterScaleDrag (dbDragStartRange, dbDragStartY, e.position.y);

        if (r != dbRange)
        {
            dbRange = r;
            repaint();
        }

        return;
    }

    if (draggedBand < 0)
    {
        const auto mode = backdropMode (processor);

        // Only a scope drag started in mouseDown, in mode 1 or 2, continues here.
        if (backdrop == nullptr || ! backdrop->scopeDragging || (mode != 1 && mode != 2))
            return;

        const auto rate = processor.getOversampledSampleRate();
        const auto dx = e.position.x - backdrop->scopeDragStart.x;
        // The window halves per 45 px of rightward travel: 45 px right halves it, 90 px left
        // quadruples it. The value is limited to ±1e9 so the int cast stays defined, then to the
        // allowed scope window at the oversampled rate.
        const auto window = std::round ((double) backdrop->windowAtDragStart * std::exp2 (-dx / 45.0));
        backdrop->windowSamples = vorla::limitedScopeWindowSamples ((int) juce::jlimit (-1.0e9, 1.0e9, window), rate);

        if (mode == 1)
        {
            const auto dy = e.position.y - backdrop->scopeDragStart.y;
            // Mode 1 zooms level the same way: 45 px upward (dy of -45) doubles the inverse peak,
            // within the scope gain limits.
            backdrop->manualInvPeak = juce::jlimit (vorla::minScopeGain, vorla::maxScopeGain,
                                                    backdrop->invPeakAtDragStart * std::exp2 (-dy / 45.0f));
        }

        repaint();
        return;
    }

    const auto band = draggedBand;
    // The target comes from the travel since the press and the modifier keys; without a target no
    // value is written.
    const auto target = vorla::nodeDragTarget (dragStartPosition, e.position, e.mods);

    if (! target.has_value())
    {
        repaint();
        return;
    }

    const auto geometry = makePlotGeometry (plotArea, processor, dbRange);
    // Frequency follows the target's x. The vertical part sets Q on cut bands that have one and
    // gain on all other types, each measured from the value at the press.
    setParameterPlainValue (getBandParameter (band, vorla::ids::bandFreqHz), geometry.frequencyAtX (target->x));

    if (vorla::isCutBandType (getBandType (band)))
    {
        if (! isFirstOrderSlope (apvts, prefix, band))
            setParameterPlainValue (getBandParameter (band, vorla::ids::bandQ),
                                    vorla::qAfterNodeDrag (dragStartQ, dragStartPosition.y, target->y));
    }
    else
    {
        setParameterPlainValue (getBandParameter (band, vorla::ids::bandGainDb),
                                vorla::gainAfterNodeDrag (dragStartGainDb, dragStartPosition.y, target->y, dbRange,
                                                          plotArea.getHeight()));
    }

    // Only the selected band's values appear in the control row, so a drag of another band just
    // repaints.
    if (band == selectedBand)
    {
        refreshNoteText();
        refreshFreqText();
        refreshGainAndQText();
    }

    repaint();
}

void EqGraphPanel::mouseUp (const juce::MouseEvent& e)
{
    if (dbScaleDragging)
    {
        dbScaleDragging = false;
        const auto geometry = makePlotGeometry (plotArea, processor, dbRange);
        // Ending a scale drag sets the cursor by where the mouse is now, as mouseMove would.
        setMouseCursor (geometry.isOverDbScale (e.position) ? juce::MouseCursor::UpDownResizeCursor
                                                             : juce::MouseCursor());
        repaint();
        return;
    }

    if (backdrop != nullptr && backdrop->holding)
    {
        backdrop->holding = false;
        const auto held = juce::Time::getMillisecondCounter() - backdrop->pressTimeMs;

        // A release within 250 ms and 4 px (squared distance 16) of the press counts as a click
        // and toggles dB and linear scale; a longer hold only releases the frozen spectrum.
        if (held <= 250u && e.position.getDistanceSquaredFrom (backdrop->pressPosition) <= 16.0f)
            backdrop->dBScale = ! backdrop->dBScale;

        repaint();

        // If no scope drag is flagged as well, the release is done.
        if (! backdrop->scopeDragging)
            return;
    }

    // During a drag the scope zoom lives only in the backdrop state; the processor's window and
    // level parameters are written once, at release, each as one gesture.
    if (backdrop != nullptr && backdrop->scopeDragging)
    {
        backdrop->scopeDragging = false;
        const auto rate = processor.getOversampledSampleRate();

        if (auto* windowParameter = processor.oscilloscopeWindowMsParam)
        {
            // A window never set is derived from the parameter's milliseconds, then limited: a
            // display rate of 48000 Hz and 20 ms give round(48000 × 20 / 1000) = 960 samples.
            if (backdrop->windowSamples < 1)
                backdrop->windowSamples = vorla::limitedScopeWindowSamples (
                    (int) std::round (displayRate (rate) * plainValueOf (*windowParameter) / 1000.0), rate);

            writeInGesture (windowParameter, (float) vorla::scopeWindowMs (backdrop->windowSamples, rate));
        }

        if (auto* levelParameter = processor.oscilloscopeManualInvPeakParam)
            writeInGesture (levelParameter, backdrop->manualInvPeak);

        repaint();
        return;
    }

    if (draggedBand >= 0)
    {
        const auto band = draggedBand;
        // Closes the gestures opened in mouseDown, choosing Q or gain by the band's type and slope
        // at release.
        endGesture (getBandParameter (band, vorla::ids::bandFreqHz));

        if (! vorla::isCutBandType (getBandType (band)))
            endGesture (getBandParameter (band, vorla::ids::bandGainDb));
        else if (! isFirstOrderSlope (apvts, prefix, band))
            endGesture (getBandParameter (band, vorla::ids::bandQ));
    }

    // Cleared even when no node was dragged, so a later drag never continues from an old band.
    draggedBand = -1;
    repaint();
}

void EqGraphPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto geometry = makePlotGeometry (plotArea, processor, dbRange);

    if (! geometry.containsRounded (e.getPosition()) || e.mods.isRightButtonDown())
        return;

    // JUCE counts a press soon after a double-click at the same spot as a
    // third (or fourth) click and calls this again at its release. That press
    // may have been a short drag of the node the double-click just added or
    // reset; acting again would undo the drag. Only a plain double-click acts.
    if (e.getNumberOfClicks() != 2)
        return;

    commitFocusedFieldNow();

    const auto node = findNodeAt (e.position, vorla::nodeHitReachSquared);

    if (node >= 0)
    {
        // A double-click on a node resets its shape and selects it; on empty area a new band is
        // added instead.
        resetBandShape (apvts, prefix, node);
        setSelectedBand (node);
        refreshSelectedBandWidgets();
        repaint();
        return;
    }

    const auto band = lowestFreeBand();

    // Nothing is added while the strip is bypassed or when all eight bands are in use.
    if (isStripBypassed() || band < 0)
        return;

    // The type depends on where in the plot the click falls. Each value is written as its own
    // gesture, with in-use last; a missing frequency parameter stops after the type.
    const auto type = vorla::bandTypeForAddPosition (plotArea, e.position);
    writeChoiceInGesture (getBandParameter (band, vorla::ids::bandType), type);

    auto* frequency = getBandParameter (band, vorla::ids::bandFreqHz);

    if (frequency == nullptr)
        return;

    writeInGesture (frequency, geometry.frequencyAtX (e.position.x));
    writeInGesture (getBandParameter (band, vorla::ids::bandBypass), 0.0f);
    writeInGesture (getBandParameter (band, vorla::ids::bandGainDb), 0.0f);
    writeInGesture (getBandParameter (band, vorla::ids::bandQ), vorla::defaultBandQ);
    writeChoiceInGesture (getBandParameter (band, vorla::ids::bandSlopeOrder), 0);
    writeInGesture (getBandParameter (band, vorla::ids::bandInUse), 1.0f);

    setSelectedBand (band);
    refreshSelectedBandWidgets();
    repaint();
}

void EqGraphPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto geometry = makePlotGeometry (plotArea, processor, dbRange);

    // Wheel events with no movement, and those outside the plot, are ignored.
    if ((wheel.deltaX == 0.0f && wheel.deltaY == 0.0f) || ! geometry.containsRounded (e.getPosition()))
        return;

    commitFocusedFieldNow();
    // Only the vertical delta sets the direction; a purely horizontal scroll counts as downward.
    const auto up = wheel.deltaY > 0.0f;

    if (geometry.isOverDbScale (e.position))
    {
        // Only a returned value changes the range.
        if (const auto r = vorla::dbRangeAfterScaleWheel (dbRange, wheel.deltaY))
        {
            dbRange = *r;
            repaint();
        }

        return;
    }

    const auto band = findNodeAt (e.position, vorla::nodeWheelReachSquared);

    if (band >= 0)
    {
        // On a cut band the wheel steps the slope choice; on other types it scales Q.
        if (vorla::isCutBandType (getBandType (band)))
        {
            if (auto* slope = dynamic_cast<juce::AudioParameterChoice*> (getBandParameter (band, vorla::ids::bandSlopeOrder)))
            {
                const auto step = smoothedWheelStep (e, wheel.isSmooth, 6.0f, 6.0f, 26.0f, 0.3f);
                writeChoiceInGesture (slope, vorla::slopeIndexAfterWheel (slope->getIndex(), step, up));
            }
        }
        else if (auto* q = dynamic_cast<juce::AudioParameterFloat*> (getBandParameter (band, vorla::ids::bandQ)))
        {
            const auto& range = q->getNormalisableRange();
            const auto step = logRangeWheelStep (e, wheel.isSmooth, q->get(), range.start, range.end);
            // Q changes by a ratio. Wheel up multiplies it by e^-step and wheel down by e^step, so
            // a notch is the same ratio at any Q; logRangeWheelStep sizes the step from the
            // current value and the range ends.
            writeInGesture (q, q->get() * std::exp (up ? -step : step));
        }

        repaint();
        return;
    }

    const auto mode = backdropMode (processor);

    // Away from nodes the wheel zooms the scope's time window, in modes 1 and 2 only.
    if (backdrop == nullptr || (mode != 1 && mode != 2))
        return;

    const auto step = smoothedWheelStep (e, wheel.isSmooth, 0.033333335f, 0.33333334f, 26.0f, 0.15f);

    if (backdrop->windowSamples < 1)
        initBackdropWindowSamples();

    const auto rate = processor.getOversampledSampleRate();
    // Each unit of step halves (up) or doubles (down) the window; the ±1e9 limit again keeps the
    // int cast defined.
    const auto window = std::round ((double) backdrop->windowSamples * std::exp2 (up ? -step : step));
    backdrop->windowSamples = vorla::limitedScopeWindowSamples ((int) juce::jlimit (-1.0e9, 1.0e9, window), rate);

    // Unlike a drag, each wheel step writes the window parameter directly, with no gesture around
    // it.
    if (auto* windowParameter = processor.oscilloscopeWindowMsParam)
        setParameterPlainValue (windowParameter, (float) vorla::scopeWindowMs (backdrop->windowSamples, rate));

    repaint();
}

juce::String EqGraphPanel::getTooltip()
{
    // Hints go by priority: none outside the plot, then the dB scale, then a node, then the
    // backdrop hint. Without a backdrop the mode is taken as 3, the text for no backdrop.
    const auto geometry = makePlotGeometry (plotArea, processor, dbRange);

    if (! geometry.contains (lastMousePosition))
        return {};

    if (geometry.isOverDbScale (lastMousePosition))
        return "Drag or scroll the dB scale to zoom the gain range.";

    if (findNodeAt (lastMousePosition, vorla::nodeHitReachSquared) >= 0)
        return nodeTooltip;

    const auto mode = backdrop != nullptr ? backdropMode (processor) : 3;
    return "Double-click to add an EQ node." + backdropTooltipTail (mode);
}

//==============================================================================
void EqGraphPanel::launchEqPlotContextMenu (const juce::MouseEvent& e)
{
    const auto node = findNodeAt (e.position, vorla::nodeHitReachSquared);
    const auto geometry = makePlotGeometry (plotArea, processor, dbRange);
    // The clicked frequency is limited to the frequency range of the node's band, or of the
    // selected band on empty area.
    const auto rangeBand = node >= 0 ? node : juce::jlimit (0, numBands - 1, selectedBand);
    const auto clicked = limitedToFrequencyRange (getBandParameter (rangeBand, vorla::ids::bandFreqHz),
                                                  geometry.frequencyAtX (e.position.x));

    juce::PopupMenu menu;

    if (node < 0)
    {
        // On empty area no menu opens when no band could be added.
        if (isStripBypassed() || lowestFreeBand() < 0)
            return;

        for (int t = 0; t < 7; ++t)
            menu.addItem (menuAddBase + t, addMenuNames[t]);
    }
    else
    {
        const auto bypassed = floatValueOr (getBandParameter (node, vorla::ids::bandBypass), 0.0f) >= 0.5f;
        menu.addItem (menuBypass, bypassed ? "Enable" : "Bypass");
        menu.addItem (menuReset, "Reset");
        menu.addSeparator();
        menu.addItem (menuDelete, "Delete");

        auto* typeParameter = getBandParameter (node, vorla::ids::bandType);
        // The current type is left out of the submenu; -1 (no type parameter) lists all seven.
        const auto current = typeParameter != nullptr ? juce::jlimit (0, 6, choiceIndexOf (*typeParameter)) : -1;
        juce::PopupMenu types;

        for (int t = 0; t < 7; ++t)
            if (t != current)
                types.addItem (menuTypeBase + t, typeMenuNames[t]);

        menu.addSubMenu ("Filter type", types);
    }

    // The menu result arrives by callback, and the panel may be deleted before then, in which case
    // the SafePointer drops it. node and clicked are captured now, as the mouse will have moved.
    juce::Component::SafePointer<EqGraphPanel> safeThis (this);
    vorla::showEditorMenu (*this, std::move (menu), juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                           [safeThis, node, clicked] (int result)
                           {
                               if (auto* panel = safeThis.getComponent())
                                   panel->handleEqPlotMenuResult (result, node, clicked);
                           });
}

void EqGraphPanel::handleEqPlotMenuResult (int resultId, int nodeBand, float clickedFrequencyHz)
{
    // nodeBand is -1 for the add menu; the range check stops node actions from indexing the
    // defaults table with it.
    const auto onNode = nodeBand >= 0 && nodeBand < numBands;

    if (onNode && resultId == menuBypass)
    {
        auto* bypass = getBandParameter (nodeBand, vorla::ids::bandBypass);
        writeInGesture (bypass, floatValueOr (bypass, 0.0f) >= 0.5f ? 0.0f : 1.0f);
    }
    else if (onNode && resultId == menuReset)
    {
        resetBandShape (apvts, prefix, nodeBand);
    }
    else if (onNode && resultId == menuDelete)
    {
        // Delete writes the settings of a free band: bell at the band's default frequency, not in
        // use and bypassed.
        const auto defaults = freshBandSettings (vorla::bandTypeBell, vorla::defaultBandFrequenciesHz[nodeBand], false);
        writeBandParameters (apvts, prefix, nodeBand, defaults);

        // If the selection was the deleted band, or is otherwise free, it moves to the first band
        // in use, or to 0 when none is. With bands 0 and 2 in use and band 0 selected and deleted,
        // the loop skips 0 and 1 and selects 2.
        if (nodeBand == selectedBand || ! isBandInUse (selectedBand))
        {
            int first = 0;

            while (first < numBands && ! isBandInUse (first))
                ++first;

            setSelectedBand (first < numBands ? first : 0);
        }
    }
    else if (onNode && resultId >= menuTypeBase && resultId < menuTypeBase + 7)
    {
        // writeBandParameters takes a whole band, so a type change rebuilds the settings from the
        // current values and changes only the type.
        EqBandSettings settings;
        settings.type = resultId - menuTypeBase;
        settings.freqHz = floatValueOr (getBandParameter (nodeBand, vorla::ids::bandFreqHz), vorla::defaultBandFrequenciesHz[nodeBand]);
        settings.gainDb = floatValueOr (getBandParameter (nodeBand, vorla::ids::bandGainDb), 0.0f);
        settings.q = floatValueOr (getBandParameter (nodeBand, vorla::ids::bandQ), vorla::defaultBandQ);
        auto* slope = getBandParameter (nodeBand, vorla::ids::bandSlopeOrder);
        settings.slopeIndex = slope != nullptr ? choiceIndexOf (*slope) : 0;
        settings.bypass = floatValueOr (getBandParameter (nodeBand, vorla::ids::bandBypass), 0.0f) >= 0.5f;
        settings.inUse = floatValueOr (getBandParameter (nodeBand, vorla::ids::bandInUse), 0.0f) >= 0.5f;
        writeBandParameters (apvts, prefix, nodeBand, settings);
    }
    else if (resultId >= menuAddBase && resultId < menuAddBase + 7)
    {
        // The free band is looked up again, since parameters may have changed while the menu was
        // open.
        const auto band = lowestFreeBand();

        if (isStripBypassed() || band < 0)
            return;

        const auto settings = freshBandSettings (resultId - menuAddBase, clickedFrequencyHz, true);
        writeBandParameters (apvts, prefix, band, settings);
        setSelectedBand (band);
    }
    else
    {
        return;
    }

    // Each handled result refreshes the row, as the type, values or selection may have changed.
    refreshSelectedBandWidgets();
    repaint();
}

void EqGraphPanel::commitFocusedFieldNow()
{
    juce::TextEditor* field = nullptr;
    std::function<void()> commit;

    // Walks up from the focused component, so focus on a child of one of the four fields also
    // counts.
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr && field == nullptr;
         c = c->getParentComponent())
    {
        if (c == &gainEditor)
            field = &gainEditor, commit = [this] { commitGainText(); };
        else if (c == &qEditor)
            field = &qEditor, commit = [this] { commitQText(); };
        else if (c == &freqEditor)
            field = &freqEditor, commit = [this] { commitFreqText(); };
        else if (c == &noteEditor)
            field = &noteEditor, commit = [this] { commitNoteText(); };
    }

    if (field == nullptr)
    {
        // With no field of this panel focused, focus is only dismissed.
        dismissEqTextEditFocus (*this);
        return;
    }

    // JUCE hands a lost focus to the field's handler by a posted message, so
    // its commit would come after this edit had refreshed the field (losing
    // the typed text) or moved the selection (writing it to another band).
    // The commit runs here instead; the posted one is skipped, the handler
    // coming back after it.
    auto handler = std::move (field->onFocusLost);
    field->onFocusLost = nullptr;
    field->giveAwayKeyboardFocus();
    commit();

    // The SafePointer skips the restore if the field has been deleted by then.
    juce::Component::SafePointer<juce::TextEditor> safeField (field);
    juce::MessageManager::callAsync ([safeField, handler]
                                     {
                                         if (auto* f = safeField.getComponent())
                                             f->onFocusLost = handler;
                                     });
}

int EqGraphPanel::lowestFreeBand() const
{
    // The first band not in use, or -1 when all eight are.
    for (int b = 0; b < numBands; ++b)
        if (! isBandInUse (b))
            return b;

    return -1;
}

//==============================================================================
void EqGraphPanel::parameterChanged (const juce::String& parameterID, float)
{
    // Called on any thread, host automation included; components are touched directly only on the
    // message thread.
    const auto onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    // Oversampling changes the rate the plot reads from the processor, so it needs only a repaint.
    if (parameterID == vorla::ids::oversampling)
    {
        if (onMessageThread)
            repaint();
        else
            triggerAsyncUpdate();

        return;
    }

    if (! parameterID.startsWith (prefix) || ! parameterID.endsWith (vorla::ids::bandSlopeOrder))
        return;

    // The band number is the text between the prefix and the last ten characters: for prefix
    // "preBand" and id "preBand3SlopeOrder" it is "3". Text that is not all digits, or outside
    // 0..7, is ignored.
    const auto digits = parameterID.substring (prefix.length(), parameterID.length() - 10);

    if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
        return;

    const auto band = (int) std::strtol (digits.toRawUTF8(), nullptr, 10);

    if (band < 0 || band >= numBands)
        return;

    auto* slope = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (parameterID));

    if (slope == nullptr)
        return;

    const auto newIndex = choiceIndexOf (*slope);
    // The cache holds the last index seen per band, so a repeated value does nothing and the old
    // index is at hand for Q compensation.
    const auto oldIndex = slopeIndexCache[(size_t) band];

    if (newIndex == oldIndex)
        return;

    const auto cut = vorla::isCutBandType (getBandType (band));

    // Q is corrected only while a gesture on one of this strip's slope parameters is open, as
    // counted by the gesture callbacks below.
    if (cut && openSlopeGestures.load() > 0)
        compensateQForSlope (band, oldIndex, newIndex);

    slopeIndexCache[(size_t) band] = newIndex;

    if (! onMessageThread)
    {
        // Host automation on a host thread: the component work follows on the
        // message thread.
        if (cut)
            widgetLayoutPending.store (true);

        triggerAsyncUpdate();
        return;
    }

    // A slope change on the selected cut band can show or hide the Q field, so the row is laid out
    // again.
    if (cut && band == selectedBand)
    {
        updateBandWidgetVisibility();
        resized();
    }

    repaint();
}

void EqGraphPanel::compensateQForSlope (int band, int oldIndex, int newIndex)
{
    auto* q = getBandParameter (band, vorla::ids::bandQ);

    if (q == nullptr)
        return;

    // Frequency falls back to 1000 Hz when missing; when no corrected value comes back, Q stays as
    // it is.
    const auto frequency = floatValueOr (getBandParameter (band, vorla::ids::bandFreqHz), 1000.0f);
    const auto corrected = vorla::compensatedQForSlopeChange (getBandType (band), oldIndex, newIndex,
                                                              processor.getOversampledSampleRate(), frequency,
                                                              plainValueOf (*q));

    if (corrected.has_value())
        writeInGesture (q, *corrected);
}

bool EqGraphPanel::isStripSlopeParameter (juce::AudioProcessor* source, int parameterIndex) const
{
    // Parameters of other processors, and ids without this strip's prefix and slope suffix, are
    // not counted.
    if (source != &processor)
        return false;

    const auto id = parameterIdAt (processor, parameterIndex);
    return id.startsWith (prefix) && id.endsWith (vorla::ids::bandSlopeOrder);
}

void EqGraphPanel::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* source, int parameterIndex)
{
    // Atomic because gesture callbacks may arrive on any thread.
    if (isStripSlopeParameter (source, parameterIndex))
        ++openSlopeGestures;
}

void EqGraphPanel::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* source, int parameterIndex)
{
    if (! isStripSlopeParameter (source, parameterIndex))
        return;

    auto open = openSlopeGestures.load();

    // A compare-and-swap decrement that never takes the count below zero, even for an end without
    // its begin or two ends at once.
    while (open > 0 && ! openSlopeGestures.compare_exchange_weak (open, open - 1))
    {
    }
}

void EqGraphPanel::audioProcessorParameterChanged (juce::AudioProcessor* source, int parameterIndex, float)
{
    if (source != &processor)
        return;

    const auto id = parameterIdAt (processor, parameterIndex);

    // Any change to this strip's parameters or its bypass posts an update; posts made before it
    // runs are merged, so texts and plot follow automation and edits from elsewhere.
    if (id.isNotEmpty() && (id.startsWith (prefix) || id == stripBypassParameterId (prefix)))
        triggerAsyncUpdate();
}

void EqGraphPanel::handleAsyncUpdate()
{
    // Layout is redone only when an off-thread slope change on a cut band asked for it; texts and
    // plot are always refreshed, and focused fields keep their typed text.
    if (widgetLayoutPending.exchange (false))
    {
        updateBandWidgetVisibility();
        resized();
    }

    refreshNoteText();
    refreshFreqText();
    refreshGainAndQText();
    repaint();
}
