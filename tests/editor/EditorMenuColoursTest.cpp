// Every popup menu of the editor is drawn in the editor's menu colours: the
// brand menu, an EQ tab's menu, the EQ graph's add menu and node menu, the
// node menu's "Filter type" sub-menu, and the lists of the choice boxes. Each
// is opened as a user opens it, with the mouse through the editor window's
// peer, and the menu window is drawn as it is on the screen.

#include "editor/VorlaZoralClipperEditor.h"
#include "engine/ParameterIds.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/EqBandRoutines.h"
#include "eq/EqGraphPanel.h"
#include "eq/EqGraphPanelSupport.h"
#include "tests/eq/HostEventRecorder.h"
#include "tests/support/EditorRenderer.h"
#include "tests/support/MenuColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace vorla::test;
using namespace vorla::test::menus;

namespace
{
using M = juce::ModifierKeys;

// The menu windows open now, in the order they opened: on the desktop of their
// own, or inside the editor.
std::vector<juce::Component*> openMenuWindows (juce::Component& editor)
{
    std::vector<juce::Component*> menus;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
            menus.push_back (c);

    for (auto* c : editor.getChildren())
        if (c->getName() == "menu" && c->isVisible())
            menus.push_back (c);

    return menus;
}

// The menu window as it draws itself: the colour of each item (separators
// included) left of its text and of any tick, inside the window's frame.
std::vector<juce::Colour> coloursBesideItems (juce::Component& menuWindow)
{
    const auto image = menuWindow.createComponentSnapshot (menuWindow.getLocalBounds());
    std::vector<juce::Colour> colours;

    for (const auto* item : menuWindow.getChildren())
        colours.push_back (image.getPixelAt (item->getX() + 3, item->getBounds().getCentreY()));

    return colours;
}

class EditorMenuColours : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs an X display";

        EqBandSettings band;
        band.freqHz = 1000.0f;
        writeBandParameters (processor.parameterState, vorla::ids::preBand, 0, band);

        editor = std::make_unique<VorlaZoralClipperEditor> (processor);
        editor->launchUpdateCheck = [] (std::function<void (bool)>) { return true; };
        window = std::make_unique<ScopedDesktopWindow> (*editor);
        ASSERT_TRUE (window->isOnDesktop());
        input = std::make_unique<PeerInput> (*editor);
        runMessageLoopFor (50);

        graph = dynamic_cast<EqGraphPanel*> (editor->eqTabStrip->getTabContentComponent (0));
        ASSERT_NE (graph, nullptr);
        ASSERT_TRUE (graph->isShowing());
    }

    void TearDown() override
    {
        closeMenus();
        input.reset();
        window.reset();
        editor.reset();
    }

    // Closes every menu and lets go of the mouse button a menu may have
    // opened on.
    void closeMenus()
    {
        juce::PopupMenu::dismissAllActiveMenus();

        if (input != nullptr && editor != nullptr)
            input->release (*editor, {});

        runMessageLoopFor (50);
    }

    void rightClick (juce::Component& c, juce::Point<float> at) { input->click (c, at, M (M::rightButtonModifier)); }

    // The EQ graph opens its menus on the press.
    void rightPressOnGraph (juce::Point<float> at) { input->press (*graph, at, M (M::rightButtonModifier)); }

    juce::Point<float> nodeOfFirstBand() const
    {
        std::array<EqBandSnapshot, 8> bands;
        graph->readBandSnapshots (bands);
        return vorla::eqgraph::makePlotGeometry (graph->getPlotArea(), processor, graph->getDbRange()).nodePosition (bands[0]);
    }

    juce::Point<float> emptyPlotPoint() const
    {
        const auto plot = graph->getPlotArea();
        return { plot.getX() + plot.getWidth() * 0.2f, plot.getY() + plot.getHeight() * 0.2f };
    }

    // The one menu window that opened besides those in `before`.
    juce::Component* newMenuWindow (const std::vector<juce::Component*>& before = {})
    {
        juce::Component* found = nullptr;
        int count = 0;

        for (auto* menu : openMenuWindows (*editor))
            if (std::find (before.begin(), before.end(), menu) == before.end())
            {
                found = menu;
                ++count;
            }

        return count == 1 ? found : nullptr;
    }

    // One item highlighted, every other one on the menu's background.
    static void expectEditorColours (juce::Component& menuWindow)
    {
        const auto colours = coloursBesideItems (menuWindow);
        const auto count = [&colours] (juce::Colour c)
        { return std::count_if (colours.begin(), colours.end(), [c] (juce::Colour seen) { return looksLike (seen, c); }); };

        juce::StringArray seen;
        for (const auto& c : colours)
            seen.add (hex (c));

        ASSERT_GE (colours.size(), 2u);
        EXPECT_EQ (count (highlightedRow), 1) << hex (highlightedRow) << " wanted once in " << seen.joinIntoString (" ");
        EXPECT_EQ (count (background), (std::ptrdiff_t) colours.size() - 1)
            << hex (background) << " wanted for all others in " << seen.joinIntoString (" ");
    }

    VorlaZoralClipperProcessor processor;
    std::unique_ptr<VorlaZoralClipperEditor> editor;
    std::unique_ptr<ScopedDesktopWindow> window;
    std::unique_ptr<PeerInput> input;
    EqGraphPanel* graph = nullptr;
};
} // namespace

