/*
 * Drives the EQ graph panel with synthetic double clicks, drags, wheel steps, right clicks and
 * menu results, and checks both parameter values and what a host would see. Fixture helpers place
 * bands on the pre strip (setBand), locate plot points and nodes, and send mouse events. A
 * HostParameterRecorder collects begin, value and end events per parameter id. These events are
 * compared exactly, or through gestureOrder and everyValueInsideItsGesture. Recorders are created
 * after setup writes, so only the interaction is recorded. Tests that change parameters from
 * outside pump the message loop before checking the panel, so the panel can pick up the change.
 */
#include "tests/eq/EqGraphTestSupport.h"

#include "eq/EqCurveMath.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vorla::test;
using Event = HostParameterRecorder::Event;
using M = juce::ModifierKeys;

namespace
{
// Every band id in this file is on the pre strip.
juce::String bandId (int band, const char* suffix) { return makeBandParameterId (vorla::ids::preBand, band, suffix); }

// Each id in turn gets exactly begin, value, end.
std::vector<Event> singleWrites (int band, std::initializer_list<const char*> suffixes)
{
    std::vector<Event> out;
    for (auto* s : suffixes)
        for (auto* what : { "begin", "value", "end" })
            out.push_back ({ bandId (band, s), what });
    return out;
}
} // namespace

class EqGraphInteraction : public EqGraphFixture
{
};

TEST_F (EqGraphInteraction, DoubleClickAddsTheLowestFreeBandTypedByPosition)
{
    struct Case { float fx, fy; int type; };
    // The position chooses the type. Points near the left or right edge become type 1 or 2 in the
    // upper half and type 4 or 3 in the lower half. Points further in become type 0.
    const Case cases[] = { { 0.1f, 0.3f, 1 }, { 0.1f, 0.7f, 4 }, { 0.9f, 0.3f, 2 },
                           { 0.9f, 0.7f, 3 }, { 0.2f, 0.3f, 0 }, { 0.5f, 0.5f, 0 } };

    setBand (0, 0, 100.0f, 3.0f);
    setBand (2, 0, 5000.0f, -3.0f);
    // Bands 0 and 2 are already in use, so each add takes the lowest free band in turn: 1, 3, 4,
    // 5, 6, 7.
    int expectedBands[] = { 1, 3, 4, 5, 6, 7 };
    int i = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fx) + ", " + juce::String (c.fy));
        const auto band = expectedBands[i++];
        const auto p = plotPoint (c.fx, c.fy);
        HostParameterRecorder host (processor);

        panel->mouseDoubleClick (event (p, {}, 2));

        // A new band is written in the order type, frequency, bypass, gain, Q, slope, in-use. This
        // is not the field order used by writeBandParameters: in-use comes last, and bypass comes
        // right after the frequency.
        EXPECT_EQ (host.events(),
                   singleWrites (band, { vorla::ids::bandType, vorla::ids::bandFreqHz, vorla::ids::bandBypass, vorla::ids::bandGainDb,
                                         vorla::ids::bandQ, vorla::ids::bandSlopeOrder, vorla::ids::bandInUse }))
            << host.describe();
        EXPECT_EQ (panel->getSelectedBand(), band);
        EXPECT_EQ ((int) value (band, vorla::ids::bandType), c.type);
        // The frequency is the axis frequency under the click, clamped to 1..96000 Hz, within half
        // a hertz.
        EXPECT_NEAR (value (band, vorla::ids::bandFreqHz), juce::jlimit (1.0f, 96000.0f, geometry().frequencyAtX (p.x)), 0.51f);
        EXPECT_EQ (value (band, vorla::ids::bandGainDb), 0.0f);
        EXPECT_NEAR (value (band, vorla::ids::bandQ), 0.70710677f, 0.0005f); // the parameter keeps 3 decimals
        EXPECT_EQ (value (band, vorla::ids::bandSlopeOrder), 0.0f);
        EXPECT_EQ (value (band, vorla::ids::bandBypass), 0.0f);
        EXPECT_EQ (value (band, vorla::ids::bandInUse), 1.0f);
    }

    // All eight in use: nothing is added, no menu item for adding either.
    HostParameterRecorder host (processor);
    // After the six adds all eight bands are in use, so this double click must produce no events.
    panel->mouseDoubleClick (event (plotPoint (0.6f, 0.1f), {}, 2));
    EXPECT_TRUE (host.events().empty()) << host.describe();
}

