/*
 * Tests the pure knob geometry and level-change overlay plans with worked numbers first, then
 * VorlaLookAndFeel by rendering real components into images and comparing pixels, either against
 * LookAndFeel_V4 or between two renders. renderWith and EqStripTabs attach the look and feel and
 * detach it again before the component or the look and feel goes away. The tests cover the
 * threshold knob overlay, the update pill, label and text editor drawing, the value readout's
 * wheel and double-click handling in a direct call and in a real desktop window, tab bypass
 * drawing, and the palette.
 */
#include "editor/KnobPainting.h"
#include "editor/MainKnob.h"
#include "editor/VorlaLookAndFeel.h"

#include "engine/VorlaZoralClipperProcessor.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/EditorRenderer.h"
#include "tests/support/TextSlant.h"

#include <gtest/gtest.h>

using namespace vorla::test;

namespace
{
// The overlay of a knob drawn in a 157 x 185 area (the threshold knob's size).
vorla::LevelChangeOverlayPlan overlayFor (float boost, float cut, float change)
{
    // The plan depends only on the arc radius and the centre that computeKnobGeometry derives from
    // the area, so every overlay test shares one 157 x 185 knob.
    const auto k = vorla::computeKnobGeometry (0, 0, 157, 185);
    return vorla::planLevelChangeOverlay (k.arcRadius, k.centreX, k.centreY, boost, cut, change);
}

// Areas of different size count as different at once, so the pixel loop only runs over matching
// bounds.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// The look and feel is attached for a single render and detached afterwards, so the same component
// can be drawn by two look-and-feels in turn and keeps no pointer to either.
juce::Image renderWith (juce::LookAndFeel& lf, juce::Component& c)
{
    c.setLookAndFeel (&lf);
    auto image = renderComponent (c);
    c.setLookAndFeel (nullptr);
    return image;
}
// The four tabs of the EQ strip at the editor's size, drawn by `lf`.
struct EqStripTabs : public juce::TabbedComponent
{
    // The tab strip is built so the tests can ask for tab buttons by index, 0 to 3.
    explicit EqStripTabs (juce::LookAndFeel& lf) : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
    {
        setLookAndFeel (&lf);

        for (const char* name : { "Input", "Delta", "Output", "Saturation" })
            addTab (name, juce::Colour (0xff2c2c2e).withAlpha (0.4f), new juce::Component(), true);

        setBounds (0, 0, 528, 407);
    }

    // Detaches the look and feel while it is still alive, before the base class destructor runs.
    ~EqStripTabs() override { setLookAndFeel (nullptr); }
};
} // namespace

TEST (KnobOverlayTest, GeometryOfTheThresholdKnob)
{
    const auto k = vorla::computeKnobGeometry (0, 0, 157, 185);
    EXPECT_FLOAT_EQ (k.centreX, 78.5f);
    EXPECT_FLOAT_EQ (k.centreY, 92.5f);
    EXPECT_FLOAT_EQ (k.diameter, 149.0f);
    EXPECT_FLOAT_EQ (k.arcRadius, 74.5f - 4.25f);

    const auto plan = overlayFor (0, 0, 0);
    EXPECT_EQ (plan.innerRadius, 65); // floor (70.25 - 5)
    EXPECT_EQ (plan.numSegments, 0);
    EXPECT_FALSE (plan.hasChangeLine);
}

