/*
 * Renders each of the three EQ graph strips over every scope display mode and checks a few pixels
 * of each picture. One fixture processor receives the same eight bands on every strip, is fed a
 * synthetic chord, and has its analyzer run once, so every panel draws from the same analysis
 * data. The loop then builds a fresh panel per strip and mode, saves it as a PNG and compares
 * pixels. Audio must be fed before the panels are built, because the check on `hasData` comes
 * first.
 */
#include "tests/eq/EqGraphTestSupport.h"

#include "editor/AnalyzerWorker.h"
#include "tests/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// Renders the three EQ graphs with bands of every type over each backdrop
// into PNG files under the build's test-output directory, for review, and
// checks what each picture must show.
using namespace vorla::test;

namespace
{
constexpr const char* prefixes[] = { vorla::ids::preBand, vorla::ids::clipBand, vorla::ids::outBand };
constexpr const char* modeNames[] = { "fft", "osc", "osc-a", "off" };

class EqGraphRender : public ::testing::Test
{
protected:
    VorlaZoralClipperProcessor processor;
    EqScopeBackdropState backdrop;
    std::unique_ptr<AnalyzerWorker> analyzer;

    void SetUp() override
    {
        // The 48 kHz rate and 512-sample block match the buffer that `feedAudio` builds.
        processor.prepareToPlay (48000.0, 512);
        // Set before the analyzer is made and before audio flows.
        processor.editorActive.store (true);
        analyzer = std::make_unique<AnalyzerWorker> (processor);
    }

    // A chord of sines with some noise, enough to fill the scope rings.
    void feedAudio()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // A fixed seed makes the noise, and so the saved pictures, the same on every run.
        juce::Random random (7);
        long n = 0;

        // 300 blocks of 512 samples are 153600 samples, 3.2 s at 48 kHz.
        for (int block = 0; block < 300; ++block)
        {
            for (int i = 0; i < 512; ++i, ++n)
            {
                const auto t = (double) n / 48000.0;
                const auto s = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                               + 0.15 * std::sin (2.0 * juce::MathConstants<double>::pi * 1375.0 * t)
                               + 0.05 * (random.nextDouble() * 2.0 - 1.0);
                buffer.setSample (0, i, (float) s);
                // The right channel is the left scaled by 0.8, so the two channels differ.
                buffer.setSample (1, i, (float) (0.8 * s));
            }

            processor.processBlock (buffer, midi);
        }

        // A single pass after all blocks, so the analyzer sees the whole fed history.
        analyzer->runAnalysisPass();
    }

    void setBands (const char* prefix)
    {
        struct B { int type; float freq, gain, q; int slope; bool bypass; };
        // Eight bands, one per slot, over types 0 to 6. The sixth is bypassed, and the first and
        // last carry non-zero slope indices.
        const B bands[] = { { 4, 40.0f, 0.0f, 0.9f, 3, false },   { 1, 120.0f, 4.0f, 0.7f, 0, false },
                            { 0, 400.0f, -6.0f, 1.5f, 0, false },  { 5, 1000.0f, 0.0f, 4.0f, 0, false },
                            { 6, 2500.0f, 3.0f, 0.8f, 0, false },  { 0, 5000.0f, 5.0f, 2.0f, 0, true },
                            { 2, 9000.0f, -3.0f, 0.7f, 0, false }, { 3, 16000.0f, 0.0f, 1.4f, 5, false } };

        for (int b = 0; b < 8; ++b)
        {
            EqBandSettings s;
            s.type = bands[b].type;
            s.freqHz = bands[b].freq;
            s.gainDb = bands[b].gain;
            s.q = bands[b].q;
            s.slopeIndex = bands[b].slope;
            s.bypass = bands[b].bypass;
            // `inUse` is set so each band is drawn and can be hit.
            s.inUse = true;
            writeBandParameters (processor.parameterState, prefix, b, s);
        }
    }
};
} // namespace

TEST_F (EqGraphRender, ThreeStripsOverEachBackdrop)
{
    for (auto* prefix : prefixes)
        setBands (prefix);

    // The delta strip is shown bypassed (dimmed, flat total curve).
    setPlainValue (*processor.parameterState.getParameter (vorla::ids::clipBypass), 1.0f);
    feedAudio();
    ASSERT_TRUE (analyzer->hasData);

    for (int mode = 0; mode < 4; ++mode)
    {
        setPlainValue (*processor.scopeDisplayModeParam, (float) mode);

        for (auto* prefix : prefixes)
        {
            SCOPED_TRACE (juce::String (prefix) + " " + modeNames[mode]);
            EqGraphPanel panel (processor.parameterState, processor, prefix, &backdrop, analyzer.get());
            panel.setBounds (0, 0, 780, 320);
            panel.setSelectedBand (2);
            panel.refreshSelectedBandWidgets();

            const auto image = renderComponent (panel);
            writePng (image, juce::String ("eq-graph-") + prefix + "-" + modeNames[mode]);

            // The strip named by `clipBand` is the one bypassed above, so its checks differ.
            const auto bypassed = juce::String (prefix) == vorla::ids::clipBand;
            const auto plot = panel.getPlotArea();

            // The panel colour at a corner, dimmed over a bypassed strip.
            if (bypassed)
            {
                // Compared against the plain panel colour: the bypass dimming must change the
                // corner pixel.
                EXPECT_NE (image.getPixelAt (4, 4), juce::Colour (0xff2c2c2e));
            }
            else
            {
                EXPECT_EQ (image.getPixelAt (4, 4), juce::Colour (0xff2c2c2e));
            }

            // Somewhere in the curve area the total curve's purple shows.
            int purple = 0;
            // Scans one column (x = 400) from top to bottom of the plot and counts pixels that are
            // red- and blue-heavy with little green.
            for (int y = (int) plot.getY(); y < (int) plot.getBottom(); ++y)
            {
                const auto c = image.getPixelAt (400, y);
                purple += c.getRed() > 100 && c.getBlue() > 140 && c.getGreen() < 140 ? 1 : 0;
            }
            // The bypassed strip is exempt because its dimmed curve need not pass the colour test.
            if (! bypassed)
            {
                EXPECT_GT (purple, 0);
            }

            // A backdrop changes the picture against "Off".
            if (mode < 3 && ! bypassed)
            {
                // Mode 3 is "off". The same panel is redrawn with no backdrop, then the tested
                // mode is restored before the next strip.
                setPlainValue (*processor.scopeDisplayModeParam, 3.0f);
                const auto off = renderComponent (panel);
                setPlainValue (*processor.scopeDisplayModeParam, (float) mode);
                int differing = 0;
                for (int y = 0; y < image.getHeight(); ++y)
                    for (int x = 0; x < image.getWidth(); ++x)
                        differing += image.getPixelAt (x, y) != off.getPixelAt (x, y) ? 1 : 0;
                // More than 500 differing pixels out of 780 x 320 counts as a visible backdrop.
                EXPECT_GT (differing, 500);
            }
        }
    }
}