TEST_F (EqGraphInteraction, DoubleClickOnABypassedStripAddsNothing)
{
    automate (param (vorla::ids::preBypass), 1.0f);
    HostParameterRecorder host (processor);
    panel->mouseDoubleClick (event (plotPoint (0.5f, 0.5f), {}, 2));
    EXPECT_TRUE (host.events().empty()) << host.describe();
    // Band 0 stays unused, which shows the double click did not add a band while the strip was
    // bypassed.
    EXPECT_EQ (value (0, vorla::ids::bandInUse), 0.0f);
}

TEST_F (EqGraphInteraction, DoubleClickOnANodeResetsItsShape)
{
    // Band 3 is a type 4 cut at slope 5 and band 1 is a bell, so one click covers both the cut
    // case and the bell case of the reset.
    setBand (3, 4, 200.0f, 5.0f, 3.0f, 5);
    setBand (1, 0, 2000.0f, 6.0f, 4.0f);

    for (const int band : { 3, 1 })
    {
        HostParameterRecorder host (processor);
        panel->mouseDoubleClick (event (nodeOf (band), {}, 2));
        EXPECT_EQ (panel->getSelectedBand(), band);
        EXPECT_EQ (value (band, vorla::ids::bandGainDb), 0.0f);
        EXPECT_NEAR (value (band, vorla::ids::bandQ), 0.70710677f, 0.0005f); // the parameter keeps 3 decimals
        EXPECT_TRUE (host.everyValueInsideItsGesture()) << host.describe();
    }

    EXPECT_EQ (value (3, vorla::ids::bandSlopeOrder), 0.0f);     // a cut band goes back to 6 dB/oct
    EXPECT_FLOAT_EQ (value (1, vorla::ids::bandFreqHz), 2000.0f); // the frequency stays
    EXPECT_EQ ((int) value (3, vorla::ids::bandType), 4);
}

// The drag goes up 100 px in total, so the gain moves by 24 * 100 / plot height dB; with a 200 px
// plot that is 12 dB. Q is not touched.
TEST_F (EqGraphInteraction, DraggingABellNodeMovesFrequencyAndGainInTwoOpenGestures)
{
    setBand (2, 0, 1000.0f, 0.0f, 2.0f);
    const auto start = nodeOf (2);
    const auto height = panel->getPlotArea().getHeight();

    HostParameterRecorder host (processor);
    press (start);
    EXPECT_EQ (panel->getSelectedBand(), 2);

    const auto target = start + juce::Point<float> (60.0f, -100.0f);
    dragTo (start + juce::Point<float> (10.0f, -20.0f));
    dragTo (target);
    release (target);

    EXPECT_NEAR (value (2, vorla::ids::bandFreqHz), geometry().frequencyAtX (target.x), 0.51f);
    EXPECT_NEAR (value (2, vorla::ids::bandGainDb), 24.0f * 100.0f / height, 0.011f);
    EXPECT_FLOAT_EQ (value (2, vorla::ids::bandQ), 2.0f);

    // Both gestures open at the press, before the first value. Each drag step then writes
    // frequency then gain, and both gestures close at the release.
    const std::vector<Event> expected { { bandId (2, vorla::ids::bandFreqHz), "begin" }, { bandId (2, vorla::ids::bandGainDb), "begin" },
                                        { bandId (2, vorla::ids::bandFreqHz), "value" }, { bandId (2, vorla::ids::bandGainDb), "value" },
                                        { bandId (2, vorla::ids::bandFreqHz), "value" }, { bandId (2, vorla::ids::bandGainDb), "value" },
                                        { bandId (2, vorla::ids::bandFreqHz), "end" },   { bandId (2, vorla::ids::bandGainDb), "end" } };
    EXPECT_EQ (host.events(), expected) << host.describe();
}

