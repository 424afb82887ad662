/*
 * Tests of VorlaEqTabStrip's four tabs (Input, Delta, Output, Saturation) against a real
 * VorlaZoralClipperProcessor. The eqCurrentTab parameter and the selected tab follow each other
 * both ways: a tab click writes the parameter in one gesture, while host automation and restored
 * state select the tab without writing back. Other tests cover bypass dimming through the
 * look-and-feel hook, the tab menu's Bypass and Reset items handled by resetStripOrPad, and what
 * each reset restores. HostEventRecorder::take returns the events heard and forgets them, so tests
 * call it to drop setup writes before the step under test.
 */
#include "eq/VorlaEqTabStrip.h"

#include "editor/VorlaLookAndFeel.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/SaturationPadPanel.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/eq/HostEventRecorder.h"
#include "tests/support/EditorRenderer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vorla::test;

namespace
{
using Events = std::vector<juce::String>;

class EqTabStripTest : public ::testing::Test
{
protected:
    // Looks the parameter up by id in the processor's state. value reads it in plain units.
    juce::RangedAudioParameter& param (const juce::String& id) { return *processor.parameterState.getParameter (id); }
    float value (const juce::String& id) { return plainValue (param (id)); }

    std::unique_ptr<VorlaEqTabStrip> makeStrip()
    {
        auto strip = std::make_unique<VorlaEqTabStrip> (processor, nullptr);
        // Fixed bounds give the tab bar and its buttons a layout even when no window is opened.
        strip->setBounds (0, 0, 528, 407);
        return strip;
    }

    // Puts the strip in a window of its own, so input arrives through its
    // peer, and forgets what the host heard so far.
    std::unique_ptr<ScopedDesktopWindow> openWindow (VorlaEqTabStrip& strip)
    {
        auto window = std::make_unique<ScopedDesktopWindow> (strip);
        // Lets opening the window finish before any input is sent.
        runMessageLoopFor (50);
        host.take();
        return window;
    }

    // The processor is declared before host, since host is built from it and members are
    // initialised in declaration order.
    VorlaZoralClipperProcessor processor;
    HostEventRecorder host { processor };
};
} // namespace

TEST_F (EqTabStripTest, OpensOnTheParameterTabWithoutWritingIt)
{
    setPlainValue (param (vorla::ids::eqCurrentTab), 2.0f);
    // Drops the setup write, so the check below sees only what the strip itself writes.
    host.take();

    auto strip = makeStrip();
    runMessageLoopFor (10);

    EXPECT_EQ (strip->getCurrentTabIndex(), 2);
    EXPECT_EQ (strip->getTabNames(), (juce::StringArray { "Input", "Delta", "Output", "Saturation" }));
    // Building the strip picks tab 2 from the parameter without any host event.
    EXPECT_EQ (host.take(), Events {});
    EXPECT_NE (dynamic_cast<SaturationPadPanel*> (strip->getTabContentComponent (3)), nullptr);
    EXPECT_EQ (strip->getTabBarDepth(), 32);

    auto& bar = strip->getTabbedButtonBar();
    EXPECT_EQ (bar.getTabButton (1)->getTooltip(),
               "EQ on the delta - the folded overshoot - before it's mixed back in. Right-click the tab to bypass or reset.");
    EXPECT_EQ (bar.getTabButton (3)->getTooltip(),
               "Saturation pad - blend four analog flavours. Right-click the tab to bypass or reset.");
}

TEST_F (EqTabStripTest, ClickingATabWritesTheParameterInOneGesture)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display";

    auto strip = makeStrip();
    const auto window = openWindow (*strip);
    ASSERT_NE (strip->getPeer(), nullptr);

    PeerInput input (*strip);
    auto& deltaTab = *strip->getTabbedButtonBar().getTabButton (1);
    // The click goes through the window's peer, so the tab sees it as real input.
    input.click (deltaTab, deltaTab.getLocalBounds().getCentre().toFloat());

    EXPECT_EQ (strip->getCurrentTabIndex(), 1);
    EXPECT_EQ (value (vorla::ids::eqCurrentTab), 1.0f);
    // Events read "begin id", "id=value" with three decimals, and "end id".
    EXPECT_EQ (host.take(), (Events { "begin eqCurrentTab", "eqCurrentTab=1.000", "end eqCurrentTab" }));

    // The parameter's own echo selects nothing and writes nothing back.
    runMessageLoopFor (20);
    EXPECT_EQ (strip->getCurrentTabIndex(), 1);
    EXPECT_EQ (host.take(), Events {});
}

