/*
 * Tests the EQ graph panel's control row: the order and texts of its children, a layout that
 * changes with band type and width, and choice boxes that write the selected band's parameters
 * inside host gestures. Each test sets bands through the fixture's helpers, selects one, then
 * drives a box by a synchronous selection, a direct wheel call or a wheel event sent through a
 * desktop window's peer. HostEventRecorder captures the gesture and value events the panel sends,
 * and settle() runs the message loop so that refreshes posted from parameter changes reach the row
 * before it is checked. Later tests cover the Q correction on slope changes, refreshes from other
 * threads and state restores, fallbacks for a prefix the tree does not know, and PNG renders.
 */
#include "editor/VorlaLookAndFeel.h"
#include "engine/EqSectionDesign.h"
#include "eq/ValueEntry.h"
#include "tests/eq/EqPanelTestSupport.h"

#include <thread>

using namespace vorla::test;
using juce::Rectangle;

namespace
{
// Choice indices of band types, compared with what choiceIndexOf reads back from the band's type
// parameter.
constexpr int bell = vorla::bandTypeBell;
constexpr int lowPass = vorla::bandTypeLowPass;
constexpr int highPass = vorla::bandTypeHighPass;
constexpr int bandPass = vorla::bandTypeBandPass;

// Adds nothing to EqPanelTest; it only gives these tests their own suite name on top of the shared
// setup.
class EqGraphPanelTest : public EqPanelTest
{
};
} // namespace

TEST_F (EqGraphPanelTest, ControlRowHoldsItsChildrenInOrderWithTheirTexts)
{
    auto& p = *panel;
    // Child index order is checked one by one, so a child added, removed or reordered in the panel
    // fails here.
    const std::vector<juce::Component*> expected { &p.getTypeCombo(), &p.getSlopeCombo(), &p.getFreqLabel(), &p.getFreqEditor(),
                                                   &p.getNoteLabel(), &p.getNoteEditor(), &p.getGainLabel(), &p.getGainEditor(),
                                                   &p.getQLabel(), &p.getQEditor(), &p.getSlopeLabel() };
    // The count is checked first, with ASSERT, so the loop below never asks for a child index that
    // does not exist.
    ASSERT_EQ (p.getNumChildComponents(), (int) expected.size());

    for (int i = 0; i < (int) expected.size(); ++i)
        EXPECT_EQ (p.getChildComponent (i), expected[(size_t) i]) << i;

    EXPECT_TRUE (p.isOpaque());
    // Seven types whose item ids start at 1, so the last item (index 6) has id 7.
    EXPECT_EQ (p.getTypeCombo().getNumItems(), 7);
    EXPECT_EQ (p.getTypeCombo().getItemText (3), "Low-pass");
    EXPECT_EQ (p.getTypeCombo().getItemId (6), 7);
    // Eight slopes in 6 dB steps, from 6 dB/oct at index 0 to 48 dB/oct at index 7.
    EXPECT_EQ (p.getSlopeCombo().getNumItems(), 8);
    EXPECT_EQ (p.getSlopeCombo().getItemText (7), "48 dB/oct");
    EXPECT_EQ (p.getSlopeLabel().getText(), "Slope:");
    EXPECT_EQ (p.getNoteLabel().getText(), "Note:");

    // Band 0 at its defaults: Bell, 62 Hz, 0 dB, Q 0.707.
    EXPECT_EQ (p.getTypeCombo().getSelectedId(), 1);
    // Frequency and gain are shown with two decimals and Q with three.
    EXPECT_EQ (p.getFreqEditor().getText(), "62.00");
    EXPECT_EQ (p.getNoteEditor().getText(), frequencyToNoteName (62.0f));
    EXPECT_EQ (p.getGainEditor().getText(), "0.00");
    EXPECT_EQ (p.getQEditor().getText(), "0.707");
    // The tooltip opens with the cents offset of the frequency from its note, in parentheses.
    EXPECT_EQ (p.getNoteEditor().getTooltip(),
               "(" + centsOffsetText (62.0f) + "). Type a note like G#5 or Bb4. Scroll moves in semitones; drag to scrub.");
}