TEST_F (EqGraphInteraction, DragModifiersSlowOrHoldTheAxes)
{
    struct Case { int mods; float gainFactor; bool frequencyMoves; bool anything; };
    // Shift moves the gain at a quarter of the speed, Alt holds the gain, Ctrl holds the
    // frequency, and Ctrl with Alt holds both, so no value may be written at all.
    const Case cases[] = { { M::shiftModifier, 0.25f, true, true },
                           { M::altModifier, 0.0f, true, true },
                           { M::ctrlModifier, 1.0f, false, true },
                           { M::ctrlModifier | M::altModifier, 0.0f, false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mods);
        setBand (0, 0, 1000.0f, 0.0f);
        const auto start = nodeOf (0);
        // The left button flag is set for press and drag only; the release carries just the
        // keyboard modifiers, as a real button release would.
        const auto mods = M (c.mods | M::leftButtonModifier);
        const auto target = start + juce::Point<float> (80.0f, -100.0f);
        HostParameterRecorder host (processor);

        press (start, mods);
        dragTo (target, mods);
        release (target, M (c.mods));

        const auto perPixel = 24.0f / panel->getPlotArea().getHeight();
        EXPECT_NEAR (value (0, vorla::ids::bandGainDb), 100.0f * perPixel * c.gainFactor, 0.011f);

        // An 80 px move to the right from 1000 Hz must land above 1100 Hz; a held frequency may
        // drift by at most 2 Hz.
        if (c.frequencyMoves)
            EXPECT_GT (value (0, vorla::ids::bandFreqHz), 1100.0f);
        else
            EXPECT_NEAR (value (0, vorla::ids::bandFreqHz), 1000.0f, 2.0f);

        const auto events = host.events();
        EXPECT_EQ (std::any_of (events.begin(), events.end(), [] (const Event& e) { return e.what == "value"; }), c.anything);
        EXPECT_TRUE (host.everyValueInsideItsGesture()) << host.describe();
    }
}

TEST_F (EqGraphInteraction, DraggingACutNodeChangesItsQUnlessItIsFirstOrder)
{
    // A type 3 cut at slope 3 with Q 1: a vertical drag changes Q instead of gain.
    setBand (4, 3, 3000.0f, 0.0f, 1.0f, 3);
    const auto start = nodeOf (4);
    HostParameterRecorder host (processor);

    press (start);
    dragTo (start + juce::Point<float> (0.0f, -60.0f));
    release (start + juce::Point<float> (0.0f, -60.0f));

    // Starting from Q 1 (ln 1 = 0), a 60 px move up is expected to give Q = e^0.7, so ln Q changes
    // by 0.7 over that 60 px.
    EXPECT_NEAR (value (4, vorla::ids::bandQ), std::exp (0.7f), 0.01f);
    EXPECT_EQ (value (4, vorla::ids::bandGainDb), 0.0f);
    // The frequency gesture is opened even though the drag has no horizontal part, and it comes
    // before the Q gesture.
    EXPECT_EQ (host.gestureOrder(), (std::vector<juce::String> { bandId (4, vorla::ids::bandFreqHz), bandId (4, vorla::ids::bandQ) }));
    EXPECT_TRUE (host.everyValueInsideItsGesture()) << host.describe();

    // At 6 dB/oct there is no Q: only the frequency moves.
    setBand (5, 4, 300.0f, 0.0f, 1.0f, 0);
    const auto start5 = nodeOf (5);
    host.clear();
    press (start5);
    dragTo (start5 + juce::Point<float> (40.0f, -60.0f));
    release (start5 + juce::Point<float> (40.0f, -60.0f));
    EXPECT_EQ (value (5, vorla::ids::bandQ), 1.0f);
    EXPECT_EQ (host.gestureOrder(), (std::vector<juce::String> { bandId (5, vorla::ids::bandFreqHz) }));
    EXPECT_TRUE (host.everyValueInsideItsGesture()) << host.describe();
}