TEST_F (EqTabStripTest, HostChangesAndRestoredStatesSelectTheTab)
{
    auto strip = makeStrip();
    host.take();

    // Automation from a host thread: the tab changes on the message thread.
    std::thread hostThread (
        [this] { param (vorla::ids::eqCurrentTab).setValueNotifyingHost (param (vorla::ids::eqCurrentTab).convertTo0to1 (3.0f)); });
    hostThread.join();
    runMessageLoopFor (20);
    EXPECT_EQ (strip->getCurrentTabIndex(), 3);

    // A restored state.
    juce::MemoryBlock saved;
    setPlainValue (param (vorla::ids::eqCurrentTab), 1.0f);
    // The saved state holds tab 1. Moving to tab 0 first makes the restore visible.
    processor.getStateInformation (saved);
    setPlainValue (param (vorla::ids::eqCurrentTab), 0.0f);
    runMessageLoopFor (20);
    EXPECT_EQ (strip->getCurrentTabIndex(), 0);
    host.take();

    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    runMessageLoopFor (20);
    EXPECT_EQ (strip->getCurrentTabIndex(), 1);

    // Nothing was written back: only the host's own change is heard.
    for (const auto& e : host.take())
        EXPECT_FALSE (e.startsWith ("begin")) << e;

    // A change posted just before the strip goes is dropped.
    setPlainValue (param (vorla::ids::eqCurrentTab), 2.0f);
    // The strip is destroyed before the change it was sent is processed. The loop then runs with
    // no strip to receive it.
    strip.reset();
    runMessageLoopFor (20);
}

TEST_F (EqTabStripTest, BypassedTabsAreDimmedThroughTheLookAndFeel)
{
    VorlaLookAndFeel lookAndFeel;
    auto strip = makeStrip();
    strip->setLookAndFeel (&lookAndFeel);
    // The hook gives the look-and-feel a query for tab bypass state, which isTabShownBypassed
    // depends on.
    strip->hookEqStripTabLookAndFeel();
    ASSERT_TRUE (lookAndFeel.tabBypassQuery);

    struct Case
    {
        const char* id;
        float plain;
        std::array<bool, 4> dimmed;
    };

    // The steps add up, each on top of the previous ones. outBypass dims Output, preBypass dims
    // Input, and clipBypass dims Delta. Saturation dims only once all three mutes are on and
    // opampMode is 2, comes back at opampMode 1, and dims again under saturationBypass.
    const Case steps[] = {
        { vorla::ids::outBypass, 1.0f, { false, false, true, false } },
        { vorla::ids::preBypass, 1.0f, { true, false, true, false } },
        { vorla::ids::outBypass, 0.0f, { true, false, false, false } },
        { vorla::ids::clipBypass, 1.0f, { true, true, false, false } },
        // Every saturation character off dims the tab too.
        { vorla::ids::linearMute, 1.0f, { true, true, false, false } },
        { vorla::ids::jfetMute, 1.0f, { true, true, false, false } },
        { vorla::ids::xfmrMute, 1.0f, { true, true, false, false } },
        { vorla::ids::opampMode, 2.0f, { true, true, false, true } },
        { vorla::ids::opampMode, 1.0f, { true, true, false, false } },
        { vorla::ids::saturationBypass, 1.0f, { true, true, false, true } },
    };

    for (const auto& step : steps)
    {
        setPlainValue (param (step.id), step.plain);
        SCOPED_TRACE (juce::String (step.id) + " " + juce::String (step.plain));

        for (int tab = 0; tab < 4; ++tab)
        {
            // The strip's own answer and what the look-and-feel shows must agree for every tab.
            EXPECT_EQ (strip->isTabBypassed (tab), step.dimmed[(size_t) tab]) << tab;
            EXPECT_EQ (lookAndFeel.isTabShownBypassed (*strip->getTabbedButtonBar().getTabButton (tab)),
                       step.dimmed[(size_t) tab]) << tab;
        }
    }

    runMessageLoopFor (10);
    // Clears the strip's pointer to the local look-and-feel before the test ends.
    strip->setLookAndFeel (nullptr);
}