TEST_F (EqGraphPanelTest, LayoutFollowsTheBandTypeAndTheWidth)
{
    // An empty rectangle in a case stands for a hidden widget, which the layout gives zero bounds.
    struct Case
    {
        int width, type, slope;
        Rectangle<int> slopeLabel, slopeCombo, qEditor;
        bool slopeLabelShown, gainShown, qShown;
    };

    // Row x 8, widget y 188, height 23 at a panel height of 220.
    const Case cases[] = {
        { 619, highPass, 1, { 458, 188, 40, 23 }, { 503, 188, 100, 23 }, { 359, 188, 62, 23 }, true, false, true },
        { 519, highPass, 1, {}, { 417, 188, 86, 23 }, { 359, 188, 58, 23 }, false, false, true },
        { 548, lowPass, 3, {}, { 444, 188, 88, 23 }, { 359, 188, 62, 23 }, false, false, true },
        { 549, lowPass, 3, { 400, 188, 40, 23 }, { 445, 188, 88, 23 }, { 359, 188, 41, 23 }, true, false, true },
        { 619, lowPass, 0, { 458, 188, 40, 23 }, { 503, 188, 100, 23 }, {}, true, false, false },
        { 619, bell, 0, {}, {}, { 450, 188, 62, 23 }, false, true, true },
    };

    // Band 2 is rewritten and selected for every case, so no case depends on the layout left by
    // the one before it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " type " + juce::String (c.type) + " slope " + juce::String (c.slope));
        setBand (2, c.type, 1000.0f, 0.0f, 0.707f, c.slope);
        panel->setSize (c.width, 220);
        select (2);

        // The plot runs from y 2 to 185, where the 29 px control row begins; widgets sit 3 px into
        // the row (y 188) and are 23 px tall, leaving 3 px below them. Both plot and row are 19 px
        // narrower than the panel.
        EXPECT_EQ (panel->getPlotArea(), (Rectangle<float> (8.0f, 2.0f, (float) c.width - 19.0f, 183.0f)));
        EXPECT_EQ (panel->getControlRow(), (Rectangle<int> (8, 185, c.width - 19, 29)));
        EXPECT_EQ (panel->getTypeCombo().getBounds(), (Rectangle<int> (8, 188, 118, 23)));
        // Widths 548 and 549 bracket the point where a low-pass at slope index 3 gains its slope
        // label; at 549 the Q field shrinks from 62 to 41 px to make room, and at 519 a high-pass
        // drops the label and narrows its slope box to 86 px.
        EXPECT_EQ (panel->getSlopeLabel().getBounds(), c.slopeLabel);
        EXPECT_EQ (panel->getSlopeLabel().isVisible(), c.slopeLabelShown);
        EXPECT_EQ (panel->getSlopeCombo().getBounds(), c.slopeCombo);
        EXPECT_EQ (panel->getSlopeCombo().isVisible(), c.type != bell);
        EXPECT_EQ (panel->getGainEditor().isVisible(), c.gainShown);
        EXPECT_EQ (panel->getQEditor().isVisible(), c.qShown);
        EXPECT_EQ (panel->getQLabel().isVisible(), c.qShown);
        EXPECT_EQ (panel->getQEditor().getBounds(), c.qEditor);
    }
}

TEST_F (EqGraphPanelTest, TinyPanelsLayOutWithoutNegativeSizes)
{
    setBand (0, highPass, 1000.0f, 0.0f, 0.707f, 3);
    select (0);

    // Includes a zero size and a wide but very short panel, so that the height and the width each
    // reach zero on their own.
    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (10, 20), juce::Point<int> (40, 60), juce::Point<int> (300, 40) })
    {
        panel->setSize (size.x, size.y);

        for (auto* child : panel->getChildren())
        {
            if (! child->isVisible())
                continue;

            EXPECT_GE (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
            // The row keeps its 8 px left margin, so a child may end at x 8 even when the panel is
            // narrower than that.
            EXPECT_LE (child->getRight(), juce::jmax (8, size.x));
        }
    }
}