// Each 12 dB of boost fills one layer above the centre to the full inner radius h = 65, and cut
// does the same below. A part layer scales linearly, so 6 dB gives 32.5 and rounds half to even to
// 32. At most two layers are kept, so 30 dB gives two full layers.
TEST (KnobOverlayTest, BoostAndCutFillHalvesInTwoLayers)
{
    struct Case
    {
        float boost, cut;
        std::vector<std::pair<bool, int>> segments; // up, depth
    };

    const int h = 65;
    // 0.04 dB lies in the dead zone and gives no segment. 3 dB gives 65 * 3 / 12 = 16.25, which
    // becomes 16, and boost and cut produce one segment each, boost first.
    const Case cases[] = {
        { 0.04f, -0.04f, {} },
        { 12.0f, 0.0f, { { true, h } } },
        { 6.0f, 0.0f, { { true, 32 } } },     // 32.5, halves to even
        { 18.0f, 0.0f, { { true, h }, { true, 32 } } },
        { 30.0f, 0.0f, { { true, h }, { true, h } } },
        { 0.0f, -12.0f, { { false, h } } },
        { 0.0f, -40.0f, { { false, h }, { false, h } } },
        { 3.0f, -3.0f, { { true, 16 }, { false, 16 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.boost) + " / " + juce::String (c.cut));
        const auto plan = overlayFor (c.boost, c.cut, 0.0f);
        // ASSERT rather than EXPECT, so the loop below never indexes past the segments that were
        // planned.
        ASSERT_EQ (plan.numSegments, (int) c.segments.size());

        for (size_t i = 0; i < c.segments.size(); ++i)
        {
            EXPECT_EQ (plan.segments[i].up, c.segments[i].first);
            EXPECT_EQ (plan.segments[i].depth, c.segments[i].second);
        }
    }

    // The first boost layer is green at 0.55 alpha, and the second cut layer is red at 0.8.
    const auto twelve = overlayFor (12.0f, 0.0f, 0.0f);
    EXPECT_EQ (twelve.segments[0].colour, juce::Colour (0xff3f9e5f).withAlpha (0.55f));
    const auto deepCut = overlayFor (0.0f, -24.0f, 0.0f);
    EXPECT_EQ (deepCut.segments[1].colour, juce::Colour (0xffff5f52).withAlpha (0.8f));
}

// The change line climbs from the centre to the top of the inner circle at 12 dB, then wraps to
// the bottom and climbs back to the centre at 24 dB, where it stays. For example, 12.5 dB gives
// 0.5 / 12 * 65 = 2.7, which rounds to c + h - 3. Negative changes mirror this below the centre.
TEST (KnobOverlayTest, ChangeLineClimbsWrapsAndReturns)
{
    const auto base = overlayFor (0, 0, 0);
    ASSERT_EQ (base.centreY, 92); // 92.5, halves to even
    const int c = base.centreY, h = base.innerRadius;

    const auto nearWhite = juce::Colour (0xfff5f5f7).withAlpha (0.95f);
    const auto brightGreen = juce::Colours::white.interpolatedWith (juce::Colour (0xffa5e8ba), 0.72f)
                                 .withMultipliedBrightness (0.86f).withMultipliedSaturation (1.3f);

    struct Case
    {
        float change;
        bool present;
        int y;
    };

    const Case cases[] = {
        { 0.04f, false, 0 },     { -0.04f, false, 0 },
        { 6.0f, true, c - 32 },  { 12.0f, true, c - h },    { -12.0f, true, c + h },
        { 12.5f, true, c + h - 3 }, { 18.0f, true, c + h - 32 },
        { 24.0f, true, c },      { 40.0f, true, c },        { -24.0f, true, c },
        { -18.0f, true, c - h + 32 },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.change);
        const auto plan = overlayFor (0, 0, k.change);
        EXPECT_EQ (plan.hasChangeLine, k.present);

        if (k.present)
        {
            EXPECT_EQ (plan.changeLineY, k.y);
        }
    }

    // Exactly 12 dB keeps the near-white line, and anything above 12 dB switches it to the bright
    // green.
    EXPECT_EQ (overlayFor (0, 0, 12.0f).changeLineColour, nearWhite);
    EXPECT_EQ (overlayFor (0, 0, 12.01f).changeLineColour, brightGreen);
}