TEST_F (EqTabStripTest, TabMenuBypassTogglesInAGesture)
{
    auto strip = makeStrip();

    // Reads the tick on the menu's Bypass item, and fails if the menu has none.
    const auto ticked = [&strip] (int tab)
    {
        const auto menu = strip->tabMenu (tab);

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == VorlaEqTabStrip::bypassMenuItem)
                return it.getItem().isTicked;

        ADD_FAILURE() << "no Bypass item";
        return false;
    };

    // The saturation tab's tick shows its own bypass, not the all-off state.
    for (const char* id : { vorla::ids::linearMute, vorla::ids::jfetMute, vorla::ids::xfmrMute })
        setPlainValue (param (id), 1.0f);

    setPlainValue (param (vorla::ids::opampMode), 2.0f);
    // With every character off, the tab is dimmed, yet its menu tick stays clear because
    // saturationBypass is still 0.
    EXPECT_TRUE (strip->isTabBypassed (3));
    EXPECT_FALSE (ticked (3));
    host.take();

    // Bypass toggles the tab's own bypass parameter: saturationBypass for tab 3 and clipBypass for
    // tab 1. Two toggles restore it.
    strip->resetStripOrPad (VorlaEqTabStrip::bypassMenuItem, 3);
    EXPECT_EQ (value (vorla::ids::saturationBypass), 1.0f);
    EXPECT_TRUE (ticked (3));

    strip->resetStripOrPad (VorlaEqTabStrip::bypassMenuItem, 1);
    EXPECT_EQ (value (vorla::ids::clipBypass), 1.0f);
    strip->resetStripOrPad (VorlaEqTabStrip::bypassMenuItem, 1);
    EXPECT_EQ (value (vorla::ids::clipBypass), 0.0f);

    EXPECT_EQ (host.take(), (Events { "begin saturationBypass", "saturationBypass=1.000", "end saturationBypass",
                                      "begin clipBypass", "clipBypass=1.000", "end clipBypass",
                                      "begin clipBypass", "clipBypass=0.000", "end clipBypass" }));

    // A dismissed menu, or a result that is no item, changes nothing.
    strip->resetStripOrPad (0, 2);
    strip->resetStripOrPad (703, 2);
    EXPECT_EQ (host.take(), Events {});
}

TEST_F (EqTabStripTest, ResetOfAnEqTabClearsItsBandsButNotItsBypass)
{
    auto strip = makeStrip();
    setPlainValue (param (vorla::ids::outBypass), 1.0f);
    setPlainValue (param (makeBandParameterId (vorla::ids::outBand, 3, vorla::ids::bandInUse)), 1.0f);
    setPlainValue (param (makeBandParameterId (vorla::ids::outBand, 3, vorla::ids::bandBypass)), 0.0f);
    setPlainValue (param (makeBandParameterId (vorla::ids::outBand, 3, vorla::ids::bandFreqHz)), 2222.0f);
    setPlainValue (param (makeBandParameterId (vorla::ids::outBand, 3, vorla::ids::bandGainDb)), 6.0f);
    setPlainValue (param (makeBandParameterId (vorla::ids::outBand, 3, vorla::ids::bandType)), 4.0f);
    setPlainValue (param (makeBandParameterId (vorla::ids::outBand, 3, vorla::ids::bandSlopeOrder)), 3.0f);
    setPlainValue (param (makeBandParameterId (vorla::ids::preBand, 3, vorla::ids::bandInUse)), 1.0f);

    // Resetting the Output tab must reset all eight outBand bands. It must leave the tab's
    // outBypass and the preBand bands untouched.
    strip->resetStripOrPad (VorlaEqTabStrip::resetMenuItem, 2);

    // Default frequency for each band index, 0 to 7.
    const float defaults[] = { 62, 125, 250, 500, 1200, 3000, 7000, 14000 };

    for (int band = 0; band < 8; ++band)
    {
        const auto id = [band] (const char* suffix) { return makeBandParameterId (vorla::ids::outBand, band, suffix); };
        SCOPED_TRACE (band);
        EXPECT_EQ (value (id (vorla::ids::bandInUse)), 0.0f);
        EXPECT_EQ (value (id (vorla::ids::bandBypass)), 1.0f);
        EXPECT_NEAR (value (id (vorla::ids::bandFreqHz)), defaults[band], defaults[band] * 1.0e-4f);
        EXPECT_EQ (value (id (vorla::ids::bandGainDb)), 0.0f);
        EXPECT_EQ (value (id (vorla::ids::bandType)), 0.0f);
        EXPECT_NEAR (value (id (vorla::ids::bandQ)), 0.70710677f, 1.0e-3f); // on the parameter's grid
    }

    EXPECT_EQ (value (vorla::ids::outBypass), 1.0f);
    EXPECT_EQ (value (makeBandParameterId (vorla::ids::preBand, 3, vorla::ids::bandInUse)), 1.0f);
}