TEST_F (EqGraphPanelTest, ChoiceBoxesFollowTheSelectedBandAndWriteItInOneGesture)
{
    setBand (3, vorla::bandTypeNotch, 2000.0f, 3.0f, 2.0f, 0);
    setBand (5, highPass, 5000.0f, 0.0f, 0.707f, 5);
    select (3);
    // Slope and type item ids are one more than their indices: slope index 5 shows id 6 here, and
    // id 8 below selects index 7.
    EXPECT_EQ (panel->getTypeCombo().getSelectedId(), 6);
    EXPECT_EQ (panel->getFreqEditor().getText(), "2000.00");
    EXPECT_EQ (panel->getGainEditor().getText(), "3.00");

    select (5);
    EXPECT_EQ (panel->getTypeCombo().getSelectedId(), 5);
    EXPECT_EQ (panel->getSlopeCombo().getSelectedId(), 6);
    EXPECT_TRUE (panel->getSlopeCombo().isVisible());
    EXPECT_FALSE (panel->getGainEditor().isVisible());

    HostEventRecorder host (processor);
    // A synchronous notification, so the parameter write and its gesture are over before the
    // checks run.
    panel->getTypeCombo().setSelectedId (1, juce::sendNotificationSync);

    EXPECT_EQ (host.of (id (5, vorla::ids::bandType)), oneGesture());
    EXPECT_EQ (choiceIndexOf (band (5, vorla::ids::bandType)), bell);
    // The write goes only to the selected band; band 3 keeps its Notch.
    EXPECT_EQ (choiceIndexOf (band (3, vorla::ids::bandType)), vorla::bandTypeNotch);
    // The row follows the new type at once: a Bell has gain and no slope.
    EXPECT_FALSE (panel->getSlopeCombo().isVisible());
    EXPECT_TRUE (panel->getGainEditor().isVisible());
}

