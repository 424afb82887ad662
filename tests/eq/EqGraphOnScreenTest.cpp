#include "tests/eq/EqGraphTestSupport.h"

#include <gtest/gtest.h>

using namespace vorla::test;

namespace
{
// Mouse events through the window's peer with explicit times, so that JUCE's
// own click counting (multiple clicks, drags, long presses) decides what the
// panel receives, as it does for a real mouse.
class PeerMouse
{
public:
    PeerMouse (juce::ComponentPeer& p, juce::int64 startMs) : now (startMs), peer (p) {}

    void at (juce::int64 ms, juce::Point<float> position, bool buttonDown)
    {
        now = ms;
        const auto mods = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
    }

    juce::int64 now;

private:
    juce::ComponentPeer& peer;
};

class RecordingClicks : public juce::MouseListener
{
public:
    std::vector<int> doubleClickCounts;
    void mouseDoubleClick (const juce::MouseEvent& e) override { doubleClickCounts.push_back (e.getNumberOfClicks()); }
};
} // namespace

class EqGraphOnScreen : public EqGraphFixture
{
protected:
    // Gives the field the keyboard focus, trying for up to a second while the
    // display hands the X input focus to the window. (ctest runs these tests
    // on an X server of their own: windows of other tests would take it.)
    bool focus (juce::TextEditor& field)
    {
        for (int attempt = 0; attempt < 50 && ! field.hasKeyboardFocus (true); ++attempt)
        {
            panel->toFront (true);
            field.grabKeyboardFocus();
            runMessageLoopFor (20);
        }

        return field.hasKeyboardFocus (true);
    }
};

// A user double-clicks to add a node and, while JUCE still counts presses at
// that spot as further clicks, grabs the new node and moves it a little. JUCE
// then reports the release as a triple click and calls the double-click
// handler again, which must not reset the band just dragged.
TEST_F (EqGraphOnScreen, DoubleClickThenAnImmediateShortDragKeepsTheDrag)
{
    ScopedDesktopWindow window (*panel);

    if (! window.isOnDesktop() || panel->getPeer() == nullptr)
        GTEST_SKIP() << "no display";

    RecordingClicks clicks;
    panel->addMouseListener (&clicks, false);

    const auto spot = plotPoint (0.5f, 0.5f);
    PeerMouse mouse (*panel->getPeer(), juce::Time::currentTimeMillis());
    const auto t0 = mouse.now + 1000;

    mouse.at (t0, spot, false);
    mouse.at (t0 + 10, spot, true);   // first click
    mouse.at (t0 + 70, spot, false);
    mouse.at (t0 + 190, spot, true);  // second click: the release adds a bell here
    mouse.at (t0 + 250, spot, false);

    ASSERT_EQ (value (0, vorla::ids::bandInUse), 1.0f);
    ASSERT_EQ ((int) value (0, vorla::ids::bandType), 0);
    ASSERT_EQ (value (0, vorla::ids::bandGainDb), 0.0f);

    // Press on the new node at once and drag it 3 px up (less than JUCE's
    // 4 px for a drag), released within 300 ms: a third click for JUCE.
    HostParameterRecorder host (processor);
    mouse.at (t0 + 420, spot, true);
    mouse.at (t0 + 450, spot + juce::Point<float> (0.0f, -1.5f), true);
    mouse.at (t0 + 470, spot + juce::Point<float> (0.0f, -3.0f), true);
    mouse.at (t0 + 520, spot + juce::Point<float> (0.0f, -3.0f), false);

    EXPECT_EQ (clicks.doubleClickCounts, (std::vector<int> { 2, 3 }));
    const auto expectedGain = 3.0f * 24.0f / panel->getPlotArea().getHeight();
    EXPECT_NEAR (value (0, vorla::ids::bandGainDb), expectedGain, 0.011f);
    EXPECT_TRUE (host.everyValueInsideItsGesture()) << host.describe();
    EXPECT_EQ (host.gestureOrder(), (std::vector<juce::String> { makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandFreqHz),
                                                                 makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandGainDb) }));

    // A longer drag right after is no click at all for JUCE; it moves the node.
    mouse.at (t0 + 600, spot + juce::Point<float> (0.0f, -3.0f), true);
    mouse.at (t0 + 640, spot + juce::Point<float> (0.0f, -40.0f), true);
    mouse.at (t0 + 680, spot + juce::Point<float> (0.0f, -40.0f), false);
    EXPECT_NEAR (value (0, vorla::ids::bandGainDb), 40.0f * 24.0f / panel->getPlotArea().getHeight(), 0.011f);

    // A plain double-click on the node later still resets it.
    mouse.at (t0 + 3000, spot + juce::Point<float> (0.0f, -40.0f), false);
    mouse.at (t0 + 3010, spot + juce::Point<float> (0.0f, -40.0f), true);
    mouse.at (t0 + 3060, spot + juce::Point<float> (0.0f, -40.0f), false);
    mouse.at (t0 + 3180, spot + juce::Point<float> (0.0f, -40.0f), true);
    mouse.at (t0 + 3230, spot + juce::Point<float> (0.0f, -40.0f), false);
    EXPECT_EQ (value (0, vorla::ids::bandGainDb), 0.0f);

    panel->removeMouseListener (&clicks);
}

