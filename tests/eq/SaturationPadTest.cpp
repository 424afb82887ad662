/*
 * Tests the saturation pad in three ways: its geometry and blend rules through free functions, the
 * panel driven by real mouse input through a desktop window's peer, and the panel's state after
 * parameters are set directly. HostEventRecorder shows which parameter writes and change gestures
 * a host would receive, and take() or takeFor() drain them between steps. The fixture declares the
 * processor before the recorder and the panel because both hold references to it, and the window
 * last so it is destroyed first. Tests that need a window skip when no display exists. The others
 * call the mouse handlers directly, or set parameters and read the panel's cached state.
 */
#include "eq/SaturationPadPanel.h"

#include "editor/VorlaColours.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/eq/HostEventRecorder.h"
#include "tests/support/EditorRenderer.h"
#include "tests/support/TextSlant.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vorla::test;
using namespace vorla::pad;

namespace
{
using Events = std::vector<juce::String>;

// Rounds each share to a whole percent with sharePercent so cases compare integers, not floats.
// The body fills exactly four entries, one per corner.
std::array<int, numCorners> percents (const std::array<float, numCorners>& shares)
{
    return { sharePercent (shares[0]), sharePercent (shares[1]), sharePercent (shares[2]), sharePercent (shares[3]) };
}

class SaturationPadTest : public ::testing::Test
{
protected:
    SaturationPadTest()
    {
        // At this size the pad square is 117,41,293,293, the first geometry case, so the pixel
        // positions in later tests line up with it.
        pad.setBounds (0, 0, 528, 375);
    }

    // getParameter's result is dereferenced unchecked, so every id passed must exist in the
    // processor's state; value() then reads it in plain units through plainValue.
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameterState.getParameter (id); }
    float value (const char* id) { return plainValue (param (id)); }

    // Puts the pad in a window of its own, so input arrives through its peer.
    bool openWindow()
    {
        if (! hasDisplay())
            return false;

        window = std::make_unique<ScopedDesktopWindow> (pad);
        // Gives the message loop time to create the peer. Returning whether one exists lets a test
        // skip instead of sending input that PeerInput would silently drop when there is no peer.
        runMessageLoopFor (50);
        return pad.getPeer() != nullptr;
    }

    // In pad-local coordinates; PeerInput converts them to window coordinates before handing them
    // to the peer.
    juce::Point<float> labelCentre (int corner) const { return labelBox (pad.padArea(), corner).getCentre().toFloat(); }

    VorlaZoralClipperProcessor processor;
    // Listening starts here, so setup writes made with setPlainValue are recorded too; tests drain
    // them with take() before the part they check.
    HostEventRecorder host { processor };
    SaturationPadPanel pad { processor.parameterState };
    PeerInput input { pad };
    // Declared last so it is destroyed first, taking the pad off the desktop while the panel,
    // recorder and processor still exist.
    std::unique_ptr<ScopedDesktopWindow> window;
};
} // namespace