TEST_F (EqGraphPanelTest, ChoiceBoxWheelStepsOneEntryInOneGestureAndStopsAtTheEnds)
{
    struct Case
    {
        const char* what;
        int type, slope;
        bool onSlopeBox;
        float deltaY;
        int expectedType, expectedSlope;
    };

    // A negative deltaY moves to the next entry and a positive one to the previous entry; at
    // either end, on a hidden box or with no delta the value stays put. For example, a low-pass at
    // index 3 stepped up becomes the high shelf, while slope index 1 stepped down becomes index 2.
    const Case cases[] = {
        { "type down from Bell", bell, 0, false, -1.0f, vorla::bandTypeLowShelf, 0 },
        { "type up from Low-pass", lowPass, 2, false, 1.0f, vorla::bandTypeHighShelf, 2 },
        { "type down at Band-pass", bandPass, 0, false, -1.0f, bandPass, 0 },
        { "type up at Bell", bell, 0, false, 1.0f, bell, 0 },
        { "slope up from 12 dB", highPass, 1, true, 1.0f, highPass, 0 },
        { "slope down from 12 dB", highPass, 1, true, -1.0f, highPass, 2 },
        { "slope up at 6 dB", highPass, 0, true, 1.0f, highPass, 0 },
        { "slope down at 48 dB", highPass, 7, true, -1.0f, highPass, 7 },
        { "slope box of a Bell", bell, 3, true, -1.0f, bell, 3 },
        { "no delta", highPass, 1, true, 0.0f, highPass, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setBand (1, c.type, 1000.0f, 0.0f, 0.707f, c.slope);
        select (1);

        HostEventRecorder host (processor);
        auto& box = c.onSlopeBox ? panel->getSlopeCombo() : panel->getTypeCombo();
        box.mouseWheelMove (makeMouseEvent (box), makeWheel (c.deltaY));

        EXPECT_EQ (choiceIndexOf (band (1, vorla::ids::bandType)), c.expectedType);
        EXPECT_EQ (choiceIndexOf (band (1, vorla::ids::bandSlopeOrder)), c.expectedSlope);

        const auto changed = c.expectedType != c.type || c.expectedSlope != c.slope;
        const auto* written = c.onSlopeBox ? vorla::ids::bandSlopeOrder : vorla::ids::bandType;
        // Only the parameter of the box that was turned may get a gesture.
        EXPECT_EQ (host.of (id (1, written)), changed ? oneGesture() : std::vector<juce::String>());

        if (! changed)
        {
            // When nothing changes there are no events at all, not even an empty gesture.
            EXPECT_TRUE (host.all().empty());
        }
    }

    // Wheel up to 6 dB/oct hides the Q field at once.
    setBand (1, lowPass, 1000.0f, 0.0f, 0.707f, 1);
    select (1);
    EXPECT_TRUE (panel->getQEditor().isVisible());
    // Slope index 1 (12 dB/oct) stepped up gives index 0, 6 dB/oct, which has no Q.
    panel->getSlopeCombo().mouseWheelMove (makeMouseEvent (panel->getSlopeCombo()), makeWheel (1.0f));
    EXPECT_FALSE (panel->getQEditor().isVisible());
    EXPECT_TRUE (panel->getQEditor().getBounds().isEmpty());
}

// A wheel notch turned over a choice box in a window reaches the box through
// the window's peer, as a mouse wheel's does: over the box's text (its label,
// which hands the event on to the box) or over its arrow, it moves one entry.
TEST_F (EqGraphPanelTest, ChoiceBoxWheelInAWindowMovesOneEntryOverTheTextAndOverTheArrow)
{
    ScopedDesktopWindow window (*panel);

    if (! window.isOnDesktop() || panel->getPeer() == nullptr)
        GTEST_SKIP() << "needs an X display";

    // Far below the 1.0 delta of the direct calls above, yet each such event must still move
    // exactly one entry.
    constexpr float notch = 50.0f / 256.0f; // what X11 reports for one notch of a wheel

    struct Case
    {
        const char* what;
        bool onSlopeBox, overText;
        float deltaY;
        int expectedType, expectedSlope;
    };

    // Each case starts from a low-pass band at 18 dB/oct: type index 3, slope index 2.
    const Case cases[] = {
        { "type box text, down", false, true, -notch, highPass, 2 },
        { "type box text, up", false, true, notch, vorla::bandTypeHighShelf, 2 },
        { "type box arrow, down", false, false, -notch, highPass, 2 },
        { "type box arrow, up", false, false, notch, vorla::bandTypeHighShelf, 2 },
        { "slope box text, down", true, true, -notch, lowPass, 3 },
        { "slope box text, up", true, true, notch, lowPass, 1 },
        { "slope box arrow, down", true, false, -notch, lowPass, 3 },
        { "slope box arrow, up", true, false, notch, lowPass, 1 },
    };

    PeerInput input (*panel);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setBand (1, lowPass, 1000.0f, 0.0f, 0.707f, 2);
        select (1);
        // Lets the posted refresh lay out the row before the box bounds are read for hit testing.
        settle();

        auto& box = c.onSlopeBox ? panel->getSlopeCombo() : panel->getTypeCombo();
        ASSERT_TRUE (box.isShowing());

        // The text label is the box's one child; the arrow is drawn right of it.
        ASSERT_EQ (box.getNumChildComponents(), 1);
        const auto text = box.getChildComponent (0)->getBounds();
        // Leaves at least 4 px to the right of the label, so that the arrow point, halfway between
        // the label's right edge and the box's edge, lies off the label.
        ASSERT_LT (text.getRight() + 4, box.getWidth());
        const auto at = c.overText ? text.getCentre().toFloat()
                                   : juce::Point<float> ((float) (text.getRight() + box.getWidth()) * 0.5f,
                                                         (float) box.getHeight() * 0.5f);

        HostEventRecorder host (processor);
        input.wheel (box, at, c.deltaY);
        settle();

        EXPECT_EQ (choiceIndexOf (band (1, vorla::ids::bandType)), c.expectedType);
        EXPECT_EQ (choiceIndexOf (band (1, vorla::ids::bandSlopeOrder)), c.expectedSlope);
        const auto* written = c.onSlopeBox ? vorla::ids::bandSlopeOrder : vorla::ids::bandType;
        EXPECT_EQ (host.of (id (1, written)), oneGesture());
    }
}