TEST_F (EqGraphInteraction, WheelOnANodeStepsQOrSlopeInAGesture)
{
    setBand (0, 0, 500.0f, 3.0f, 1.0f);
    const auto q0 = value (0, vorla::ids::bandQ);

    HostParameterRecorder host (processor);
    // Wheel delta -1 raises Q and +1 lowers it; the point is 50 px from the node, inside the 120
    // px reach, so the node still takes the wheel.
    wheel (nodeOf (0) + juce::Point<float> (50.0f, 0.0f), -1.0f); // within 120 px: the node
    EXPECT_GT (value (0, vorla::ids::bandQ), q0);
    EXPECT_EQ (host.events(), singleWrites (0, { vorla::ids::bandQ })) << host.describe();

    wheel (nodeOf (0), 1.0f);
    wheel (nodeOf (0), 1.0f);
    EXPECT_LT (value (0, vorla::ids::bandQ), q0);

    // A cut band: the slope, with the Q correction nested in the slope's gesture.
    setBand (1, 4, 2000.0f, 0.0f, 0.70710677f, 3);
    host.clear();
    wheel (nodeOf (1), -1.0f);
    EXPECT_EQ ((int) value (1, vorla::ids::bandSlopeOrder), 4);
    const std::vector<Event> expected {
        { bandId (1, vorla::ids::bandSlopeOrder), "begin" }, { bandId (1, vorla::ids::bandQ), "begin" },
        { bandId (1, vorla::ids::bandQ), "value" },          { bandId (1, vorla::ids::bandQ), "end" },
        { bandId (1, vorla::ids::bandSlopeOrder), "value" }, { bandId (1, vorla::ids::bandSlopeOrder), "end" }
    };
    // JUCE notifies the value before the listeners that run the correction
    // finish; either order of the slope's value and the nested Q gesture is
    // what a host would see, as long as the Q gesture lies inside the slope's.
    auto events = host.events();
    // If the slope's value arrived before the nested Q gesture, the rotation moves events 1..4 so
    // the slope value follows the Q end. This turns [begin slope, value slope, begin Q, value Q,
    // end Q] into the expected order.
    if (events.size() == 6 && events[1].id == bandId (1, vorla::ids::bandSlopeOrder))
        std::rotate (events.begin() + 1, events.begin() + 2, events.begin() + 5);
    EXPECT_EQ (events, expected) << host.describe();

    const auto rate = processor.getOversampledSampleRate();
    // The expected Q starts from 0.707 rather than 0.70710677, because the parameter stores Q to
    // three decimals.
    EXPECT_NEAR (value (1, vorla::ids::bandQ), *vorla::compensatedQForSlopeChange (4, 3, 4, rate, 2000.0f, 0.707f), 0.0005f);

    // Far from every node the wheel does nothing in "FFT" mode.
    host.clear();
    wheel (plotPoint (0.95f, 0.05f), 1.0f);
    EXPECT_TRUE (host.events().empty()) << host.describe();
}

TEST_F (EqGraphInteraction, SlopeCorrectionOnlyForUserChanges)
{
    setBand (2, 4, 1000.0f, 0.0f, 0.9f, 3);
    const auto rate = processor.getOversampledSampleRate();
    // bandResponseAtCentre takes an order one above the slope index: slope 3 is order 4 here, and
    // slope 7 is order 8 below.
    const auto before = bandResponseAtCentre (4, 4, rate, 1000.0f, 0.9f);

    // The slope box of the control row writes inside a gesture.
    HostParameterRecorder host (processor);
    auto& slope = param (2, vorla::ids::bandSlopeOrder);
    // The correction runs only while a gesture is open on this same slope parameter; begin and end
    // around the write stand in for the row's slope box.
    slope.beginChangeGesture();
    automate (slope, 7.0f);
    slope.endChangeGesture();
    EXPECT_NE (value (2, vorla::ids::bandQ), 0.9f);
    // The level at the band frequency stays, to the parameter's 0.001 steps of Q.
    EXPECT_NEAR (value (2, vorla::ids::bandQ), *vorla::compensatedQForSlopeChange (4, 3, 7, rate, 1000.0f, 0.9f), 0.0005f);
    EXPECT_NEAR (20.0 * std::log10 (bandResponseAtCentre (4, 8, rate, 1000.0f, value (2, vorla::ids::bandQ)) / before), 0.0, 0.02);
    EXPECT_TRUE (host.everyValueInsideItsGesture()) << host.describe();
    // The panel counts open slope gestures, and every end brings the count back to zero.
    EXPECT_EQ (panel->getOpenSlopeGestureCount(), 0);

    // To 6 dB/oct: no Q to correct.
    const auto q = value (2, vorla::ids::bandQ);
    slope.beginChangeGesture();
    automate (slope, 0.0f);
    slope.endChangeGesture();
    EXPECT_EQ (value (2, vorla::ids::bandQ), q);

    // Host automation, no gesture: the Q stays.
    automate (slope, 3.0f);
    automate (slope, 6.0f);
    EXPECT_EQ (value (2, vorla::ids::bandQ), q);

    // A gesture on another strip's slope does not count.
    auto& other = param (makeBandParameterId (vorla::ids::outBand, 2, vorla::ids::bandSlopeOrder));
    // A gesture on outBand2's slope must not enable the correction for preBand2, even though the
    // band number is the same.
    other.beginChangeGesture();
    automate (slope, 2.0f);
    other.endChangeGesture();
    EXPECT_EQ (value (2, vorla::ids::bandQ), q);
    EXPECT_EQ (panel->getOpenSlopeGestureCount(), 0);

    // More ends than begins never count below zero.
    slope.endChangeGesture();
    EXPECT_EQ (panel->getOpenSlopeGestureCount(), 0);
}