// Each menu window is looked at as soon as it is open: a menu closes while its
// process is in the background, where the tests sharing a display may put it.
TEST_F (EditorMenuColours, EveryMenuTakesTheEditorsMenuColours)
{
    const struct
    {
        const char* menu;
        std::function<void()> open;
    } cases[] = {
        { "brand menu", [this] { input->click (*editor->brandChilli, editor->brandChilli->getLocalBounds().getCentre().toFloat()); } },
        { "EQ tab menu",
          [this]
          {
              auto& tab = *editor->eqTabStrip->getTabbedButtonBar().getTabButton (2);
              rightClick (tab, tab.getLocalBounds().getCentre().toFloat());
          } },
        { "EQ graph add menu", [this] { rightPressOnGraph (emptyPlotPoint()); } },
        { "EQ graph node menu", [this] { rightPressOnGraph (nodeOfFirstBand()); } },
        { "oversampling list", [this] { input->click (editor->oversamplingBox, editor->oversamplingBox.getLocalBounds().getCentre().toFloat()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.menu);
        ASSERT_TRUE (openMenuWindows (*editor).empty());

        // A choice box opens its list on the next message.
        c.open();
        runMessageLoopUntil ([this] { return newMenuWindow() != nullptr; }, 5000);
        auto* menu = newMenuWindow();
        ASSERT_NE (menu, nullptr) << "no menu opened";

        // The down key highlights an item (the first, or the one after a
        // list's current entry).
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        expectEditorColours (*menu);
        closeMenus();
    }
}

TEST_F (EditorMenuColours, TheFilterTypeSubMenuTakesThemToo)
{
    rightPressOnGraph (nodeOfFirstBand());
    auto* nodeMenu = newMenuWindow();
    ASSERT_NE (nodeMenu, nullptr);

    // "Filter type" is the last item: up from none selects it, right opens
    // its sub-menu with the first type highlighted.
    nodeMenu->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    nodeMenu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));

    auto* subMenu = newMenuWindow ({ nodeMenu });
    ASSERT_NE (subMenu, nullptr) << "the sub-menu did not open";
    expectEditorColours (*subMenu);
}

// A menu drawn with the editor's look and feel can outlive the editor (a host
// closes the editor while a menu and its sub-menu are open): the menus still
// draw, with the framework's look and feel once the editor's is gone, and
// choosing from them afterwards reaches nothing.
TEST_F (EditorMenuColours, MenusOpenWhenTheEditorClosesStaySafe)
{
    // The button goes up before the editor goes, as the user's does: the
    // mouse is the whole process's.
    rightPressOnGraph (nodeOfFirstBand());
    input->release (*graph, nodeOfFirstBand());
    auto* nodeMenu = newMenuWindow();
    ASSERT_NE (nodeMenu, nullptr);
    nodeMenu->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    nodeMenu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    ASSERT_NE (newMenuWindow ({ nodeMenu }), nullptr);

    input.reset();
    window.reset();
    editor.reset();

    auto& desktop = juce::Desktop::getInstance();
    int menusLeft = 0;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* menu = desktop.getComponent (i); menu->getName() == "menu")
        {
            ++menusLeft;
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
            EXPECT_FALSE (menu->createComponentSnapshot (menu->getLocalBounds()).isNull());
        }

    EXPECT_EQ (menusLeft, 2);

    // The sub-menu (the newer window) chooses its highlighted type: the graph
    // that asked is gone.
    auto& type = *processor.parameterState.getParameter (makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandType));
    const auto typeBefore = type.getValue();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* menu = desktop.getComponent (i); menu->getName() == "menu")
        {
            menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            break;
        }

    runMessageLoopFor (100);
    juce::PopupMenu::dismissAllActiveMenus();
    runMessageLoopFor (100);
    EXPECT_EQ (type.getValue(), typeBefore);
}
