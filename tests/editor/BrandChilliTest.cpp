/*
 * Tests the brand chilli component and the editor's brand menu. The chilli parses an SVG logo into
 * logoDrawable. It draws that logo at its natural size, centred, in a larger component, and scales
 * it down to fit a smaller one. If parsing fails, it clears the drawable and draws a fallback
 * chilli. The tests render it and measure the pixels the drawing covers. They check that only a
 * left single click fires onClick. Through the editor, createChilliMenu builds the menu and the
 * static onChilliMenuResult acts on a choice: it toggles a parameter in one gesture and resizes
 * the window, and it does nothing once the editor is gone.
 */
#include "editor/VorlaBrandChilli.h"
#include "editor/VorlaZoralClipperEditor.h"

#include "engine/VorlaZoralClipperProcessor.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/EditorRenderer.h"

#include <gtest/gtest.h>

using namespace vorla::test;

namespace
{
// The box around the pixels that a render covers (alpha above a trace).
juce::Rectangle<int> coveredArea (const juce::Image& image)
{
    // The box starts inverted, and right = -1 marks that no pixel has been found yet.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 8)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }

    // Right and bottom are made exclusive with + 1. An image with no covered pixel gives an empty
    // rectangle.
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}
} // namespace

TEST (BrandChilli, TheLogoKeepsItsSizeInALargerComponentAndShrinksToFitASmallerOne)
{
    VorlaBrandChilli chilli;
    // The built-in logo must parse; all the size checks below use its drawable.
    ASSERT_TRUE (chilli.setLogoFromSvg (VorlaBrandChilli::logoSvg));

    // The artwork lies inside its 112 x 148 view box.
    const auto artwork = chilli.logoDrawable->getDrawableBounds();
    EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 112.0f, 148.0f).contains (artwork)) << artwork.toString();
    EXPECT_GT (artwork.getHeight(), 120.0f);

    // Larger: natural size, centred.
    chilli.setSize (300, 300);
    const auto large = coveredArea (renderComponent (chilli));
    // 3 px of slack allows for antialiased edges around the logo's outline.
    EXPECT_NEAR (large.getWidth(), artwork.getWidth(), 3.0);
    EXPECT_NEAR (large.getHeight(), artwork.getHeight(), 3.0);
    // In a 300 × 300 component, a centred logo has its centre at (150, 150).
    EXPECT_NEAR (large.getCentreX(), 150, 2);
    EXPECT_NEAR (large.getCentreY(), 150, 2);

    // Smaller: scaled down to fit, proportions kept, centred.
    chilli.setSize (60, 44);
    const auto small = coveredArea (renderComponent (chilli));
    EXPECT_NEAR (small.getHeight(), 44, 2);
    EXPECT_NEAR (small.getWidth(), 44.0 * artwork.getWidth() / artwork.getHeight(), 3.0);
    EXPECT_NEAR (small.getCentreX(), 30, 2);

    // This writes a 4× render on a dark background to a PNG for inspection; it checks nothing.
    renderToPng (chilli, "brand-chilli-60x44-x4", 4.0f, juce::Colour (0xff2c2c2e));
}

TEST (BrandChilli, AnSvgThatDoesNotParseLeavesTheDrawnChilli)
{
    VorlaBrandChilli chilli;

    for (const char* text : { "", "not xml at all", "<html><body/></html>", "<svg viewBox=\"0 0 1 1\"" })
    {
        SCOPED_TRACE (text);
        // A valid logo is loaded first each time, so a failed parse must clear an existing
        // drawable and not just fail to set one.
        chilli.setLogoFromSvg (VorlaBrandChilli::logoSvg);
        chilli.setLogoFromSvg (text);

        if (juce::String (text).startsWith ("<svg"))
            continue; // the framework reads an unclosed element leniently and makes a (blank) drawing

        EXPECT_EQ (chilli.logoDrawable, nullptr);
        chilli.setSize (44, 44);
        const auto image = renderComponent (chilli);
        // In a 44 × 44 fallback drawing, (22, 26) lies in the red body and (22, 8) in the green
        // stem.
        const auto body = image.getPixelAt (22, 26);
        EXPECT_GT (body.getRed(), 150) << "the red body in the middle";
        EXPECT_LT (body.getGreen(), 150);
        EXPECT_GT (image.getPixelAt (22, 8).getGreen(), image.getPixelAt (22, 8).getRed()) << "the green stem on top";
    }

    chilli.setLogoFromSvg ("not xml at all");
    ASSERT_EQ (chilli.logoDrawable, nullptr);
    chilli.setSize (44, 44);
    renderToPng (chilli, "brand-chilli-fallback-x4", 4.0f, juce::Colour (0xff2c2c2e));

    // Degenerate sizes draw nothing harmful.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 40), juce::Point<int> (40, 1) })
    {
        // A 2 × 2 target is drawn with sizes of zero or one pixel in one axis. The only
        // requirement is that drawing does not fail.
        juce::Image tiny (juce::Image::ARGB, 2, 2, true);
        juce::Graphics g (tiny);
        vorla::drawFallbackChilli (g, (float) size.x, (float) size.y);
    }
}

