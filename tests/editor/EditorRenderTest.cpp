/*
 * Each test sets parameters on one shared processor, then builds a fresh editor so that the editor
 * picks them up. Each render is captured with renderComponent and saved with writePng. States that
 * depend on the engine's published levels write them into the processor and call timerCallback by
 * hand before capturing. MetersAndOverlayStates keeps every capture and compares each later one
 * against the quiet one, area by area.
 */
#include "editor/VorlaZoralClipperEditor.h"

#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/SaturationPadRules.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/EditorRenderer.h"

#include <gtest/gtest.h>

#include <vector>

// Renders the editor into PNG files under the build's test-output directory so
// that its look can be reviewed, and checks a few pixels of each and that the
// meters and the threshold knob's overlay show what the engine published.
using namespace vorla::test;

namespace
{
// Each test gets its own processor, so values set in one test never reach another, while editors
// built within one test all share it.
class EditorRenderTest : public ::testing::Test
{
protected:
    VorlaZoralClipperProcessor processor;

    // The two flags pick the window size: scopes widen it and tooltips add the bar below. They
    // must be set before an editor is constructed for it to open at that size.
    void setFlags (bool scopes, bool tooltips)
    {
        setPlainValue (*processor.parameterState.getParameter (vorla::ids::showScopes), scopes ? 1.0f : 0.0f);
        setPlainValue (*processor.parameterState.getParameter (vorla::ids::showTooltips), tooltips ? 1.0f : 0.0f);
    }

    // Two fixed probe points: (3,3) lies in the window margin and (200,60) inside the main panel
    // at every width, so each capture is checked against both backgrounds.
    static void expectWindowAndPanel (const juce::Image& image)
    {
        EXPECT_EQ (image.getPixelAt (3, 3), juce::Colour (0xff1c1c1e));         // window
        EXPECT_EQ (image.getPixelAt (200, 60), juce::Colour (0xff2c2c2e));      // main panel
    }

    // Whether the two renders differ anywhere inside the area.
    static bool differWithin (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        // Scans the area row by row and stops at the first differing pixel; an empty area gives
        // false. Both images must cover the area, which holds here because every capture in a test
        // has the same editor size.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;

        return false;
    }
};
} // namespace