TEST_F (EqTabStripTest, ResetOfTheSaturationTabTurnsEveryCornerOnAgain)
{
    auto strip = makeStrip();

    for (const char* id : { vorla::ids::saturationBypass, vorla::ids::linearMute, vorla::ids::jfetMute, vorla::ids::xfmrMute,
                            vorla::ids::jfetFlip, vorla::ids::xfmrFlip })
        setPlainValue (param (id), 1.0f);

    setPlainValue (param (vorla::ids::saturationX), 0.7f);
    setPlainValue (param (vorla::ids::saturationY), 0.2f);
    setPlainValue (param (vorla::ids::opampMode), 1.0f);
    host.take();

    // The saturation reset puts X at 0, Y at 1, opampMode at 0, and every mute, flip and bypass
    // flag at 0.
    strip->resetStripOrPad (VorlaEqTabStrip::resetMenuItem, 3);

    EXPECT_EQ (value (vorla::ids::saturationX), 0.0f);
    EXPECT_EQ (value (vorla::ids::saturationY), 1.0f);
    EXPECT_EQ (value (vorla::ids::opampMode), 0.0f);

    for (const char* id : { vorla::ids::saturationBypass, vorla::ids::linearMute, vorla::ids::jfetMute, vorla::ids::xfmrMute,
                            vorla::ids::jfetFlip, vorla::ids::xfmrFlip })
        EXPECT_EQ (value (id), 0.0f) << id;

    // Each of the nine parameters must get its own gesture, in exactly this order.
    const Events ownGestures { vorla::ids::saturationX, vorla::ids::saturationY, vorla::ids::saturationBypass,
                               vorla::ids::linearMute,  vorla::ids::jfetMute,    vorla::ids::xfmrMute,
                               vorla::ids::jfetFlip,    vorla::ids::xfmrFlip,    vorla::ids::opampMode };
    Events expected;

    for (const auto& id : ownGestures)
        for (const auto& e : { "begin " + id, id + "=", "end " + id })
            expected.push_back (e);

    // Only these ids are kept, and each value event is cut after its '=' so only names and order
    // are compared.
    auto events = host.takeFor (juce::StringArray (ownGestures.data(), (int) ownGestures.size()));

    for (auto& e : events)
        e = e.upToFirstOccurrenceOf ("=", true, false);

    EXPECT_EQ (events, expected);
}

TEST_F (EqTabStripTest, RightClickOnATabOpensItsMenu)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display";

    auto strip = makeStrip();
    const auto window = openWindow (*strip);
    ASSERT_NE (strip->getPeer(), nullptr);

    // A popup menu closes at once while the process has no active window.
    const auto bringToFront = [&strip]
    {
        strip->toFront (true);

        // Tries up to 100 times, 20 ms apart, for the process to come to the foreground.
        for (int i = 0; i < 100 && ! juce::Process::isForegroundProcess(); ++i)
            runMessageLoopFor (20);

        return juce::Process::isForegroundProcess();
    };

    const auto waitForMenu = []
    {
        // Waits up to 50 × 20 ms for the popup menu to appear as a modal component.
        for (int i = 0; i < 50 && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; ++i)
            runMessageLoopFor (20);
    };

    ASSERT_TRUE (bringToFront());
    PeerInput input (*strip);
    auto& outputTab = *strip->getTabbedButtonBar().getTabButton (2);
    input.click (outputTab, outputTab.getLocalBounds().getCentre().toFloat(),
                 juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    waitForMenu();

    // The menu is up; closing it changes nothing, not even the tab.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    runMessageLoopFor (50);
    // The right-click did not select the Output tab; tab 0 is still current.
    EXPECT_EQ (strip->getCurrentTabIndex(), 0);
    EXPECT_EQ (host.take(), Events {});

    // Again, and "Bypass" chosen with the keys.
    ASSERT_TRUE (bringToFront());
    input.click (outputTab, outputTab.getLocalBounds().getCentre().toFloat(),
                 juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    waitForMenu();

    auto* menuWindow = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menuWindow, nullptr);
    ASSERT_NE (menuWindow->getPeer(), nullptr);
    // Down highlights the first item and Return picks it; the test expects that item to be Bypass.
    menuWindow->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    runMessageLoopFor (100);

    EXPECT_EQ (value (vorla::ids::outBypass), 1.0f);
    EXPECT_EQ (host.take(), (Events { "begin outBypass", "outBypass=1.000", "end outBypass" }));
    // The new outBypass value dims the Output tab.
    EXPECT_TRUE (strip->isTabBypassed (2));
}