TEST (SaturationPadRulesTest, PadSquareAndNameBoxes)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> pad;
    };

    // A size with no room for the pad gives an empty rectangle, and the smallest size that fits,
    // 53x53, gives a 1x1 pad.
    const Case cases[] = {
        // m = 351, g = 58, side = 293, x = 12 + 76 + 29, y = 12 + 0 + 29.
        { 528, 375, { 117, 41, 293, 293 } },
        { 52, 400, {} },
        { 400, 52, {} },
        { 53, 53, { 26, 26, 1, 1 } },
        { 24, 200, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        EXPECT_EQ (padArea (c.width, c.height), c.pad);
    }

    const juce::Rectangle<int> pad (117, 41, 293, 293);
    // Name boxes are 96x18 and sit 4 pixels outside the square: left names end at 113 = 117 - 4,
    // right names start at 414 = 410 + 4, top names end at 37 = 41 - 4 and bottom names start at
    // 338 = 334 + 4.
    EXPECT_EQ (labelBox (pad, linearCorner), juce::Rectangle<int> (17, 19, 96, 18));
    EXPECT_EQ (labelBox (pad, jfetCorner), juce::Rectangle<int> (414, 19, 96, 18));
    EXPECT_EQ (labelBox (pad, opampCorner), juce::Rectangle<int> (17, 338, 96, 18));
    EXPECT_EQ (labelBox (pad, transformerCorner), juce::Rectangle<int> (414, 338, 96, 18));
    // Share boxes are 14 high and sit one pixel beyond the name boxes: 4..18 above a name starting
    // at 19, and from 357 below a name ending at 356.
    EXPECT_EQ (shareBox (pad, linearCorner), juce::Rectangle<int> (17, 4, 96, 14));
    EXPECT_EQ (shareBox (pad, opampCorner), juce::Rectangle<int> (17, 357, 96, 14));

    // Hits truncate the position; right and bottom edges are outside.
    EXPECT_EQ (labelAt (pad, { 17.0f, 19.0f }), linearCorner);
    // 112.9 truncates to 112, inside the 17..113 box, while 113.0 is the excluded right edge.
    EXPECT_EQ (labelAt (pad, { 112.9f, 36.9f }), linearCorner);
    EXPECT_EQ (labelAt (pad, { 113.0f, 30.0f }), -1);
    EXPECT_EQ (labelAt (pad, { 500.0f, 340.0f }), transformerCorner);

    // The node and its 12-pixel reach; the pad's own edges.
    EXPECT_EQ (nodePosition (pad, 0.0f, 1.0f), juce::Point<float> (117.0f, 41.0f));
    // Y counts upward, so y 1 is the top edge, and out-of-range coordinates are clamped: x 2, y -1
    // lands on the bottom-right corner.
    EXPECT_EQ (nodePosition (pad, 2.0f, -1.0f), juce::Point<float> (410.0f, 334.0f));
    EXPECT_TRUE (isOnNode (pad, 0.0f, 1.0f, { 117.0f - 12.0f, 41.0f }));
    EXPECT_FALSE (isOnNode (pad, 0.0f, 1.0f, { 117.0f - 12.1f, 41.0f }));
    EXPECT_TRUE (isInsidePad (pad, { 117.0f, 41.0f }));
    EXPECT_FALSE (isInsidePad (pad, { 410.0f, 100.0f }));
}