TEST_F (EditorRenderTest, FourWindowSizes)
{
    struct Case
    {
        bool scopes, tooltips;
        const char* file;
    };

    // One case per flag pair; each file name records the window size that pair should produce.
    const Case cases[] = {
        { true, true, "editor-1080x750" },
        { true, false, "editor-1080x720" },
        { false, true, "editor-544x750" },
        { false, false, "editor-544x720" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        setFlags (c.scopes, c.tooltips);
        // Built after setFlags, so the editor opens at the size those flags ask for.
        VorlaZoralClipperEditor editor (processor);
        ScopedDesktopWindow window (editor);
        // Lets the message loop run so the window shows and queued layout and paint work finishes
        // before the capture.
        runMessageLoopFor (40);

        if (c.tooltips)
        {
            // Puts text in the bar as if the pointer rested on the threshold knob, so the bar is
            // rendered with content rather than empty.
            editor.tooltipBarText = editor.thresholdKnob->getTooltip();
            editor.repaint();
        }

        const auto image = renderComponent (editor);
        EXPECT_EQ (image.getWidth(), editor.getWidth());
        EXPECT_EQ (image.getHeight(), editor.getHeight());
        expectWindowAndPanel (image);
        // Nothing has published a level change in this test, so the knob shows its plain body
        // without the overlay.
        EXPECT_EQ (image.getPixelAt (255, 160), juce::Colour (0xff323234)); // threshold knob body, no overlay

        if (c.tooltips)
        {
            // The bar's separator, a faint line across the window above the text.
            const auto separator = image.getPixelAt (editor.getWidth() / 2, editor.getHeight() - 30);
            EXPECT_NE (separator, juce::Colour (0xff1c1c1e));
        }

        writePng (image, c.file);
    }
}

TEST_F (EditorRenderTest, MetersAndOverlayStates)
{
    // Scopes off and tooltips on, so every state renders at 544 x 750 with the output meter's
    // tooltip in the bar.
    setFlags (false, true);

    struct State
    {
        const char* file;
        float inL, inR, outL, outR;
        float boost, cut, change;
        float threshold, input, output, delta;
    };

    // Field order follows State: file, four meter peaks, the overlay's boost, cut and change, then
    // threshold, input, output and delta values. The quiet state must stay first, because the
    // checks below compare every other state with renders.front(). The extreme state uses values
    // such as a 300 peak next to a zero one.
    const State states[] = {
        { "editor-levels-quiet", 0.05f, 0.04f, 0.1f, 0.09f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { "editor-levels-hot", 1.0f, 0.8f, 2.0f, 1.4f, 8.0f, -4.0f, 5.0f, -12.0f, 6.0f, -3.0f, 12.0f },
        { "editor-levels-extreme", 3.0f, 2.5f, 300.0f, 0.0f, 30.0f, -30.0f, 18.0f, -48.0f, 20.0f, -60.0f, -60.0f },
        { "editor-levels-cutting", 0.7f, 0.7f, 0.2f, 0.25f, 0.5f, -16.0f, -9.0f, -24.0f, -20.0f, 10.0f, 36.0f },
    };

    struct Render
    {
        juce::Image window, knob;
        juce::Rectangle<int> inputMeter, outputMeter;
    };

    std::vector<Render> renders;

    for (const auto& s : states)
    {
        SCOPED_TRACE (s.file);
        // The editor is built before the parameters are set, so each capture shows the editor
        // following values changed after its construction.
        VorlaZoralClipperEditor editor (processor);

        auto& tree = processor.parameterState;
        setPlainValue (*tree.getParameter (vorla::ids::threshold), s.threshold);
        setPlainValue (*tree.getParameter (vorla::ids::inputGainDb), s.input);
        setPlainValue (*tree.getParameter (vorla::ids::outputGainDb), s.output);
        setPlainValue (*tree.getParameter (vorla::ids::delta), s.delta);

        // Peaks go straight into the processor's meter store. The editor only sees them when
        // timerCallback copies them, and it is called here by hand rather than waiting for its
        // timer.
        processor.meterPeaks.inputLeft = s.inL;
        processor.meterPeaks.inputRight = s.inR;
        processor.meterPeaks.outputLeft = s.outL;
        processor.meterPeaks.outputRight = s.outR;
        processor.levelChangeOverlay.publish (s.boost, s.cut, s.change);
        editor.timerCallback();

        // Read after the tick, so the bar shows the meter's text for this state's levels.
        editor.tooltipBarText = editor.outputMeter->getTooltip();
        const auto image = renderComponent (editor);
        expectWindowAndPanel (image);
        writePng (image, s.file);

        // A close-up of the threshold knob at twice the size, on the panel colour.
        const auto knob = renderComponent (*editor.thresholdKnob, 2.0f, juce::Colour (0xff2c2c2e));
        writePng (knob, juce::String (s.file) + "-threshold-x2");

        // Meter bounds are kept with each capture, so every comparison uses the area the meter had
        // in that editor.
        renders.push_back ({ image, knob, editor.inputMeter->getBounds(), editor.outputMeter->getBounds() });
    }

    // Every state's levels show on both meters, and the knob's overlay
    // follows the published level change (the quiet state has none).
    const auto& quiet = renders.front();

    // Starts at 1 because index 0 is the quiet baseline; states and renders share indices, so
    // states[i] names render i.
    for (size_t i = 1; i < renders.size(); ++i)
    {
        SCOPED_TRACE (states[i].file);
        const auto& r = renders[i];
        EXPECT_TRUE (differWithin (quiet.window, r.window, r.inputMeter));
        EXPECT_TRUE (differWithin (quiet.window, r.window, r.outputMeter));
        // The whole close-up is compared, so a new threshold position also counts as a difference,
        // not only the overlay.
        EXPECT_TRUE (differWithin (quiet.knob, r.knob, quiet.knob.getBounds()));
    }
}

TEST_F (EditorRenderTest, UpdatePillAndModes)
{
    setFlags (false, false);
    // Fold mode 2, scope mode 3 and oversampling index 2 are the Phat 2, Off and 4x that the file
    // name records.
    setPlainValue (*processor.parameterState.getParameter (vorla::ids::foldMode), 2.0f);
    setPlainValue (*processor.parameterState.getParameter (vorla::ids::scopeDisplayMode), 3.0f);
    setPlainValue (*processor.parameterState.getParameter (vorla::ids::oversampling), 2.0f);

    VorlaZoralClipperEditor editor (processor);
    // Shows the pill directly, with no update check involved.
    editor.setUpdatePillVisible (true);

    const auto image = renderComponent (editor);
    expectWindowAndPanel (image);

    // The pill's faint orange fill.
    const auto pillCentre = editor.updatePill.getBounds().getCentre();
    // Sampled 8 px above the centre of the pill's bounds; the test only asks that red outweigh
    // blue there.
    const auto pill = image.getPixelAt (pillCentre.x, pillCentre.y - 8);
    EXPECT_GT (pill.getRed(), pill.getBlue());

    writePng (image, "editor-pill-phat2-off-4x");
}

TEST_F (EditorRenderTest, EachTabAtBothWidths)
{
    // A pad with a node off the corners, a flipped JFET, the OpAmp at "Retro"
    // and the Transformer off; the input strip bypassed, so its tab is dimmed.
    auto& tree = processor.parameterState;
    // The node is placed at x 0.35, y 0.6, and the same pair is used below to find it in the
    // capture.
    setPlainValue (*tree.getParameter (vorla::ids::saturationX), 0.35f);
    setPlainValue (*tree.getParameter (vorla::ids::saturationY), 0.6f);
    setPlainValue (*tree.getParameter (vorla::ids::jfetFlip), 1.0f);
    setPlainValue (*tree.getParameter (vorla::ids::opampMode), 1.0f);
    setPlainValue (*tree.getParameter (vorla::ids::xfmrMute), 1.0f);
    setPlainValue (*tree.getParameter (vorla::ids::preBypass), 1.0f);

    const char* const tabNames[] = { "input", "delta", "output", "saturation" };

    // Outer loop over the two widths, inner loop over the four tabs, giving eight captures named
    // by tab and width.
    for (const bool scopes : { false, true })
    {
        for (int tab = 0; tab < 4; ++tab)
        {
            const auto file = juce::String ("editor-tab-") + tabNames[tab] + (scopes ? "-1080" : "-544");
            SCOPED_TRACE (file);
            setFlags (scopes, false);
            // The tab is set before the editor is built, and the assert checks that the strip
            // opens on it.
            setPlainValue (*tree.getParameter (vorla::ids::eqCurrentTab), (float) tab);

            VorlaZoralClipperEditor editor (processor);
            ASSERT_EQ (editor.eqTabStrip->getCurrentTabIndex(), tab);

            const auto image = renderComponent (editor);
            expectWindowAndPanel (image);

            // The strip's rounded corner shows the window behind it.
            const auto strip = editor.eqTabStrip->getBounds();
            // The bottom-left pixel of the strip's bounds lies outside its rounded corner, so it
            // must show the window colour.
            EXPECT_EQ (image.getPixelAt (strip.getX(), strip.getBottom() - 1), juce::Colour (0xff1c1c1e));

            if (tab == 3)
            {
                auto& pad = *editor.eqTabStrip->getCurrentContentComponent();
                const auto padArea = vorla::pad::padArea (pad.getWidth(), pad.getHeight());
                // Maps the node from the pad's own coordinates to the editor's using the same
                // layout rules the pad uses, then rounds it to a pixel.
                const auto node = editor.getLocalPoint (&pad, vorla::pad::nodePosition (padArea, 0.35f, 0.6f)).roundToInt();
                EXPECT_EQ (image.getPixelAt (node.x, node.y), juce::Colour (0xfff5f5f7)); // the node's centre

                // Written at both widths under one name, so the 1080 pass, which runs second,
                // overwrites the 544 one.
                renderToPng (pad, "saturation-pad-x2", 2.0f, juce::Colour (0xff2c2c2e));
            }

            // writePng returns the file it wrote, and the check fails if nothing landed on disk.
            EXPECT_TRUE (writePng (image, file).existsAsFile());
        }
    }
}