// A negative arc radius gives a negative inner radius (-0.25 - 5), so even ±24 dB plans no
// segments.
TEST (KnobOverlayTest, TinyKnobGetsTheSmallestBodyAndNoArcsOrSegments)
{
    const auto k = vorla::computeKnobGeometry (0, 0, 16, 40);
    EXPECT_FLOAT_EQ (k.diameter, 8.0f);
    EXPECT_FLOAT_EQ (k.arcRadius, -0.25f);

    const auto plan = vorla::planLevelChangeOverlay (k.arcRadius, k.centreX, k.centreY, 24.0f, -24.0f, 5.0f);
    EXPECT_LT (plan.innerRadius, 0);
    EXPECT_EQ (plan.numSegments, 0);

    // Painting it draws only the body, and does not fail.
    juce::Image image (juce::Image::ARGB, 16, 40, true);
    juce::Graphics g (image);
    vorla::paintMainKnob (g, 0, 0, 16, 40, 0.5f, true, &plan);
    // The body is centred at y = 20 with diameter 8, so (8, 18) lies inside it and (8, 2) lies in
    // the untouched transparent area above it.
    EXPECT_EQ (image.getPixelAt (8, 18), juce::Colour (0xff323234));
    EXPECT_EQ (image.getPixelAt (8, 2).getAlpha(), 0);
}