// The shares the pad shows are the engine's blend weights: the node's
// bilinear weights, a corner that is off handing its weight to its neighbours
// that are on, and to the opposite corner only when both neighbours are off.
TEST (SaturationPadRulesTest, SharesFollowTheEngineBlend)
{
    struct Case
    {
        float x, y;
        std::array<bool, 4> off; // Linear, JFET, OpAmp, Transformer
        bool bypassed;
        std::array<int, 4> percent;
    };

    constexpr bool T = true, F = false;

    // Corners run Linear top-left, JFET top-right, OpAmp bottom-left, Transformer bottom-right. At
    // 0.25, 0.75 the weights are 0.75*0.75 = 0.5625, 0.25*0.75 = 0.1875, 0.75*0.25 = 0.1875 and
    // 0.25*0.25 = 0.0625, which become 56, 19, 19 and 6. With Linear and JFET off at the top-left
    // node, Linear's weight all goes to OpAmp, its only neighbour still on.
    const Case cases[] = {
        { 0.5f, 0.5f, { F, F, F, F }, F, { 25, 25, 25, 25 } },
        { 0.0f, 1.0f, { F, F, F, F }, F, { 100, 0, 0, 0 } },
        { 0.0f, 1.0f, { T, F, F, F }, F, { 0, 50, 50, 0 } },
        { 0.0f, 1.0f, { T, T, F, F }, F, { 0, 0, 100, 0 } },
        { 0.0f, 1.0f, { T, T, T, F }, F, { 0, 0, 0, 100 } },
        { 0.0f, 1.0f, { T, T, T, T }, F, { 0, 0, 0, 0 } },
        { 0.5f, 0.5f, { F, F, F, F }, T, { 0, 0, 0, 0 } },
        { 0.25f, 0.75f, { F, F, F, F }, F, { 56, 19, 19, 6 } },
        // JFET's 0.1875 goes half to Linear, half to Transformer.
        { 0.25f, 0.75f, { F, T, F, F }, F, { 66, 0, 19, 16 } },
        // OpAmp and JFET off: Linear and Transformer take their weight.
        { 0.5f, 0.5f, { F, T, T, F }, F, { 50, 0, 0, 50 } },
        // Outside the pad counts as its nearest edge.
        { 1.5f, -0.2f, { F, F, F, F }, F, { 0, 0, 0, 100 } },
        { 1.0f, 0.0f, { F, F, F, T }, F, { 0, 50, 50, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        EXPECT_EQ (percents (cornerShares (c.x, c.y, c.off, c.bypassed)), c.percent);
    }

    // sharePercent clamps to 0..100 and rounds half up: 0.005 is 0.5 percent and becomes 1, while
    // 0.49 percent becomes 0.
    EXPECT_EQ (sharePercent (-0.1f), 0);
    EXPECT_EQ (sharePercent (1.2f), 100);
    EXPECT_EQ (sharePercent (0.005f), 1);
    EXPECT_EQ (sharePercent (0.0049f), 0);
}

TEST (SaturationPadRulesTest, CornerStatesCycleBothWays)
{
    MuteFlipState s;
    // Encodes a state as 0 normal, 1 flipped, 2 off; mute is tested first, so a muted corner
    // counts as off whatever its flip is.
    const auto code = [] (MuteFlipState m) { return m.mute ? 2 : (m.flip ? 1 : 0); };

    std::vector<int> forwards, backwards;

    for (int i = 0; i < 3; ++i)
        forwards.push_back (code (s = nextMuteFlipState (s, true)));

    s = {};

    for (int i = 0; i < 3; ++i)
        backwards.push_back (code (s = nextMuteFlipState (s, false)));

    // Forwards goes normal, flipped, off; backwards goes normal, off, flipped. Three steps in
    // either direction return to normal.
    EXPECT_EQ (forwards, (std::vector<int> { 1, 2, 0 }));
    EXPECT_EQ (backwards, (std::vector<int> { 2, 1, 0 }));

    // Off with the flip left on still counts as off.
    EXPECT_EQ (code (nextMuteFlipState ({ true, true }, true)), 0);
    EXPECT_EQ (code (nextMuteFlipState ({ true, true }, false)), 1);

    // The OpAmp mode wraps through 0, 1, 2 in both directions, and an out-of-range mode such as 7
    // steps forward to 0.
    EXPECT_EQ (nextOpampMode (0, true), 1);
    EXPECT_EQ (nextOpampMode (2, true), 0);
    EXPECT_EQ (nextOpampMode (0, false), 2);
    EXPECT_EQ (nextOpampMode (7, true), 0);
}

TEST_F (SaturationPadTest, DraggingTheNodeWritesBothCoordinatesInsideTheirGestures)
{
    if (! openWindow())
        GTEST_SKIP() << "needs an X display";

    const auto area = pad.padArea().toFloat();

    // A press away from the node moves it there at once and opens the drag.
    input.press (pad, { area.getX() + area.getWidth() * 0.75f, area.getY() + area.getHeight() * 0.75f });
    EXPECT_TRUE (pad.isDraggingNode());
    EXPECT_NEAR (value (vorla::ids::saturationX), 0.75f, 1.0e-3f);
    EXPECT_NEAR (value (vorla::ids::saturationY), 0.25f, 1.0e-3f);

    // Beyond the pad's edges the node stays on the nearest edge.
    input.drag (pad, { area.getRight() + 80.0f, area.getY() - 60.0f });
    EXPECT_FLOAT_EQ (value (vorla::ids::saturationX), 1.0f);
    EXPECT_FLOAT_EQ (value (vorla::ids::saturationY), 1.0f);

    input.drag (pad, { area.getX() - 5.0f, area.getBottom() + 5.0f });
    input.release (pad, { area.getX() - 5.0f, area.getBottom() + 5.0f });
    EXPECT_FALSE (pad.isDraggingNode());
    EXPECT_FLOAT_EQ (value (vorla::ids::saturationX), 0.0f);
    EXPECT_FLOAT_EQ (value (vorla::ids::saturationY), 0.0f);

    // Both gestures open on the press before any write. Each move writes X and then Y, and both
    // gestures close only on release.
    const Events expected { "begin saturationX", "begin saturationY", "saturationX=0.750", "saturationY=0.250",
                            "saturationX=1.000", "saturationY=1.000", "saturationX=0.000", "saturationY=0.000",
                            "end saturationX", "end saturationY" };
    EXPECT_EQ (host.take(), expected);

    // The node follows the parameters, whoever sets them.
    runMessageLoopFor (20);
    EXPECT_FLOAT_EQ (pad.cachedX(), 0.0f);
    EXPECT_FLOAT_EQ (pad.cachedY(), 0.0f);
}

TEST_F (SaturationPadTest, NamesCycleTheirCornersWithTheFlipInsideTheMuteGesture)
{
    if (! openWindow())
        GTEST_SKIP() << "needs an X display";

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys shift (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

    // JFET forwards from normal: flipped, off, normal.
    const auto jfetState = [this] { return value (vorla::ids::jfetMute) >= 0.5f ? 2 : (value (vorla::ids::jfetFlip) >= 0.5f ? 1 : 0); };
    std::vector<int> states;

    for (int i = 0; i < 3; ++i)
    {
        // click() moves the event clock 2000 ms forward after each click, so three quick clicks on
        // the same name are not read as double-clicks.
        input.click (pad, labelCentre (jfetCorner), left);
        states.push_back (jfetState());
    }

    EXPECT_EQ (states, (std::vector<int> { 1, 2, 0 }));

    const auto events = host.take();
    // Three clicks with four events each: begin, the flip write, the mute write, end. Only the
    // first two clicks are compared below.
    ASSERT_EQ (events.size(), 12u);
    // One gesture of "jfetMute" per click, the flip written inside it.
    EXPECT_EQ (Events (events.begin(), events.begin() + 4),
               (Events { "begin jfetMute", "jfetFlip=1.000", "jfetMute=0.000", "end jfetMute" }));
    EXPECT_EQ (Events (events.begin() + 4, events.begin() + 8),
               (Events { "begin jfetMute", "jfetFlip=0.000", "jfetMute=1.000", "end jfetMute" }));

    // Backwards (right-click, Shift-click) on TRANSFORMER: off, flipped, normal.
    const auto xfmrState = [this] { return value (vorla::ids::xfmrMute) >= 0.5f ? 2 : (value (vorla::ids::xfmrFlip) >= 0.5f ? 1 : 0); };
    states.clear();

    // A right-click and a Shift-left-click both step backwards, so the mixed sequence still gives
    // off, flipped, normal.
    for (const auto& mods : { right, shift, right })
    {
        input.click (pad, labelCentre (transformerCorner), mods);
        states.push_back (xfmrState());
    }

    EXPECT_EQ (states, (std::vector<int> { 2, 1, 0 }));
    host.take();

    // OPAMP forwards: Retro, Bypass, On; each one gesture on "opampMode".
    std::vector<int> modes;

    for (int i = 0; i < 3; ++i)
    {
        input.click (pad, labelCentre (opampCorner), left);
        modes.push_back (juce::roundToInt (value (vorla::ids::opampMode)));
        // Lets the panel pick up the new opampMode before its state is read. Mode 2 shows as an
        // off corner and mode 1 as a flipped one.
        runMessageLoopFor (5);
        EXPECT_EQ (pad.isCornerOff (opampCorner), modes.back() == 2);
        EXPECT_EQ (pad.isCornerFlipped (opampCorner), modes.back() == 1);
    }

    EXPECT_EQ (modes, (std::vector<int> { 1, 2, 0 }));
    // takeFor keeps only opampMode's events, so this checks one closed gesture per click, whatever
    // else was written.
    EXPECT_EQ (host.takeFor ({ vorla::ids::opampMode }),
               (Events { "begin opampMode", "opampMode=1.000", "end opampMode", "begin opampMode", "opampMode=2.000",
                         "end opampMode", "begin opampMode", "opampMode=0.000", "end opampMode" }));

    // Linear toggles either way; a click on a name never moves the node.
    input.click (pad, labelCentre (linearCorner), right);
    // Linear has no flip, so a right-click from on turns it off and a left-click turns it back on.
    EXPECT_EQ (value (vorla::ids::linearMute), 1.0f);
    input.click (pad, labelCentre (linearCorner), left);
    EXPECT_EQ (value (vorla::ids::linearMute), 0.0f);
    // No writes to the node coordinates show that clicks on a name never start a node drag.
    EXPECT_EQ (host.takeFor ({ vorla::ids::saturationX, vorla::ids::saturationY }), Events {});
    EXPECT_FALSE (pad.isDraggingNode());
}

TEST_F (SaturationPadTest, DoubleClickResetsTheNodeAndCornersButNotTheBypass)
{
    if (! openWindow())
        GTEST_SKIP() << "needs an X display";

    setPlainValue (param (vorla::ids::saturationX), 0.6f);
    setPlainValue (param (vorla::ids::saturationY), 0.3f);
    setPlainValue (param (vorla::ids::saturationBypass), 1.0f);

    for (const char* id : { vorla::ids::linearMute, vorla::ids::jfetMute, vorla::ids::jfetFlip, vorla::ids::xfmrMute, vorla::ids::xfmrFlip })
        setPlainValue (param (id), 1.0f);

    setPlainValue (param (vorla::ids::opampMode), 1.0f);
    // Discards the setup writes so only the double-click's events are checked below.
    host.take();

    input.doubleClick (pad, pad.padArea().getCentre().toFloat());

    EXPECT_FLOAT_EQ (value (vorla::ids::saturationX), 0.0f);
    // The reset node is x 0, y 1: the top-left corner, where Linear takes the whole blend.
    EXPECT_FLOAT_EQ (value (vorla::ids::saturationY), 1.0f);

    for (const char* id : { vorla::ids::linearMute, vorla::ids::jfetMute, vorla::ids::jfetFlip, vorla::ids::xfmrMute, vorla::ids::xfmrFlip })
        EXPECT_EQ (value (id), 0.0f) << id;

    EXPECT_EQ (value (vorla::ids::opampMode), 0.0f);
    EXPECT_EQ (value (vorla::ids::saturationBypass), 1.0f);

    // Every gesture is closed again, and every write lies inside one.
    std::map<juce::String, int> open;

    // Counts open gestures per id while walking the events. A write passes if its own gesture is
    // open, or if it is a Flip write inside the matching Mute gesture, or if it is opampBypass,
    // which is accepted outside any gesture.
    for (const auto& e : host.take())
    {
        if (e.startsWith ("begin "))
            ++open[e.substring (6)];
        else if (e.startsWith ("end "))
            --open[e.substring (4)];
        else
        {
            const auto id = e.upToFirstOccurrenceOf ("=", false, false);
            const bool insideOwn = open[id] > 0;
            const bool flipInsideMute = id.endsWith ("Flip") && open[id.replace ("Flip", "Mute")] > 0;
            EXPECT_TRUE (insideOwn || flipInsideMute || id == vorla::ids::opampBypass) << e;
        }
    }

    // A count of zero means every begin was matched by an end; a negative count would mean an end
    // without a begin.
    for (const auto& [id, count] : open)
        EXPECT_EQ (count, 0) << id;

    EXPECT_FALSE (pad.isDraggingNode());
}

TEST_F (SaturationPadTest, ShownSharesFollowTheParameters)
{
    // Default parameters put the node in the top-left corner, so Linear shows 100.
    EXPECT_EQ (percents (pad.cornerShares()), (std::array<int, 4> { 100, 0, 0, 0 }));

    setPlainValue (param (vorla::ids::saturationX), 0.5f);
    setPlainValue (param (vorla::ids::saturationY), 0.5f);
    EXPECT_EQ (percents (pad.cornerShares()), (std::array<int, 4> { 25, 25, 25, 25 }));

    setPlainValue (param (vorla::ids::opampMode), 2.0f);
    setPlainValue (param (vorla::ids::jfetMute), 1.0f);
    // OpAmp mode 2 counts as off. At the centre, JFET's and OpAmp's 25 each split between Linear
    // and Transformer: 25 + 12.5 + 12.5 = 50.
    EXPECT_EQ (percents (pad.cornerShares()), (std::array<int, 4> { 50, 0, 0, 50 }));

    setPlainValue (param (vorla::ids::saturationBypass), 1.0f);
    EXPECT_EQ (percents (pad.cornerShares()), (std::array<int, 4> { 0, 0, 0, 0 }));

    // A pad made now starts from the same parameters.
    SaturationPadPanel second (processor.parameterState);
    EXPECT_TRUE (second.isBypassed());
    EXPECT_TRUE (second.isCornerOff (jfetCorner));
    EXPECT_TRUE (second.isCornerOff (opampCorner));
    EXPECT_FLOAT_EQ (second.cachedX(), 0.5f);
}

TEST_F (SaturationPadTest, ChangesFromAnotherThreadRepaintLaterAndNeverAfterThePadIsGone)
{
    auto other = std::make_unique<SaturationPadPanel> (processor.parameterState);

    // The writes come from a thread that is not the message thread, as a host's automation can.
    std::thread hostThread ([this] { setPlainValue (param (vorla::ids::xfmrMute), 1.0f); setPlainValue (param (vorla::ids::saturationX), 0.25f); });
    hostThread.join();

    // Read right after join with no message loop run, so the cached state must already reflect the
    // writes.
    EXPECT_TRUE (other->isCornerOff (transformerCorner));
    EXPECT_FLOAT_EQ (other->cachedX(), 0.25f);

    // The posted repaints find the pad gone and do nothing.
    other.reset();
    // Delivers anything posted by the thread's writes after the panel is destroyed; there are no
    // assertions, so the test passes if nothing crashes.
    runMessageLoopFor (20);
}

TEST_F (SaturationPadTest, WithoutRoomForAPadNothingHappens)
{
    // A height of 52 leaves no room for a pad, as in the 400x52 geometry case.
    pad.setBounds (0, 0, 400, 52);
    EXPECT_TRUE (pad.padArea().isEmpty());

    // Every handler is called directly, with no window. None of them may write a parameter, open a
    // gesture or set a tooltip.
    const auto centre = makeMouseEvent (pad);
    pad.mouseDown (centre);
    pad.mouseDrag (centre);
    pad.mouseUp (centre);
    pad.mouseDoubleClick (centre);
    pad.mouseMove (centre);
    EXPECT_EQ (pad.getTooltip(), juce::String());
    EXPECT_EQ (host.take(), Events {});

    // Nothing is drawn: the component stays transparent.
    const auto image = renderComponent (pad);
    // A pixel in the middle of the component keeps zero alpha, showing nothing was painted there.
    EXPECT_EQ (image.getPixelAt (200, 26).getAlpha(), 0);
}

TEST_F (SaturationPadTest, TooltipsByWhereTheMouseIs)
{
    const auto area = pad.padArea();
    const auto tooltipAt = [this] (juce::Point<float> p)
    {
        pad.mouseMove (makeMouseEvent (pad).withNewPosition (p));
        return pad.getTooltip();
    };

    EXPECT_TRUE (tooltipAt (labelCentre (linearCorner)).startsWith ("Clean signal"));
    EXPECT_TRUE (tooltipAt (labelCentre (jfetCorner)).startsWith ("JFET style"));
    EXPECT_EQ (tooltipAt (labelCentre (opampCorner)),
               "OpAmp style saturation. Click for the next state (On -> \"Retro\" -> off), right-click for previous.");
    EXPECT_TRUE (tooltipAt (labelCentre (transformerCorner)).startsWith ("Authentic Transformer"));
    // The default node sits at the top-left corner, so a point 3 pixels inside it is within the
    // node's 12-pixel reach.
    EXPECT_TRUE (tooltipAt (area.getTopLeft().toFloat() + juce::Point<float> (3.0f, 3.0f)).startsWith ("Saturation node."));
    EXPECT_TRUE (tooltipAt (area.getCentre().toFloat()).startsWith ("Drag the node"));
    // x 2 lies left of the name boxes, which start at 17, and outside the pad, so there is no
    // tooltip.
    EXPECT_EQ (tooltipAt ({ 2.0f, 200.0f }), juce::String());
}

// A corner that is switched off shows its name slanted (and dimmed) with the
// fonts that are installed; switched on, upright.
TEST_F (SaturationPadTest, AnOffCornersNameIsDrawnSlanted)
{
    // Rendering at three times the size gives textSlant more pixels to measure the name's lean.
    constexpr float scale = 3.0f;
    const auto nameArea = (labelBox (pad.padArea(), jfetCorner).toFloat() * scale).getSmallestIntegerContainer();
    const auto slantOfName = [&]
    {
        pad.repaint();
        return textSlant (renderComponent (pad, scale, vorla::colours::panel), nameArea);
    };

    setPlainValue (param (vorla::ids::jfetMute), 0.0f);
    const auto on = slantOfName();
    setPlainValue (param (vorla::ids::jfetMute), 1.0f);
    // Lets the change reach the panel before rendering again; slantOfName also calls repaint
    // before each render.
    runMessageLoopFor (20);
    const auto off = slantOfName();

    // The off name must lean at least 0.12 more than the upright one, in textSlant's units.
    EXPECT_GT (off - on, 0.12) << "upright " << on << ", off " << off;
}