// A user's slope change keeps a pass band's level at its own frequency by a
// new Q, written inside the slope's gesture; automation changes no Q.
TEST_F (EqGraphPanelTest, SlopeChangesInAGestureCorrectTheQ)
{
    // The response is measured at the processor's oversampled rate, the rate bandResponseAtCentre
    // is given for every order.
    const auto rate = processor.getOversampledSampleRate();
    const auto atCentre = [&] (int order, float q) { return bandResponseAtCentre (highPass, order, rate, 1000.0f, q); };

    for (const float startQ : { 0.707f, 2.5f, 0.2f })
    {
        SCOPED_TRACE (startQ);
        setBand (0, highPass, 1000.0f, 0.0f, startQ, 3);
        select (0);
        // Slope index 3 is 24 dB/oct, order 4; index 7 is 48 dB/oct, order 8. The level at 1000 Hz
        // is taken before the change so it can be compared with the order 8 level under the new Q.
        const auto before = atCentre (4, value (0, vorla::ids::bandQ));

        HostEventRecorder host (processor);
        panel->getSlopeCombo().setSelectedId (8, juce::sendNotificationSync); // 48 dB/oct

        EXPECT_EQ (choiceIndexOf (band (0, vorla::ids::bandSlopeOrder)), 7);
        if (startQ != 0.707f) // a Butterworth band sits at -3 dB at any order
        {
            EXPECT_NE (value (0, vorla::ids::bandQ), startQ);
        }

        // The new Q must keep the level at 1000 Hz within 1% of the level before the change.
        EXPECT_NEAR (atCentre (8, value (0, vorla::ids::bandQ)), before, 0.01 * before);
        // The panel's count of open slope gestures returns to zero once the synchronous change is
        // done.
        EXPECT_EQ (panel->getOpenSlopeGestureCount(), 0);

        // The Q's own gesture lies inside the slope's.
        const auto events = host.all();
        // The index of the first matching event, used to check that the Q's begin and end nest
        // within the slope's.
        const auto position = [&] (const juce::String& e) { return std::find (events.begin(), events.end(), e) - events.begin(); };
        EXPECT_LT (position ("begin " + id (0, vorla::ids::bandSlopeOrder)), position ("begin " + id (0, vorla::ids::bandQ)));
        EXPECT_LT (position ("end " + id (0, vorla::ids::bandQ)), position ("end " + id (0, vorla::ids::bandSlopeOrder)));
        EXPECT_EQ (host.of (id (0, vorla::ids::bandQ)), oneGesture());
    }

    // To or from 6 dB/oct there is no Q to keep.
    setBand (0, highPass, 1000.0f, 0.0f, 2.5f, 3);
    select (0);
    const auto q = value (0, vorla::ids::bandQ);
    // Index 0 is 6 dB/oct, which has no Q, so Q keeps its value.
    panel->getSlopeCombo().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (value (0, vorla::ids::bandQ), q);

    // Host automation: the value changes without a gesture.
    setBand (0, highPass, 1000.0f, 0.0f, 2.5f, 3);
    HostEventRecorder host (processor);
    // A write with no open gesture stands for automation, so the panel must leave the Q alone.
    setPlainValue (band (0, vorla::ids::bandSlopeOrder), 7.0f);
    EXPECT_EQ (choiceIndexOf (band (0, vorla::ids::bandSlopeOrder)), 7);
    EXPECT_EQ (value (0, vorla::ids::bandQ), q);
    EXPECT_TRUE (host.of (id (0, vorla::ids::bandQ)).empty());

    // A slope gesture on another strip is not counted by this panel.
    auto& other = *processor.parameterState.getParameter (makeBandParameterId (vorla::ids::outBand, 0, vorla::ids::bandSlopeOrder));
    other.beginChangeGesture();
    EXPECT_EQ (panel->getOpenSlopeGestureCount(), 0);
    other.endChangeGesture();
    // Only a gesture on this panel's own slope parameter raises the count.
    band (0, vorla::ids::bandSlopeOrder).beginChangeGesture();
    EXPECT_EQ (panel->getOpenSlopeGestureCount(), 1);
    band (0, vorla::ids::bandSlopeOrder).endChangeGesture();
    // An extra end with the count already at zero must leave it at zero rather than going
    // negative.
    band (0, vorla::ids::bandSlopeOrder).endChangeGesture();
    EXPECT_EQ (panel->getOpenSlopeGestureCount(), 0);
}

