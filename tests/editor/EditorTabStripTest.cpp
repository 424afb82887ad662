#include "editor/VorlaZoralClipperEditor.h"

#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/EqGraphPanel.h"
#include "eq/SaturationPadPanel.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/EditorRenderer.h"

#include <gtest/gtest.h>


using namespace vorla::test;

namespace
{
// Counts the repaints asked of a component (its own, or those its children
// pass up to it), whatever the window then paints: installed as the
// component's cached image, which the framework tells of every repaint.
struct RepaintRequestCounter : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++requests; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++requests; return true; }
    void releaseResources() override {}

    int requests = 0;
};

class EditorTabStripTest : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameterState.getParameter (id); }

    VorlaZoralClipperProcessor processor;
};
} // namespace

TEST_F (EditorTabStripTest, TheStripSitsInItsAreaAndDimsThroughTheWindowsLookAndFeel)
{
    setPlainValue (param (vorla::ids::showScopes), 0.0f);
    VorlaZoralClipperEditor editor (processor);

    ASSERT_NE (editor.eqTabStrip, nullptr);
    EXPECT_EQ (editor.eqTabStrip->getBounds(), editor.editorLayoutArea (2));
    EXPECT_EQ (editor.eqTabStrip->getParentComponent(), &editor);

    // The scope mode button sits on top of the strip's top-right corner.
    EXPECT_GT (editor.getIndexOfChildComponent (&editor.scopeModeButton),
               editor.getIndexOfChildComponent (editor.eqTabStrip.get()));

    ASSERT_TRUE (editor.lookAndFeel->tabBypassQuery);
    setPlainValue (param (vorla::ids::clipBypass), 1.0f);
    EXPECT_TRUE (editor.lookAndFeel->tabBypassQuery (1));
    EXPECT_FALSE (editor.lookAndFeel->tabBypassQuery (0));

    for (int tab = 0; tab < 3; ++tab)
        EXPECT_NE (dynamic_cast<EqGraphPanel*> (editor.eqTabStrip->getTabContentComponent (tab)), nullptr) << tab;
}

// The editor's timer repaints the EQ graph shown for its backdrop, but never
// the saturation pad, which has none.
TEST_F (EditorTabStripTest, TimerRepaintsTheShownEqGraphButNeverThePad)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display";

    setPlainValue (param (vorla::ids::showScopes), 0.0f);
    setPlainValue (param (vorla::ids::scopeDisplayMode), 1.0f); // "OSC": the EQ graph is repainted on each tick
    setPlainValue (param (vorla::ids::eqCurrentTab), 3.0f);

    VorlaZoralClipperEditor editor (processor);
    ScopedDesktopWindow window (editor);
    runMessageLoopFor (50);
    ASSERT_TRUE (editor.isShowing());

    // The repaints the timer asks of a tab's content over five ticks.
    const auto repaintsAskedByTicks = [&editor] (juce::Component& content)
    {
        auto* counter = new RepaintRequestCounter();
        content.setCachedComponentImage (counter); // the component owns it
        counter->requests = 0;                      // installing it repaints once

        for (int tick = 0; tick < 5; ++tick)
            editor.timerCallback();

        const auto requests = counter->requests;
        content.setCachedComponentImage (nullptr);
        return requests;
    };

    auto* pad = dynamic_cast<SaturationPadPanel*> (editor.eqTabStrip->getCurrentContentComponent());
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (repaintsAskedByTicks (*pad), 0);

    setPlainValue (param (vorla::ids::eqCurrentTab), 1.0f);
    runMessageLoopFor (20);
    auto* graph = dynamic_cast<EqGraphPanel*> (editor.eqTabStrip->getCurrentContentComponent());
    ASSERT_NE (graph, nullptr);
    EXPECT_EQ (repaintsAskedByTicks (*graph), 5);
}