TEST_F (EqGraphInteraction, DbScaleZoomsTheGainRange)
{
    // A point 10 px inside the plot's left edge at half height lies on the dB scale, not on the
    // curve area.
    const auto scale = plotPoint (0.0f, 0.5f) + juce::Point<float> (10.0f, 0.0f);
    HostParameterRecorder host (processor);

    press (scale);
    // Dragging 24 px down changes the range to 15 dB, and the range stays at that value after the
    // release.
    dragTo (scale + juce::Point<float> (0.0f, 24.0f));
    EXPECT_EQ (panel->getDbRange(), 15.0f);
    release (scale);
    EXPECT_EQ (panel->getDbRange(), 15.0f);

    wheel (scale, 1.0f);
    // A wheel step of +1 narrows the range by 1 dB.
    EXPECT_EQ (panel->getDbRange(), 14.0f);

    press (scale);
    // A 500 px drag up clamps the range at its 2 dB minimum, and the wheel cannot take it lower.
    dragTo (scale + juce::Point<float> (0.0f, -500.0f));
    release (scale);
    EXPECT_EQ (panel->getDbRange(), 2.0f);
    wheel (scale, 1.0f);
    EXPECT_EQ (panel->getDbRange(), 2.0f);

    EXPECT_TRUE (host.events().empty()) << host.describe(); // view state only
}