// Automation and state restores reach the row through the refresh posted to
// the message thread, from whatever thread they come.
TEST_F (EqGraphPanelTest, OutsideChangesRefreshTheRow)
{
    setBand (0, lowPass, 1000.0f, 0.0f, 1.5f, 2);
    select (0);
    ASSERT_TRUE (panel->getQEditor().isVisible());

    // The writes come from a thread other than the message thread; join, then settle, so the
    // posted refresh runs on the message thread before the checks.
    std::thread host ([this]
    {
        setPlainValue (band (0, vorla::ids::bandFreqHz), 440.0f);
        setPlainValue (band (0, vorla::ids::bandQ), 3.0f);
        setPlainValue (band (0, vorla::ids::bandSlopeOrder), 0.0f);
    });
    host.join();
    settle();

    EXPECT_EQ (panel->getFreqEditor().getText(), "440.00");
    // 440 Hz is shown as A4, and slope index 0 hides the Q field as in the wheel test.
    EXPECT_EQ (panel->getNoteEditor().getText(), "A4");
    EXPECT_FALSE (panel->getQEditor().isVisible());
    EXPECT_TRUE (panel->getQEditor().getBounds().isEmpty());

    // A state restore from another session.
    VorlaZoralClipperProcessor source;
    EqBandSettings s;
    s.type = vorla::bandTypeHighShelf;
    s.freqHz = 3000.0f;
    s.gainDb = -6.0f;
    s.q = 1.2f;
    writeBandParameters (source.parameterState, vorla::ids::preBand, 0, s);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    settle();

    EXPECT_EQ (panel->getTypeCombo().getSelectedId(), 3);
    EXPECT_FALSE (panel->getSlopeCombo().isVisible());
    EXPECT_TRUE (panel->getGainEditor().isVisible());
    EXPECT_EQ (panel->getFreqEditor().getText(), "3000.00");
    EXPECT_EQ (panel->getGainEditor().getText(), "-6.00");
    // The high shelf shows type id 3 and a gain field, and has no slope box.
    EXPECT_EQ (panel->getQEditor().getText(), "1.200");
}