// The look and feel recognises the threshold knob by comparing pointers, so a slider with the same
// type and bounds draws no overlay.
TEST (LookAndFeelTest, OnlyTheThresholdKnobDrawsTheOverlay)
{
    VorlaLookAndFeel lf;
    juce::Slider threshold (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    juce::Slider other (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    threshold.setBounds (0, 0, 157, 157);
    other.setBounds (0, 0, 157, 157);

    lf.thresholdKnob = &threshold;
    lf.overlayBoostDb = 12.0f;

    // 12 dB of boost fills the whole upper half of the inner circle, so a point above the centre
    // of the 157 x 157 knob is green.
    const auto drawn = renderWith (lf, threshold);
    const auto plain = renderWith (lf, other);

    // Above the centre, inside the inner circle: green on the threshold knob only.
    const auto overlayPixel = drawn.getPixelAt (78, 50);
    EXPECT_GT (overlayPixel.getGreen(), overlayPixel.getRed() + 20);
    EXPECT_EQ (plain.getPixelAt (78, 50), juce::Colour (0xff323234));

    // Below the centre no cut is shown.
    EXPECT_EQ (drawn.getPixelAt (78, 110), juce::Colour (0xff323234));
}

// The update pill is matched by its full component ID; an ID that lacks the final character falls
// back to V4 behaviour.
TEST (LookAndFeelTest, UpdatePillIsRecognisedByItsExactId)
{
    VorlaLookAndFeel lf;
    juce::LookAndFeel_V4 v4;
    juce::TextButton pill ("Update available"), other ("Update available");
    pill.setComponentID ("vorla_update_pill");
    other.setComponentID ("vorla_update_pil");
    pill.setBounds (0, 0, 120, 22);
    other.setBounds (0, 0, 120, 22);

    // The pill gets a 12 px bold font whatever button height is passed in.
    const auto pillFont = lf.getTextButtonFont (pill, 22);
    EXPECT_FLOAT_EQ (pillFont.getHeight(), 12.0f);
    EXPECT_TRUE (pillFont.isBold());

    const auto otherFont = lf.getTextButtonFont (other, 22);
    EXPECT_FLOAT_EQ (otherFont.getHeight(), v4.getTextButtonFont (other, 22).getHeight());
    EXPECT_FALSE (otherFont.isBold());

    // Any other button draws exactly as the framework's V4 button.
    EXPECT_TRUE (sameImages (renderWith (lf, other), renderWith (v4, other)));

    // The pill: round ends and a faint orange fill.
    const auto pillImage = renderWith (lf, pill);
    // The corner pixel stays transparent because the ends are rounded, and red above blue near the
    // top edge shows the orange tint.
    EXPECT_EQ (pillImage.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_GT (pillImage.getPixelAt (60, 4).getRed(), pillImage.getPixelAt (60, 4).getBlue());
}

// A transparent background leaves drawing to the V4 code, so the images must match pixel for
// pixel.
TEST (LookAndFeelTest, TransparentLabelDrawsAsTheFrameworkLabel)
{
    VorlaLookAndFeel lf;
    juce::LookAndFeel_V4 v4;
    juce::Label label ({}, "THRESHOLD");
    label.setBounds (0, 0, 120, 18);
    label.setColour (juce::Label::textColourId, juce::Colour (0xff98989d));

    EXPECT_TRUE (sameImages (renderWith (lf, label), renderWith (v4, label)));

    // With a background the corners are rounded off.
    label.setColour (juce::Label::backgroundColourId, juce::Colours::red);
    const auto rounded = renderWith (lf, label);
    // The rounded corner leaves (0, 0) partly transparent, while the middle of the top row is
    // filled with solid red.
    EXPECT_LT (rounded.getPixelAt (0, 0).getAlpha(), 255);
    EXPECT_EQ (rounded.getPixelAt (60, 1).getRed(), 255);
}

TEST (LookAndFeelTest, DisabledTextEditorHasNoOutline)
{
    VorlaLookAndFeel lf;
    juce::TextEditor editor;
    editor.setLookAndFeel (&lf);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);

    const auto outlineAlphaAt = [&] (bool enabled)
    {
        editor.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 60, 20, true);
        juce::Graphics g (image);
        // The outline is drawn straight into an image, and (30, 0) on the top row is where a drawn
        // outline would show.
        lf.drawTextEditorOutline (g, 60, 20, editor);
        return image.getPixelAt (30, 0).getAlpha();
    };

    EXPECT_EQ (outlineAlphaAt (false), 0);
    EXPECT_GT (outlineAlphaAt (true), 0);
    editor.setLookAndFeel (nullptr);
}

TEST (LookAndFeelTest, ValueReadoutIgnoresTheWheelAndResetsOnDoubleClick)
{
    VorlaZoralClipperProcessor processor;
    VorlaLookAndFeel lf;
    // Only the Label child that the slider creates is looked for, and if several exist the last
    // one found is used.
    VorlaMainKnobSlider knob (processor, vorla::ids::inputGainDb, true);
    knob.setLookAndFeel (&lf);
    configureMainKnob (knob);
    knob.setBounds (0, 0, 103, 125);
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (processor.parameterState, vorla::ids::inputGainDb, knob);
    knob.setDoubleClickReturnValue (true, 0.0);

    juce::Label* readout = nullptr;

    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            readout = label;

    ASSERT_NE (readout, nullptr);

    // The readout as the look and feel makes it (the slider then gives it its own tooltip).
    std::unique_ptr<juce::Label> fresh (lf.createSliderTextBox (knob));
    // A freshly created text box is checked, because the slider replaces the readout's tooltip
    // with its own.
    EXPECT_EQ (fresh->getTooltip(), juce::String ("Readout. Click to type an exact value; double-click resets."));
    EXPECT_EQ (fresh->getJustificationType(), juce::Justification::centred);

    auto& gain = *processor.parameterState.getParameter (vorla::ids::inputGainDb);
    setPlainValue (gain, -6.0f);

    // A wheel move over the readout must leave the parameter at -6 dB.
    readout->mouseWheelMove (makeMouseEvent (*readout), makeWheel (0.5f));
    EXPECT_FLOAT_EQ (plainValue (gain), -6.0f);

    readout->showEditor();
    // The cast reaches mouseDoubleClick through the public MouseListener interface. The
    // double-click has to reset the gain to the return value of 0 and also close the editor that
    // showEditor opened.
    static_cast<juce::MouseListener*> (readout)->mouseDoubleClick (makeMouseEvent (*readout, {}, 2));
    EXPECT_FLOAT_EQ (plainValue (gain), 0.0f);
    EXPECT_FALSE (readout->isBeingEdited());

    knob.setLookAndFeel (nullptr);
}

// In a window the first click of a double-click opens the readout's text
// editor, so the second click lands in that editor.
TEST (LookAndFeelTest, DoubleClickOnTheReadoutInAWindowResetsTheKnob)
{
    // A real peer is needed so the clicks pass through JUCE's own double-click detection instead
    // of direct handler calls.
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display";

    VorlaZoralClipperProcessor processor;
    VorlaLookAndFeel lf;
    VorlaMainKnobSlider knob (processor, vorla::ids::inputGainDb, true);
    knob.setLookAndFeel (&lf);
    configureMainKnob (knob);
    knob.setBounds (100, 100, 103, 125);
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (processor.parameterState, vorla::ids::inputGainDb, knob);
    knob.setDoubleClickReturnValue (true, 0.0);
    knob.addToDesktop (0);
    knob.setVisible (true);
    // Lets the message loop run so the window and its peer exist before events are sent.
    runMessageLoopFor (100);

    auto* peer = knob.getPeer();
    ASSERT_NE (peer, nullptr);

    juce::Label* readout = nullptr;

    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            readout = label;

    ASSERT_NE (readout, nullptr);

    // Clicks at given times, as the windowing system stamps them: what counts
    // as a double-click does not depend on how busy the machine is.
    const auto at = readout->getBounds().getCentre().toFloat();
    auto now = juce::Time::currentTimeMillis();
    // Each click is a press followed 5 ms later by a release, both time-stamped from now, so
    // whether two clicks count as a double-click depends only on these stamps.
    const auto click = [&] (juce::int64 afterMs)
    {
        now += afterMs;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(), 1.0f, 0.0f, now + 5);
    };

    auto& gain = *processor.parameterState.getParameter (vorla::ids::inputGainDb);

    // Two clicks within the double-click time: reset, and no editor left open.
    // (Other tests' windows on the same display may take the keyboard focus,
    // which closes an open readout editor, so only the outcome is checked.)
    const auto doubleClickTime = juce::MouseEvent::getDoubleClickTimeout();
    setPlainValue (gain, -6.0f);
    // The 1000 ms gap keeps this press from pairing with any earlier click.
    click (1000);
    runMessageLoopFor (20);
    // 60 ms after the first click is well inside the double-click timeout.
    click (60);
    runMessageLoopFor (50);
    EXPECT_FLOAT_EQ (plainValue (gain), 0.0f);
    EXPECT_FALSE (readout->isBeingEdited());

    // A click into the open editor after the double-click time is for typing.
    setPlainValue (gain, -6.0f);
    click (1000);
    runMessageLoopFor (20);
    // This gap is longer than the timeout, so the second click is a single click inside the editor
    // and the gain stays at -6 dB.
    click (doubleClickTime + 100);
    runMessageLoopFor (50);
    EXPECT_FLOAT_EQ (plainValue (gain), -6.0f);

    // Passing true discards any typed text, so closing the editor does not change the gain. The
    // window is removed before the look and feel is detached.
    readout->hideEditor (true);
    knob.removeFromDesktop();
    knob.setLookAndFeel (nullptr);
}