TEST_F (EqGraphInteraction, ContextMenuActions)
{
    setBand (5, 0, 3000.0f, 4.0f, 2.0f);
    setBand (2, 0, 200.0f, 1.0f);
    setBand (6, 0, 8000.0f, 1.0f);
    panel->setSelectedBand (5);

    // A type change keeps everything else.
    HostParameterRecorder host (processor);
    // Menu results in this test: 300 + type sets the type, 1 toggles bypass, 2 resets the shape, 3
    // deletes, 400 + type adds a band, and 0 or an unknown id does nothing. The third argument is
    // the band and the fourth is the frequency used when adding.
    EqGraphPanelTestAccess::menuResult (*panel, 300 + 5, 5, 0.0f);
    EXPECT_EQ ((int) value (5, vorla::ids::bandType), 5);
    EXPECT_EQ (value (5, vorla::ids::bandGainDb), 4.0f);
    EXPECT_EQ (value (5, vorla::ids::bandQ), 2.0f);
    EXPECT_EQ (value (5, vorla::ids::bandFreqHz), 3000.0f);
    // A type change writes all seven fields, each in its own gesture, in field order, even though
    // only the type differs.
    EXPECT_EQ (host.gestureOrder(), (std::vector<juce::String> { bandId (5, vorla::ids::bandType), bandId (5, vorla::ids::bandFreqHz),
                                                                 bandId (5, vorla::ids::bandGainDb), bandId (5, vorla::ids::bandQ),
                                                                 bandId (5, vorla::ids::bandSlopeOrder), bandId (5, vorla::ids::bandBypass),
                                                                 bandId (5, vorla::ids::bandInUse) }));

    // Bypass toggles.
    EqGraphPanelTestAccess::menuResult (*panel, 1, 5, 0.0f);
    EXPECT_EQ (value (5, vorla::ids::bandBypass), 1.0f);
    EqGraphPanelTestAccess::menuResult (*panel, 1, 5, 0.0f);
    EXPECT_EQ (value (5, vorla::ids::bandBypass), 0.0f);

    // Delete: defaults, bypassed, not in use; the selection moves to the lowest band in use.
    host.clear();
    // Delete keeps the frequency at 3000 Hz, resets the other fields, and marks the band bypassed
    // and not in use; bands 2 and 6 remain in use, so the selection moves to 2.
    EqGraphPanelTestAccess::menuResult (*panel, 3, 5, 0.0f);
    EXPECT_EQ ((int) value (5, vorla::ids::bandType), 0);
    EXPECT_EQ (value (5, vorla::ids::bandFreqHz), 3000.0f);
    EXPECT_EQ (value (5, vorla::ids::bandGainDb), 0.0f);
    EXPECT_NEAR (value (5, vorla::ids::bandQ), 0.70710677f, 0.0005f);
    EXPECT_EQ (value (5, vorla::ids::bandBypass), 1.0f);
    EXPECT_EQ (value (5, vorla::ids::bandInUse), 0.0f);
    EXPECT_EQ (panel->getSelectedBand(), 2);
    EXPECT_TRUE (host.everyValueInsideItsGesture()) << host.describe();

    // Add at the clicked frequency into the lowest free band.
    EqGraphPanelTestAccess::menuResult (*panel, 400 + 3, -1, 4321.0f);
    EXPECT_EQ ((int) value (0, vorla::ids::bandType), 3);
    EXPECT_EQ (value (0, vorla::ids::bandFreqHz), 4321.0f);
    EXPECT_EQ (value (0, vorla::ids::bandInUse), 1.0f);
    EXPECT_EQ (panel->getSelectedBand(), 0);

    // Reset; a dismissed menu and a menu with nothing to act on do nothing.
    EqGraphPanelTestAccess::menuResult (*panel, 2, 6, 0.0f);
    EXPECT_EQ (value (6, vorla::ids::bandGainDb), 0.0f);
    host.clear();
    EqGraphPanelTestAccess::menuResult (*panel, 0, 6, 0.0f);
    // A reset with no band (-1) has nothing to act on and must write nothing, just like the
    // dismissed menu and the unknown item id.
    EqGraphPanelTestAccess::menuResult (*panel, 2, -1, 0.0f);
    EqGraphPanelTestAccess::menuResult (*panel, 999, 6, 0.0f);
    EXPECT_TRUE (host.events().empty()) << host.describe();

    // Deleting the last band in use selects band 0.
    for (const int b : { 0, 2, 6 })
        EqGraphPanelTestAccess::menuResult (*panel, 3, b, 0.0f);
    EXPECT_EQ (panel->getSelectedBand(), 0);
}

TEST_F (EqGraphInteraction, RightClickOpensTheMenuOnlyWhereItHasItems)
{
    // A right click on the empty plot of a bypassed strip shows no menu; on a
    // node, or on an active strip, a menu opens (and is dismissed here).
    automate (param (vorla::ids::preBypass), 1.0f);
    press (plotPoint (0.5f, 0.5f), M (M::rightButtonModifier));
    // dismissAllActiveMenus returns false here, so no menu was opened on the empty plot of a
    // bypassed strip.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    setBand (1, 0, 500.0f);
    press (nodeOf (1), M (M::rightButtonModifier));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // Lets the dismissal finish on the message thread before the selection is checked.
    runMessageLoopFor (50);
    EXPECT_EQ (panel->getSelectedBand(), 0); // a right click does not select
}

