/*
 * Drives the spectrum and scope panels, and a whole editor, from a processor fed with known
 * signals. Each case gets a fresh processor, so no ring or analysis state carries over. One
 * analysis pass is run by hand before the off-screen renders. The checks count pixels close to the
 * expected trace colours, which shows that curves were drawn, before the images are written out.
 */
#include "editor/ScopePanel.h"
#include "editor/SpectrumPanel.h"
#include "editor/VorlaZoralClipperEditor.h"

#include "engine/VorlaZoralClipperProcessor.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/EditorRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Renders the spectrum and scope panels fed with known signals into PNG files
// under the build's test-output directory for review.
using namespace vorla::test;

namespace
{
using Signal = std::function<float (int sample)>;

// Runs 150000 samples of the signal (both channels, the right one at half
// level) through the processor with an editor present: enough to fill the
// scope rings and the analysis read length.
void feed (VorlaZoralClipperProcessor& processor, const Signal& signal)
{
    // The rate is told before preparing. The editorActive flag lets processBlock write the scope
    // rings and the analysis FIFO, which stay still while the flag is false.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    processor.editorActive.store (true);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // Only whole blocks are processed: 293 blocks of 512, the last ending at sample 150015, which
    // is why the noise table holds 150512 values.
    for (int done = 0; done < 150000; done += 512)
    {
        for (int i = 0; i < 512; ++i)
        {
            const float v = signal (done + i);
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, 0.5f * v);
        }

        processor.processBlock (buffer, midi);
    }
}

// A pixel counts when each of its red, green and blue values is within 11 of the colour; alpha is
// ignored.
int countPixelsNear (const juce::Image& image, juce::Colour colour)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);

            if (std::abs (c.getRed() - colour.getRed()) < 12 && std::abs (c.getGreen() - colour.getGreen()) < 12
                && std::abs (c.getBlue() - colour.getBlue()) < 12)
                ++count;
        }
    }

    return count;
}

// The colours the trace checks look for, each a blend from the dark background 0xff1c1c1e toward a
// trace hue. The pixel thresholds pass only if the panels draw close to these colours.
const juce::Colour dryTrace = juce::Colour (0xff1c1c1e).interpolatedWith (juce::Colour (0xff4fae6e), 0.9f);
const juce::Colour processedTrace = juce::Colour (0xff1c1c1e).interpolatedWith (juce::Colour (0xffd05a52), 0.92f);
const juce::Colour leftTrace = juce::Colour (0xff1c1c1e).interpolatedWith (juce::Colour (0xff4fae6e), 0.92f);
} // namespace

TEST (SignalViewRenderTest, PanelsWithSineSquareAndNoise)
{
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    std::vector<float> noise (150000 + 512); // the feed runs whole blocks past 150000
    // Seed 42 makes the noise, and so its images, the same on every run; the values are uniform in
    // ±0.5.
    juce::Random random (42);

    for (auto& v : noise)
        v = 0.5f * (random.nextFloat() * 2.0f - 1.0f);

    struct Case
    {
        const char* name;
        Signal signal;
    };

    const Case cases[] = {
        { "sine", [twoPi] (int n) { return 0.7f * (float) std::sin (twoPi * 440.0 * n / 48000.0); } },
        { "square", [twoPi] (int n) { return std::sin (twoPi * 220.0 * n / 48000.0) >= 0.0 ? 0.6f : -0.6f; } },
        { "noise", [&noise] (int n) { return noise[(size_t) n]; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = std::make_unique<VorlaZoralClipperProcessor>();
        feed (*processor, c.signal);

        AnalyzerWorker worker (*processor);
        // A pass needs the filled analysis FIFO, and the panels then read its result through the
        // worker.
        ASSERT_TRUE (worker.runAnalysisPass());

        SpectrumPanel spectrum (*processor, &worker);
        spectrum.setBounds (0, 0, 528, 289);
        const auto spectrumImage = renderComponent (spectrum);
        // More than 200 pixels must lie near either the dry or the processed trace.
        EXPECT_GT (countPixelsNear (spectrumImage, dryTrace) + countPixelsNear (spectrumImage, processedTrace), 200);
        EXPECT_TRUE (writePng (spectrumImage, juce::String ("spectrum-") + c.name).existsAsFile());

        spectrum.dBScale = false;
        EXPECT_TRUE (renderToPng (spectrum, juce::String ("spectrum-linear-") + c.name).existsAsFile());

        ScopePanel scope (*processor, worker, processor->oscilloscopeWindowMsParam);
        scope.setBounds (0, 0, 528, 407);
        // The first render captures the trigger template, so only the second image shows a
        // triggered trace.
        renderComponent (scope); // the trigger captures its template
        const auto scopeImage = renderComponent (scope);
        EXPECT_GT (countPixelsNear (scopeImage, leftTrace), 200);
        EXPECT_TRUE (writePng (scopeImage, juce::String ("scope-") + c.name).existsAsFile());
    }
}

TEST (SignalViewRenderTest, EditorWithLargeScopes)
{
    auto processor = std::make_unique<VorlaZoralClipperProcessor>();
    setPlainValue (*processor->parameterState.getParameter (vorla::ids::showScopes), 1.0f);
    setPlainValue (*processor->parameterState.getParameter (vorla::ids::threshold), -6.0f);
    feed (*processor, [] (int n) { return 0.9f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * n / 48000.0); });

    VorlaZoralClipperEditor editor (*processor);
    ASSERT_NE (editor.analyzer, nullptr);
    // The editor's analyser thread is stopped and one pass is run by hand, so the render sees a
    // finished result without racing the thread.
    editor.analyzer->stopAnalysis();
    ASSERT_TRUE (editor.analyzer->runAnalysisPass());

    const auto image = renderComponent (editor);
    EXPECT_EQ (image.getWidth(), 1080);
    // Each trace colour is counted only inside its own panel's layout area: 1 for the spectrum and
    // 3 for the scope.
    EXPECT_GT (countPixelsNear (image.getClippedImage (editor.editorLayoutArea (1)), processedTrace), 100);
    EXPECT_GT (countPixelsNear (image.getClippedImage (editor.editorLayoutArea (3)), leftTrace), 100);
    EXPECT_TRUE (writePng (image, "editor-large-scopes").existsAsFile());
}
