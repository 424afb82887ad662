// The hosted editor's popup menus, opened and walked with the X pointer, are
// drawn in the editor's menu colours: the brand menu, an EQ tab's menu, the EQ
// graph's add menu and node menu, and the node menu's "Filter type" sub-menu.
// A menu without a parent component is a window of its own, so the screen is
// read back from the X server rather than from the editor.

#include "EditorInputFixture.h"
#include "MenuColours.h"

#include <X11/Xutil.h>

#include <cstdlib>

using namespace vorlahost;
using namespace vorla::test::menus;

namespace
{
// A part of the screen as the X server shows it.
class ScreenArea
{
public:
    ScreenArea (Display* display, juce::Rectangle<int> wanted)
    {
        const auto screen = DefaultScreen (display);
        area = wanted.getIntersection ({ DisplayWidth (display, screen), DisplayHeight (display, screen) });

        if (! area.isEmpty())
            image = XGetImage (display, RootWindow (display, screen), area.getX(), area.getY(), (unsigned int) area.getWidth(),
                               (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    }

    ~ScreenArea()
    {
        if (image != nullptr)
            XDestroyImage (image);
    }

    bool contains (juce::Point<int> p) const { return image != nullptr && area.contains (p); }

    // A 24-bit true-colour screen, as the test's X server has.
    juce::Colour at (juce::Point<int> p) const
    {
        if (! contains (p))
            return {};

        const auto pixel = XGetPixel (image, p.x - area.getX(), p.y - area.getY());
        return juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8), (juce::uint8) pixel);
    }

private:
    juce::Rectangle<int> area;
    XImage* image = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScreenArea)
};

// The menu item under the pointer as the screen shows it, in screen
// coordinates: its highlighted band (the item less a one-pixel rim) and the
// colours just above and below the band beside the item's text.
struct MenuItemOnScreen
{
    int highlightedPixels = 0; // in the pointer's row
    juce::Rectangle<int> band;
    juce::Colour above, below;
};

MenuItemOnScreen menuItemAt (Display* display, juce::Point<int> pointer)
{
    const ScreenArea screen (display, juce::Rectangle<int> (pointer.x - 300, pointer.y - 200, 600, 400));
    const auto y = pointer.y;
    MenuItemOnScreen item;
    int left = pointer.x, right = pointer.x;

    // The pointer's row, both ways to the item's rim in the menu's background
    // (the text in the band is lighter than the band, never that dark): an
    // item of a menu beside this one is not counted.
    const auto walk = [&] (int step)
    {
        for (int x = pointer.x; std::abs (x - pointer.x) < 300 && screen.contains ({ x, y }); x += step)
        {
            const auto colour = screen.at ({ x, y });

            if (looksLike (colour, background))
                break;

            if (looksLike (colour, highlightedRow))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                ++item.highlightedPixels;
            }
        }
    };

    walk (-1);
    walk (1);

    if (item.highlightedPixels == 0)
        return item;

    if (looksLike (screen.at (pointer), highlightedRow))
        --item.highlightedPixels; // counted by both walks

    // Left of the text (and of any tick) the band is unbroken from top to
    // bottom.
    const int column = left + 2;
    const auto highlighted = [&] (int row) { return looksLike (screen.at ({ column, row }), highlightedRow); };
    int top = y, bottom = y;

    while (screen.contains ({ column, top - 1 }) && highlighted (top - 1))
        --top;

    while (screen.contains ({ column, bottom + 1 }) && highlighted (bottom + 1))
        ++bottom;

    item.band = { left, top, right - left + 1, bottom - top + 1 };
    item.above = screen.at ({ column, top - 1 });
    item.below = screen.at ({ column, bottom + 1 });
    return item;
}

// The windows on the screen that the window manager is to leave alone, as
// menus are, in their stacking order, bottom first.
std::vector<juce::Rectangle<int>> menuLikeWindows (Display* display)
{
    std::vector<juce::Rectangle<int>> found;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return found;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
            && attributes.override_redirect)
            found.push_back ({ attributes.x, attributes.y, attributes.width, attributes.height });
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

::testing::AssertionResult drawnInTheEditorsColours (const MenuItemOnScreen& item)
{
    if (item.highlightedPixels < 30)
        return ::testing::AssertionFailure() << "no item highlighted in " << hex (highlightedRow) << " under the pointer";

    if (! looksLike (item.above, background) || ! looksLike (item.below, background))
        return ::testing::AssertionFailure() << "the menu around the highlighted item is " << hex (item.above) << " and "
                                             << hex (item.below) << ", not " << hex (background);

    return ::testing::AssertionSuccess();
}

class PluginEditorMenus : public PluginEditorInput
{
protected:
    void SetUp() override
    {
        PluginEditorInput::SetUp();

        if (IsSkipped() || HasFatalFailure())
            return;

        screen = XOpenDisplay (nullptr);
        ASSERT_NE (screen, nullptr);
    }

    void TearDown() override
    {
        if (screen != nullptr)
            XCloseDisplay (screen);

        PluginEditorInput::TearDown();
    }