TEST (LookAndFeelTest, TabsAskTheBypassQueryByTheirIndex)
{
    VorlaLookAndFeel lf;
    EqStripTabs tabs (lf);
    // With no overlap the tab buttons sit side by side, so a pixel inside one tab belongs to that
    // tab only.
    EXPECT_EQ (lf.getTabButtonOverlap (30), 0);

    // Without a query every tab draws normally.
    const auto normal = renderComponent (tabs);

    std::vector<int> asked;
    lf.tabBypassQuery = [&asked] (int index)
    {
        asked.push_back (index);
        return index == 2;
    };

    const auto withBypass = renderComponent (tabs);
    // A repaint may ask about a tab more than once, so the indexes are sorted and duplicates
    // removed before the comparison.
    std::sort (asked.begin(), asked.end());
    asked.erase (std::unique (asked.begin(), asked.end()), asked.end());
    EXPECT_EQ (asked, (std::vector<int> { 0, 1, 2, 3 }));

    // Only the bypassed tab looks different.
    const auto* bar = &tabs.getTabbedButtonBar();
    const auto centreOf = [bar] (int i) { return bar->getTabButton (i)->getBounds().getCentre(); };
    const auto c1 = centreOf (1), c2 = centreOf (2);
    // Points 30 px left of and 6 px above each tab's centre fall inside the tab; tab 1 must look
    // unchanged and bypassed tab 2 must look different.
    EXPECT_EQ (normal.getPixelAt (c1.x - 30, c1.y - 6), withBypass.getPixelAt (c1.x - 30, c1.y - 6));
    EXPECT_NE (normal.getPixelAt (c2.x - 30, c2.y - 6), withBypass.getPixelAt (c2.x - 30, c2.y - 6));

    // A tab button that is not in its bar asks for index -1.
    asked.clear();
    // The orphan is built with the bar but never added to it, so its index lookup finds nothing
    // and yields -1.
    juce::TabBarButton orphan ("Orphan", tabs.getTabbedButtonBar());
    orphan.setBounds (0, 0, 100, 30);
    juce::Image image (juce::Image::ARGB, 100, 30, true);
    juce::Graphics g (image);
    lf.drawTabButton (orphan, g, false, false);
    EXPECT_EQ (asked, (std::vector<int> { -1 }));

}