TEST_F (EqGraphInteraction, TooltipsByRegion)
{
    setBand (0, 0, 1000.0f, 0.0f);
    const auto tip = [this] (juce::Point<float> p)
    {
        panel->mouseMove (event (p, {}));
        return panel->getTooltip();
    };

    // A point at (2, 2) lies outside every region and gets an empty tooltip.
    EXPECT_EQ (tip ({ 2.0f, 2.0f }), "");
    EXPECT_EQ (tip (plotPoint (0.0f, 0.5f) + juce::Point<float> (5.0f, 0.0f)),
               "Drag or scroll the dB scale to zoom the gain range.");
    EXPECT_TRUE (tip (nodeOf (0) + juce::Point<float> (3.0f, 3.0f)).startsWith ("Modifiers: Shift = fine"));

    const auto empty = plotPoint (0.9f, 0.1f);
    EXPECT_EQ (tip (empty), "Double-click to add an EQ node. Click+hold freeze the spectrum; click to switch between dB and linear scale.");
    // The text for empty plot space depends on the scope display mode: 0 and 3 have texts of their
    // own, 1 adds time zoom, and 2 notes the automatic level.
    automate (*processor.scopeDisplayModeParam, 1.0f);
    EXPECT_TRUE (tip (empty).endsWith ("Scroll also zooms time."));
    automate (*processor.scopeDisplayModeParam, 2.0f);
    EXPECT_TRUE (tip (empty).endsWith ("(level is automatic)."));
    automate (*processor.scopeDisplayModeParam, 3.0f);
    EXPECT_EQ (tip (empty), "Double-click to add an EQ node. Drag or scroll the dB scale to zoom the gain range. Right-click to add a specific filter type.");
}

TEST_F (EqGraphInteraction, SpectrumHoldAndScaleFlip)
{
    const auto p = plotPoint (0.6f, 0.2f);

    press (p);
    // A press on empty plot holds the spectrum until the release.
    EXPECT_TRUE (backdrop.holding);
    release (p + juce::Point<float> (1.0f, 1.0f));
    EXPECT_FALSE (backdrop.holding);
    // The first short click flips the scale to linear. The long press and the moved click below
    // must both leave it linear, so neither of them flips it.
    EXPECT_FALSE (backdrop.dBScale); // a short click flips the scale

    press (p);
    // Moving the recorded press time back by one second simulates a one-second hold without
    // sleeping.
    backdrop.pressTimeMs -= 1000; // held a second
    release (p);
    EXPECT_FALSE (backdrop.dBScale);

    press (p);
    release (p + juce::Point<float> (5.0f, 0.0f)); // moved more than 4 px
    EXPECT_FALSE (backdrop.dBScale);
}

TEST_F (EqGraphInteraction, ScopeZoomWritesWindowAndLevelOnceAtTheRelease)
{
    automate (*processor.scopeDisplayModeParam, 1.0f);
    const auto rate = processor.getOversampledSampleRate();
    const auto p = plotPoint (0.6f, 0.4f);

    HostParameterRecorder host (processor);
    press (p);
    ASSERT_TRUE (backdrop.scopeDragging);
    const auto window0 = backdrop.windowSamples;
    // The scope window starts at 10 ms of the oversampled rate, rounded to whole samples.
    EXPECT_EQ (window0, juce::roundToInt (rate * 0.01));
    dragTo (p + juce::Point<float> (-45.0f, 45.0f));
    // Moving 45 px left and 45 px down doubles the window and sets the level to 0.5 while
    // dragging, with no parameter writes yet.
    EXPECT_EQ (backdrop.windowSamples, 2 * window0);
    EXPECT_FLOAT_EQ (backdrop.manualInvPeak, 0.5f);
    EXPECT_TRUE (host.events().empty());
    release (p + juce::Point<float> (-45.0f, 45.0f));

    const std::vector<Event> expected {
        { vorla::ids::oscilloscopeWindowMs, "begin" },      { vorla::ids::oscilloscopeWindowMs, "value" },
        { vorla::ids::oscilloscopeWindowMs, "end" },        { vorla::ids::oscilloscopeManualInvPeak, "begin" },
        { vorla::ids::oscilloscopeManualInvPeak, "value" }, { vorla::ids::oscilloscopeManualInvPeak, "end" }
    };
    // At the release the window and then the level are written, each in its own closed gesture, so
    // a drag produces one automation point per parameter.
    EXPECT_EQ (host.events(), expected) << host.describe();
    EXPECT_NEAR (value (vorla::ids::oscilloscopeWindowMs), 20.0f, 0.01f);
    EXPECT_NEAR (value (vorla::ids::oscilloscopeManualInvPeak), 0.5f, 0.01f);

    // "OSC-A": the level is automatic, the wheel zooms time at once.
    automate (*processor.scopeDisplayModeParam, 2.0f);
    host.clear();
    press (p);
    // In mode 2 the level is automatic: a vertical drag leaves manualInvPeak at 0.5.
    dragTo (p + juce::Point<float> (0.0f, 90.0f));
    EXPECT_FLOAT_EQ (backdrop.manualInvPeak, 0.5f);
    release (p);
    const auto before = backdrop.windowSamples;
    wheel (p, 1.0f);
    EXPECT_LT (backdrop.windowSamples, before);
    // Here a wheel step shrinks the window and writes it right away; the stored milliseconds must
    // match the new window at the oversampled rate.
    EXPECT_NEAR (value (vorla::ids::oscilloscopeWindowMs), vorla::scopeWindowMs (backdrop.windowSamples, rate), 0.01);
}