    // The menu window that opens beside the ones in `before`, once it is
    // there (10 s at most); empty when none does.
    juce::Rectangle<int> newMenuWindow (const std::vector<juce::Rectangle<int>>& before)
    {
        juce::Rectangle<int> opened;
        settleUntil (*plugin,
                     [&]
                     {
                         for (const auto& window : menuLikeWindows (screen))
                             if (std::find (before.begin(), before.end(), window) == before.end())
                                 opened = window;

                         return ! opened.isEmpty();
                     },
                     10000);
        return opened;
    }

    // Moves the pointer there (screen coordinates) and waits until the item
    // under it shows highlighted (10 s at most).
    MenuItemOnScreen hover (juce::Point<int> at)
    {
        pointer->moveTo (at);
        MenuItemOnScreen item;
        settleUntil (*plugin, [&] { return (item = menuItemAt (screen, at)).highlightedPixels >= 30; }, 10000);
        return item;
    }

    // A click on the editor beside the menus closes them. The pointer leaves
    // the menu first, until the item it was over is no longer highlighted (a
    // menu that has not yet seen the pointer go takes a click for its item).
    // Then waits until the menus are gone: the windows of their own, and the
    // menu inside the editor (the point is no longer the menu's background).
    void closeMenus (juce::Point<int> hovered, const std::vector<juce::Rectangle<int>>& windowsBefore)
    {
        const auto beside = origin + juce::Point<int> (10, 10);
        pointer->moveTo (beside);
        settleUntil (*plugin, [&] { return menuItemAt (screen, hovered).highlightedPixels == 0; }, 10000);
        click (beside);
        settleUntil (*plugin,
                     [&]
                     {
                         const ScreenArea point (screen, { hovered.x, hovered.y, 1, 1 });
                         return menuLikeWindows (screen) == windowsBefore && ! looksLike (point.at (hovered), background);
                     },
                     10000);
        pumpMessages (300); // the next press is not part of a double-click
    }

    Display* screen = nullptr;
};

// Where the pointer lands in a menu's first item: inside its frame, left of
// its text.
juce::Point<int> firstItemOf (juce::Rectangle<int> menu)
{
    return menu.getPosition() + juce::Point<int> (20, 13);
}
} // namespace

TEST_P (PluginEditorMenus, EveryMenuIsDrawnInTheEditorsColours)
{
    auto* freq = findParameter (*plugin, "Input band 1 Freq");
    ASSERT_NE (freq, nullptr);
    const auto startFreq = freq->getValue();

    ASSERT_NO_FATAL_FAILURE (openEditor());

    // A band on the "Input" graph for the node menu: a double-click adds one,
    // at 0 dB.
    const auto plot = graphPlot();
    const juce::Point<int> addAt { plot.getCentreX(), plot.getY() + plot.getHeight() * 3 / 10 };
    pointer->moveTo (origin + addAt);
    pumpMessages (30);
    pointer->doubleClick();
    ASSERT_TRUE (settleUntil (*plugin, [&] { return freq->getValue() != startFreq; }));
    pumpMessages (700);

    // The brand menu opens inside the editor, below the chilli (167, 20, 44,
    // 44); the others are windows of their own: a tab's menu (the first tab,
    // "Input", is at the bar's left end) and the graph's menus (at the pointer).
    const struct
    {
        const char* menu;
        juce::Point<int> clickAt;
        unsigned int button;
        bool ownWindow;
        bool endsInFilterTypeSubMenu;
    } cases[] = {
        { "brand menu", { 189, 42 }, 1, false, false },
        { "EQ tab menu", { 20, tabBarCentreY }, 3, true, false },
        { "EQ graph add menu", { plot.getX() + plot.getWidth() / 4, plot.getY() + plot.getHeight() / 5 }, 3, true, false },
        { "EQ graph node menu", { addAt.x, plot.getCentreY() }, 3, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.menu);
        const auto before = menuLikeWindows (screen);
        click (origin + c.clickAt, c.button);

        // The brand menu's first item lies 13 px below the chilli's bottom.
        auto firstItem = origin + juce::Point<int> (187, 64 + 13);
        juce::Rectangle<int> menu;

        if (c.ownWindow)
        {
            menu = newMenuWindow (before);
            ASSERT_FALSE (menu.isEmpty()) << "no menu opened";
            firstItem = firstItemOf (menu);
        }

        const auto item = hover (firstItem);
        EXPECT_TRUE (drawnInTheEditorsColours (item));
        auto lastHovered = firstItem;

        if (c.endsInFilterTypeSubMenu)
        {
            // "Filter type", the last item, opens its sub-menu beside it.
            SCOPED_TRACE ("Filter type sub-menu");
            const int itemHeight = item.band.getHeight() + 2;
            const juce::Point<int> filterType { firstItem.x, menu.getBottom() - 2 - itemHeight / 2 };
            const auto windows = menuLikeWindows (screen);
            ASSERT_TRUE (drawnInTheEditorsColours (hover (filterType)));

            const auto subMenu = newMenuWindow (windows);
            ASSERT_FALSE (subMenu.isEmpty()) << "the sub-menu did not open";
            lastHovered = firstItemOf (subMenu);
            EXPECT_TRUE (drawnInTheEditorsColours (hover (lastHovered)));
        }

        closeMenus (lastHovered, before);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginEditorMenus,
                          ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2), formatTestName);
