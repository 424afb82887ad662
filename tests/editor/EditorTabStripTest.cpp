#include "editor/VorlaZoralClipperEditor.h"

#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/EqGraphPanel.h"
#include "eq/SaturationPadPanel.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/EditorRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace vorla::test;

namespace
{
// A transparent child that counts how often it is painted, i.e. how often
// the area of the component it sits in is repainted.
struct PaintProbe : public juce::Component
{
    PaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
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

    // The fewest paints of a probe in the tab's content over five ticks, in up
    // to ten runs. Other windows on a shared display can expose parts of the
    // window now and then, which paints the probe too; a tab that the timer
    // repaints is painted in every run.
    const auto fewestPaintsOverTicks = [&editor] (juce::Component& content)
    {
        PaintProbe probe;
        content.addAndMakeVisible (probe);
        probe.setBounds (content.getLocalBounds().withSizeKeepingCentre (40, 40));
        int fewest = std::numeric_limits<int>::max();

        for (int attempt = 0; attempt < 10 && fewest > 0; ++attempt)
        {
            runMessageLoopFor (100);
            probe.paints = 0;

            for (int tick = 0; tick < 5; ++tick)
            {
                editor.timerCallback();
                runMessageLoopFor (40);
            }

            fewest = std::min (fewest, probe.paints);
        }

        content.removeChildComponent (&probe);
        return fewest;
    };

    auto* pad = dynamic_cast<SaturationPadPanel*> (editor.eqTabStrip->getCurrentContentComponent());
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (fewestPaintsOverTicks (*pad), 0);

    setPlainValue (param (vorla::ids::eqCurrentTab), 1.0f);
    runMessageLoopFor (20);
    auto* graph = dynamic_cast<EqGraphPanel*> (editor.eqTabStrip->getCurrentContentComponent());
    ASSERT_NE (graph, nullptr);
    EXPECT_GT (fewestPaintsOverTicks (*graph), 0);
}