// A field that loses the focus commits its typed text by a posted message; a
// repaint of the graph that comes first must not put the band's value back
// into the field.
TEST_F (EqGraphOnScreen, RepaintBeforeTheFocusLossCommitKeepsTheTypedText)
{
    ScopedDesktopWindow window (*panel);

    if (! window.isOnDesktop())
        GTEST_SKIP() << "no display";

    setBand (0, 0, 1000.0f, 2.0f);
    runMessageLoopFor (40);
    auto& freq = panel->getFreqEditor();
    ASSERT_TRUE (focus (freq)) << "the display gave this window no keyboard focus";
    freq.selectAll();
    freq.insertTextAtCaret ("123"); // what typing leaves in the field

    dismissEqTextEditFocus (*panel);
    renderComponent (*panel); // a paint before the posted commit
    runMessageLoopFor (40);

    EXPECT_EQ (value (0, vorla::ids::bandFreqHz), 123.0f);
    EXPECT_EQ (freq.getText(), "123.00");
}

// Text typed into a field and not yet committed belongs to the band it was
// typed for, even when the next press selects another band on the plot.
TEST_F (EqGraphOnScreen, PressOnANodeCommitsTheTypedTextToTheBandItWasTypedFor)
{
    ScopedDesktopWindow window (*panel);

    if (! window.isOnDesktop())
        GTEST_SKIP() << "no display";

    setBand (0, 0, 500.0f, 2.0f);
    setBand (3, 0, 4000.0f, -3.0f);
    runMessageLoopFor (40);
    auto& gain = panel->getGainEditor();
    ASSERT_TRUE (focus (gain)) << "the display gave this window no keyboard focus";
    gain.selectAll();
    gain.insertTextAtCaret ("7");

    HostParameterRecorder host (processor);
    const auto node = nodeOf (3);
    press (node);
    runMessageLoopFor (60);
    release (node);
    runMessageLoopFor (40);

    EXPECT_EQ (value (0, vorla::ids::bandGainDb), 7.0f);
    EXPECT_EQ (value (3, vorla::ids::bandGainDb), -3.0f);
    EXPECT_EQ (panel->getSelectedBand(), 3);
    EXPECT_EQ (gain.getText(), "-3.00");
    EXPECT_EQ (host.gestureOrder(), (std::vector<juce::String> { makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandGainDb),
                                                                 makeBandParameterId (vorla::ids::preBand, 3, vorla::ids::bandFreqHz),
                                                                 makeBandParameterId (vorla::ids::preBand, 3, vorla::ids::bandGainDb) }))
        << host.describe();

    // The field commits on a later focus loss as before.
    ASSERT_TRUE (focus (gain));
    gain.selectAll();
    gain.insertTextAtCaret ("1.5");
    dismissEqTextEditFocus (*panel);
    runMessageLoopFor (40);
    EXPECT_EQ (value (3, vorla::ids::bandGainDb), 1.5f);
}