TEST (BrandChilli, OnlyALeftSingleClickActs)
{
    VorlaBrandChilli chilli;
    chilli.setSize (44, 44);
    int clicks = 0;
    chilli.onClick = [&clicks] { ++clicks; };

    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    // A right click and a left double click leave the counter at 0. Only a left button with a
    // click count of 1 fires onClick.
    chilli.mouseUp (makeMouseEvent (chilli, right, 1));
    EXPECT_EQ (clicks, 0);
    chilli.mouseUp (makeMouseEvent (chilli, left, 2));
    EXPECT_EQ (clicks, 0);
    chilli.mouseUp (makeMouseEvent (chilli, left, 1));
    EXPECT_EQ (clicks, 1);
}

//==============================================================================
namespace
{
class BrandMenu : public ::testing::Test
{
protected:
    VorlaZoralClipperProcessor processor;
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameterState.getParameter (id); }

    struct Item
    {
        int id;
        juce::String text;
        bool enabled, ticked;
    };

    // Flattens a menu into plain records, with each separator's text replaced by "---" so
    // separators can be compared by text.
    static std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back ({ item.itemID, item.isSeparator ? juce::String ("---") : item.text, item.isEnabled, item.isTicked });
        }

        return items;
    }
};
} // namespace

TEST_F (BrandMenu, OffersTheSiteTheTwoSwitchesAndGreyedVersionAndBuildTime)
{
    // Tooltips are set on and scopes off, so the two switch items must show different ticks.
    setPlainValue (param (vorla::ids::showTooltips), 1.0f);
    setPlainValue (param (vorla::ids::showScopes), 0.0f);
    VorlaZoralClipperEditor editor (processor);

    ASSERT_NE (editor.brandChilli, nullptr);
    EXPECT_NE (editor.brandChilli->logoDrawable, nullptr);
    EXPECT_EQ (editor.brandChilli->getTooltip(), "Vorla's Zoral menu: website, tooltips, large scopes, version info.");
    EXPECT_EQ (editor.brandChilli->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (editor.brandChilli->getParentComponent(), &editor);
    EXPECT_FALSE (editor.brandChilli->getBounds().isEmpty());

    const auto items = itemsOf (editor.createChilliMenu());
    // The seven items are: the site, a separator, the two switches, a separator, and the version
    // and build lines.
    ASSERT_EQ (items.size(), 7u);

    EXPECT_EQ (items[0].id, 1);
    EXPECT_EQ (items[0].text, "Visit kestoaudio.com");
    EXPECT_EQ (items[1].text, "---");
    EXPECT_EQ (items[2].id, 2);
    EXPECT_EQ (items[2].text, "Tooltips");
    EXPECT_TRUE (items[2].ticked);
    EXPECT_EQ (items[3].id, 3);
    EXPECT_EQ (items[3].text, "Large scopes");
    EXPECT_FALSE (items[3].ticked);
    EXPECT_EQ (items[4].text, "---");
    // Ids 900 and 901 are information lines and are disabled.
    EXPECT_EQ (items[5].id, 900);
    EXPECT_EQ (items[5].text, "Version 1.0.55");
    EXPECT_FALSE (items[5].enabled);
    EXPECT_EQ (items[6].id, 901);
    EXPECT_FALSE (items[6].enabled);
    // "Built Jul 29 2026 22:10:05" (a one-digit day is padded with a blank).
    EXPECT_TRUE (items[6].text.matchesWildcard ("Built ??? ?? ???? ??:??:??", false)) << items[6].text;

    // Every item that can be chosen, meaning any that is not a separator and has an id below 900,
    // must be enabled.
    for (const auto& item : items)
    {
        if (item.text != "---" && item.id < 900)
        {
            EXPECT_TRUE (item.enabled) << item.text;
        }
    }
}

TEST_F (BrandMenu, TheSwitchesToggleTheirParametersInOneGestureAndTheWindowFollows)
{
    setPlainValue (param (vorla::ids::showTooltips), 1.0f);
    setPlainValue (param (vorla::ids::showScopes), 1.0f);
    auto editor = std::make_unique<VorlaZoralClipperEditor> (processor);
    // onChilliMenuResult is static and gets the editor through a SafePointer, which goes null when
    // the editor is deleted.
    const juce::Component::SafePointer<VorlaZoralClipperEditor> safe (editor.get());
    // With both switches on, the window is 1080 × 750.
    ASSERT_EQ (editor->getWidth(), 1080);
    ASSERT_EQ (editor->getHeight(), 750);

    {
        ParameterEventRecorder events (param (vorla::ids::showTooltips));
        // Result 2 turns tooltips off in a single begin/value/end gesture. The window loses its 30
        // px tooltip bar, going from 750 to 720 high.
        VorlaZoralClipperEditor::onChilliMenuResult (safe, 2);
        EXPECT_EQ (events.events, (std::vector<juce::String> { "begin", "value", "end" }));
        EXPECT_EQ (plainValue (param (vorla::ids::showTooltips)), 0.0f);
        EXPECT_EQ (editor->getHeight(), 720);
    }

    {
        ParameterEventRecorder events (param (vorla::ids::showScopes));
        // Result 3 turns the large scopes off, and the window narrows from 1080 to 544.
        VorlaZoralClipperEditor::onChilliMenuResult (safe, 3);
        EXPECT_EQ (events.events, (std::vector<juce::String> { "begin", "value", "end" }));
        EXPECT_EQ (plainValue (param (vorla::ids::showScopes)), 0.0f);
        EXPECT_EQ (editor->getWidth(), 544);
    }

    // Choosing 3 again toggles the scopes back on and restores the 1080 width.
    VorlaZoralClipperEditor::onChilliMenuResult (safe, 3);
    EXPECT_EQ (plainValue (param (vorla::ids::showScopes)), 1.0f);
    EXPECT_EQ (editor->getWidth(), 1080);
    EXPECT_TRUE (editor->createChilliMenu().containsAnyActiveItems());

    // Dismissed, the greyed lines, and an editor that has gone: nothing.
    ParameterEventRecorder tooltips (param (vorla::ids::showTooltips));
    ParameterEventRecorder scopes (param (vorla::ids::showScopes));

    // 0 means dismissed, 900 and 901 are the greyed lines, and 4 is an unknown id. None of them
    // may touch either parameter.
    for (const int result : { 0, 900, 901, 4 })
        VorlaZoralClipperEditor::onChilliMenuResult (safe, result);

    editor.reset();
    // With the editor deleted, the SafePointer is null, so even valid choices must be ignored.
    VorlaZoralClipperEditor::onChilliMenuResult (safe, 2);
    VorlaZoralClipperEditor::onChilliMenuResult (safe, 3);

    EXPECT_TRUE (tooltips.events.empty());
    EXPECT_TRUE (scopes.events.empty());
}

TEST_F (BrandMenu, ALeftClickOnTheChilliOpensTheMenuAtTheChilli)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    VorlaZoralClipperEditor editor (processor);
    // The update check is replaced by a stub that reports success without running, so no extra
    // work starts during the test.
    editor.launchUpdateCheck = [] (std::function<void (bool)>) { return true; };
    ScopedDesktopWindow window (editor);
    ASSERT_TRUE (window.isOnDesktop());

    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // The menu opens as a child of the editor named "menu", which the loop below looks for.
    editor.brandChilli->mouseUp (makeMouseEvent (*editor.brandChilli, left, 1));

    // The menu window opens inside the editor, next to the chilli.
    juce::Component* menu = nullptr;

    for (auto* child : editor.getChildren())
        if (child->getName() == "menu")
            menu = child;

    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (menu->isVisible());
    // "Next to the chilli" is checked as the menu's top lying within 60 px of the chilli's bottom.
    EXPECT_LE (std::abs (menu->getY() - editor.brandChilli->getBottom()), 60);

    runMessageLoopFor (50);
    renderToPng (editor, "editor-brand-menu");

    // After dismissal, no modal component may be left behind to block the editor.
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoopFor (50);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