// A bypassed strip's tab writes its name slanted with the fonts that are
// installed, whether the tab is drawn whole or only its text is.
TEST (LookAndFeelTest, BypassedTabNamesAreDrawnSlanted)
{
    VorlaLookAndFeel lf;
    EqStripTabs tabs (lf);

    // The middle of the "Output" tab, away from its edges.
    constexpr float scale = 3.0f;
    auto* button = tabs.getTabbedButtonBar().getTabButton (2);
    // Trims 10% of the width and 20% of the height from each side of tab 2, then scales the result
    // to image pixels, so only the name is measured and not the tab's edges.
    const auto name = (button->getBounds().toFloat().reduced ((float) button->getWidth() * 0.1f, (float) button->getHeight() * 0.2f) * scale)
                          .getSmallestIntegerContainer();
    const auto slantOfName = [&] { return textSlant (renderComponent (tabs, scale, juce::Colour (0xff1c1c1e)), name); };

    const auto upright = slantOfName();
    lf.tabBypassQuery = [] (int index) { return index == 2; };
    const auto bypassed = slantOfName();
    EXPECT_GT (bypassed - upright, 0.12) << "upright " << upright << ", bypassed " << bypassed;

    // The text alone, as the framework's own tab drawing asks for it.
    const auto textOnly = [&] (bool shownBypassed)
    {
        // The query ignores the index and returns the flag, so the bypassed and the normal text
        // are drawn by the same call.
        lf.tabBypassQuery = [shownBypassed] (int) { return shownBypassed; };
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) button->getWidth() * scale),
                           juce::roundToInt ((float) button->getHeight() * scale), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1c1c1e));
        // The same scale transform as the whole-tab render keeps the two slant measurements
        // comparable.
        g.addTransform (juce::AffineTransform::scale (scale));
        lf.drawTabButtonText (*button, g, false, false);
        return textSlant (image, image.getBounds());
    };

    EXPECT_GT (textOnly (true) - textOnly (false), 0.12);

}

TEST (LookAndFeelTest, PopupAndRotaryColours)
{
    VorlaLookAndFeel lf;
    EXPECT_EQ (lf.findColour (juce::Slider::thumbColourId), juce::Colour (0xff9b6ec6));
    EXPECT_EQ (lf.findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xff3b6fa0));
    EXPECT_EQ (lf.findColour (juce::Slider::rotarySliderOutlineColourId), juce::Colour (0xff38383a));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff323234));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::textColourId), juce::Colour (0xfff5f5f7));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::headerTextColourId), juce::Colour (0xff98989d));
    // The highlighted menu background is the slider thumb's purple at 0.32 alpha.
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff9b6ec6).withAlpha (0.32f));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xfff5f5f7));
}