TEST_F (EqGraphPanelTest, ChangesOfOtherStripsPostNoRefresh)
{
    // Band gain of the out strip and the global input gain do not touch this panel's strip, so no
    // refresh may be posted for them.
    processor.parameterState.getParameter (makeBandParameterId (vorla::ids::outBand, 0, vorla::ids::bandGainDb))->setValueNotifyingHost (0.9f);
    processor.parameterState.getParameter (vorla::ids::inputGainDb)->setValueNotifyingHost (0.9f);
    EXPECT_FALSE (panel->isUpdatePending());

    // The pre strip's bypass does concern the panel and posts a refresh.
    processor.parameterState.getParameter (vorla::ids::preBypass)->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (panel->isUpdatePending());

    // Destroying the panel drops the pending refresh.
    panel.reset();
    settle();
}

TEST_F (EqGraphPanelTest, BandReadersUseTheirFallbacks)
{
    setBand (4, highPass, 250.0f, 0.0f, 3.0f, 6);
    std::array<EqBandSnapshot, 8> bands;
    // Fills one snapshot per band of the eight-band strip from the parameter tree.
    panel->readBandSnapshots (bands);

    EXPECT_EQ (bands[4].type, highPass);
    EXPECT_EQ (bands[4].freqHz, 250.0f);
    // Slope index 6 (42 dB/oct) reads back as order 7: the order is the index plus one.
    EXPECT_EQ (bands[4].slopeOrder, 7);
    EXPECT_NEAR (bands[4].q, 3.0f, 1e-6f);
    EXPECT_TRUE (bands[4].inUse);
    EXPECT_FALSE (bands[0].inUse);
    EXPECT_TRUE (panel->isBandInUse (4));
    EXPECT_FALSE (panel->isBandInUse (0));

    // A prefix the tree does not know reads every fallback.
    auto unknown = makePanel ("noBand");
    unknown->readBandSnapshots (bands);
    EXPECT_EQ (bands[2].type, bell);
    EXPECT_EQ (bands[2].freqHz, 440.0f);
    EXPECT_NEAR (bands[2].q, 0.70710677f, 1e-7f);
    EXPECT_EQ (bands[2].slopeOrder, 1);
    EXPECT_FALSE (unknown->isBandInUse (2));
    EXPECT_EQ (unknown->getFreqEditor().getText(), "440.00");
    EXPECT_EQ (unknown->getTypeCombo().getSelectedId(), 0);

    // Its boxes are unbound: a wheel writes nothing.
    HostEventRecorder host (processor);
    // Its boxes are bound to no parameter, so turning the wheel has nothing to write.
    unknown->getTypeCombo().mouseWheelMove (makeMouseEvent (unknown->getTypeCombo()), makeWheel (-1.0f));
    EXPECT_TRUE (host.all().empty());

    // The strip bypass is picked by the prefix.
    processor.parameterState.getParameter (vorla::ids::clipBypass)->setValueNotifyingHost (1.0f);
    EXPECT_FALSE (panel->isStripBypassed());
    // Only the panel made with the clip prefix reads the clip bypass as its own.
    EXPECT_TRUE (makePanel (vorla::ids::clipBand)->isStripBypassed());
}

// Renders the control row of a Bell and of a high-pass band for review
// (test-output/eq-panel-*.png).
TEST_F (EqGraphPanelTest, RendersTheControlRowForReview)
{
    VorlaLookAndFeel lookAndFeel;
    // A local look and feel gives the renders the styled drawing; it must be detached before it
    // goes out of scope.
    panel->setLookAndFeel (&lookAndFeel);

    setBand (0, bell, 1000.0f, 3.0f, 1.5f, 0);
    select (0);
    // Rendered at twice the panel's size; the test checks only that the file was written.
    EXPECT_TRUE (renderToPng (*panel, "eq-panel-bell", 2.0f).existsAsFile());

    setBand (0, highPass, 80.0f, 0.0f, 0.707f, 3);
    select (0);
    EXPECT_TRUE (renderToPng (*panel, "eq-panel-high-pass", 2.0f).existsAsFile());

    // Detaches the look and feel before it is destroyed at the end of the scope, since JUCE
    // asserts when a LookAndFeel is deleted while a component still uses it.
    panel->setLookAndFeel (nullptr);
}