TEST_F (EqGraphInteraction, OutsideChangesMoveTheNodesAtTheNextRefresh)
{
    setBand (3, 0, 800.0f, 0.0f);
    automate (param (3, vorla::ids::bandGainDb), 9.0f);
    automate (param (3, vorla::ids::bandFreqHz), 5000.0f);
    // Changes from outside reach the panel only when it refreshes, so the loop runs before the
    // node is looked up.
    runMessageLoopFor (30);

    // The node is found at its new place, and the row shows the new values.
    const auto node = nodeOf (3);
    EXPECT_EQ (EqGraphPanelTestAccess::nodeAt (*panel, node), 3);
    EXPECT_NEAR (node.y, geometry().yOfDb (9.0f), 0.01f);
    panel->setSelectedBand (3);
    panel->refreshSelectedBandWidgets();
    automate (param (3, vorla::ids::bandGainDb), -4.0f);
    runMessageLoopFor (30);
    // The gain editor shows two decimals, so -4 dB reads "-4.00".
    EXPECT_EQ (panel->getGainEditor().getText(), "-4.00");

    // The curve follows too: a render shows the change.
    const auto before = renderComponent (*panel);
    automate (param (3, vorla::ids::bandGainDb), 8.0f);
    runMessageLoopFor (30);
    const auto after = renderComponent (*panel);
    int differing = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            differing += before.getPixelAt (x, y) != after.getPixelAt (x, y) ? 1 : 0;
    // More than 100 changed pixels shows that the curve was recomputed after the gain moved from
    // -4 to 8 dB.
    EXPECT_GT (differing, 100);

    // A state the host restores moves the node back.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    automate (param (3, vorla::ids::bandGainDb), -2.0f);
    runMessageLoopFor (30);
    EXPECT_EQ (panel->getGainEditor().getText(), "-2.00");
    // Restoring the state saved at 8 dB must move both the editor text and the node back from the
    // -2 dB written since.
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    runMessageLoopFor (30);
    EXPECT_EQ (panel->getGainEditor().getText(), "8.00");
    EXPECT_NEAR (nodeOf (3).y, geometry().yOfDb (8.0f), 0.01f);
}

TEST_F (EqGraphInteraction, SlopeAutomationFromAHostThreadReachesTheRowOnTheMessageThread)
{
    setBand (1, 4, 500.0f, 0.0f, 1.3f, 2);
    panel->setSelectedBand (1);
    panel->refreshSelectedBandWidgets();
    ASSERT_TRUE (panel->getQEditor().isVisible());

    // Automation arrives from a non-message thread. After the join, the loop must run so the panel
    // can update the row on the message thread.
    std::thread host ([this] { automate (param (1, vorla::ids::bandSlopeOrder), 0.0f); });
    host.join();
    runMessageLoopFor (40);

    // At slope 0 the Q editor is hidden. Q stays at 1.3 because automation with no gesture
    // triggers no correction.
    EXPECT_FALSE (panel->getQEditor().isVisible()); // no Q at 6 dB/oct
    EXPECT_EQ (value (1, vorla::ids::bandQ), 1.3f);                 // automation corrects no Q

    std::thread back ([this] { automate (param (1, vorla::ids::bandSlopeOrder), 5.0f); });
    back.join();
    runMessageLoopFor (40);
    // Going back to slope 5 shows the Q editor again, and Q is still uncorrected.
    EXPECT_TRUE (panel->getQEditor().isVisible());
    EXPECT_EQ (value (1, vorla::ids::bandQ), 1.3f);
}
