/*
 * Tests that the analysis worker turns what the processor's analysis FIFO has collected into a
 * spectrum snapshot. Each test prepares a real processor the way a host does, feeds it blocks,
 * then runs one analysis pass directly or lets the worker's thread run, and reads the snapshot
 * under spectrumLock. The tests cover: a bin-centred sine peaks in its bin at every rate and
 * factor; silence gives zeros; nothing is published before preparation or for unsuitable sizes;
 * computeSpectrum's frame averaging and input checks; the thread publishing while enabled and
 * stopping on request.
 */
#include "editor/AnalyzerWorker.h"

#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Prepares the processor like a host and feeds it a sine (or silence) of the
// given base-rate frequency with an editor present, long enough to fill the
// analysis read length.
void feedProcessor (VorlaZoralClipperProcessor& processor, double rate, int factorIndex, double frequency,
                    float amplitude)
{
    // The oversampling choice is set before preparation because the FIFO's fftSize and readLength
    // only exist once prepareToPlay has run. Index i means a factor of 1 << i.
    vorla::test::setPlain (processor, vorla::ids::oversampling, (float) factorIndex);
    processor.setRateAndBufferSizeDetails (rate, 512);
    processor.prepareToPlay (rate, 512);
    processor.editorActive.store (true);

    const int readLength = processor.analysisFifo.readLength.load();
    // readLength counts oversampled samples, so it is divided by the factor to get base-rate
    // samples, with 8192 spare. Example: factor index 2 and readLength R give R / 4 + 8192 base
    // samples to feed.
    const int baseSamples = readLength / (1 << factorIndex) + 8192;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // Whole 512-sample blocks are fed, so up to 511 extra samples may go in. The phase uses done +
    // i, which keeps the sine continuous across blocks.
    for (int done = 0; done < baseSamples; done += 512)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (done + i) / rate));

        processor.processBlock (buffer, midi);
    }
}

// The search starts at begin() + 1, so bin 0 (DC) never wins. The index is taken from begin(), so
// the result is the bin number itself.
int largestBin (const std::vector<float>& magnitudes)
{
    return (int) (std::max_element (magnitudes.begin() + 1, magnitudes.end()) - magnitudes.begin());
}

SpectrumSnapshot latestOf (AnalyzerWorker& worker, bool& hasData)
{
    // This takes the same lock the worker publishes under, so the flag and the snapshot copied
    // here belong to the same pass.
    const juce::ScopedLock lock (worker.spectrumLock);
    hasData = worker.hasData;
    return worker.latestSnapshot;
}
} // namespace

TEST (AnalyzerWorkerTest, SineAtABinCentrePeaksInThatBinAtEveryRateAndFactor)
{
    auto processor = vorla::test::makeProcessor();

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int factorIndex = 0; factorIndex < 4; ++factorIndex)
        {
            const double oversampledRate = rate * (1 << factorIndex);
            // The FFT size only exists after preparation: prepare once to learn it.
            vorla::test::setPlain (*processor, vorla::ids::oversampling, (float) factorIndex);
            processor->setRateAndBufferSizeDetails (rate, 512);
            processor->prepareToPlay (rate, 512);
            const int fftSize = processor->analysisFifo.fftSize.load();
            // The bin nearest 1 kHz is chosen and the frequency is rounded onto its centre, so no
            // energy leaks into neighbouring bins. Example at 48 kHz, factor 1: fftSize 16384
            // gives 1000 * 16384 / 48000 = 341.33, so bin 341, and 341 * 48000 / 16384 = 999.02
            // Hz.
            const int bin = (int) std::round (1000.0 * fftSize / oversampledRate);
            const double frequency = bin * oversampledRate / fftSize;

            feedProcessor (*processor, rate, factorIndex, frequency, 1.0f);

            // A new worker is made for each rate and factor, so hasData can only come from this
            // pass.
            AnalyzerWorker worker (*processor);
            ASSERT_TRUE (worker.runAnalysisPass());

            bool hasData = false;
            const auto snapshot = latestOf (worker, hasData);
            ASSERT_TRUE (hasData);
            EXPECT_EQ (snapshot.fftSize, fftSize);
            EXPECT_DOUBLE_EQ (snapshot.sampleRate, oversampledRate);
            // Only the N / 2 bins up to Nyquist are kept, for both the dry and the processed
            // spectrum.
            ASSERT_EQ (snapshot.dry.size(), (size_t) fftSize / 2);
            ASSERT_EQ (snapshot.processed.size(), (size_t) fftSize / 2);
            EXPECT_EQ (largestBin (snapshot.dry), bin) << rate << " x" << (1 << factorIndex);
            EXPECT_EQ (largestBin (snapshot.processed), bin) << rate << " x" << (1 << factorIndex);
            EXPECT_GT (snapshot.peak, 0.5f);
            EXPECT_LE (snapshot.peak, 1.0f);
        }
    }
}

TEST (AnalyzerWorkerTest, SilenceGivesZeros)
{
    auto processor = vorla::test::makeProcessor();
    feedProcessor (*processor, 48000.0, 0, 1000.0, 0.0f);

    AnalyzerWorker worker (*processor);
    ASSERT_TRUE (worker.runAnalysisPass());

    bool hasData = false;
    const auto snapshot = latestOf (worker, hasData);
    // 16384 is the FFT size the processor gives itself at 48 kHz without oversampling; the same
    // size is checked in the other tests.
    EXPECT_EQ (snapshot.fftSize, 16384);
    EXPECT_DOUBLE_EQ (snapshot.sampleRate, 48000.0);
    EXPECT_FLOAT_EQ (snapshot.peak, 0.0f);
    EXPECT_TRUE (std::all_of (snapshot.dry.begin(), snapshot.dry.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_TRUE (std::all_of (snapshot.processed.begin(), snapshot.processed.end(), [] (float v) { return v == 0.0f; }));
}

TEST (AnalyzerWorkerTest, NothingIsPublishedBeforeThePreparation)
{
    auto processor = vorla::test::makeProcessor();
    AnalyzerWorker worker (*processor);
    // A processor that has not been prepared reports a read length of 0, so the pass refuses and
    // publishes nothing.
    EXPECT_FALSE (worker.runAnalysisPass()); // read length 0
    EXPECT_FALSE (worker.hasData);

    // Unsuitable sizes skip the pass and keep the previous result.
    processor->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (worker.runAnalysisPass());
    // 100 samples cannot fill a 16384-point frame, so the pass is skipped.
    processor->analysisFifo.readLength.store (100);
    EXPECT_FALSE (worker.runAnalysisPass());
    // An FFT size of 3 is refused, as computeSpectrum also refuses n = 3 below, even though plenty
    // of samples are available.
    processor->analysisFifo.fftSize.store (3);
    processor->analysisFifo.readLength.store (100000);
    EXPECT_FALSE (worker.runAnalysisPass());
    // Skipped passes leave the snapshot from the first successful pass in place.
    EXPECT_TRUE (worker.hasData);
    EXPECT_EQ (worker.latestSnapshot.fftSize, 16384);
}

TEST (AnalyzerWorkerTest, ComputeSpectrumAveragesTwoHalfOverlappingFrames)
{
    const int n = 4096;
    // 1.5 N samples are exactly two frames with a hop of N / 2, at offsets 0 and 2048 for n =
    // 4096.
    const int available = n + n / 2;
    // The buffer is longer than `available`, so the function's result depends on the count it is
    // given and not on the vector's end.
    std::vector<float> samples ((size_t) available + 100);
    const int bin = 100;

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin (2.0f * juce::MathConstants<float>::pi * bin * (float) i / (float) n);

    std::vector<float> out, a, b;
    // An order-10 FFT has 1024 points, not n. The call must notice the mismatch and build an FFT
    // of its own.
    juce::dsp::FFT wrongSize (10);
    AnalyzerWorker::computeSpectrum (samples.data(), available, n, out, &wrongSize, a, b); // makes its own
    ASSERT_EQ (out.size(), (size_t) n / 2);
    EXPECT_EQ (largestBin (out), bin);
    // A full-scale sine under a Hann window: N / 4 in its bin.
    EXPECT_NEAR (out[(size_t) bin], n / 4.0f, n * 0.01f);

    struct Case
    {
        const float* samples;
        int available, n;
    };

    // The cases are: null samples, one sample short of two frames, a size of 3, and a size that is
    // not a power of two. `out` still holds the earlier result, so each refusal must also empty
    // it.
    for (const auto& c : { Case { nullptr, available, n }, Case { samples.data(), available - 1, n },
                           Case { samples.data(), available, 3 }, Case { samples.data(), available, 3000 } })
    {
        AnalyzerWorker::computeSpectrum (c.samples, c.available, c.n, out, nullptr, a, b);
        EXPECT_TRUE (out.empty());
    }
}

TEST (AnalyzerWorkerTest, ThreadPublishesWhileEnabledAndStopsPromptly)
{
    auto processor = vorla::test::makeProcessor();
    feedProcessor (*processor, 48000.0, 0, 1000.0, 0.5f);

    AnalyzerWorker worker (*processor);
    ASSERT_TRUE (worker.startThread (juce::Thread::Priority::low));

    // This polls for up to 2000 × 10 ms, about 20 s, and notifies the worker on each try in case
    // it is waiting for a wake-up.
    const auto waitForData = [&worker]
    {
        for (int i = 0; i < 2000; ++i)
        {
            worker.notify();
            {
                const juce::ScopedLock lock (worker.spectrumLock);
                if (worker.hasData)
                    return true;
            }
            juce::Thread::sleep (10);
        }
        return false;
    };

    ASSERT_TRUE (waitForData());

    // Disabled: no further results (but for the one of a pass that may be
    // under way, however long it takes), the last one stays readable.
    worker.analyzerEnabled.store (false);
    int resultsAfterDisabling = 0;

    for (int round = 0; round < 3; ++round)
    {
        {
            const juce::ScopedLock lock (worker.spectrumLock);
            worker.hasData = false;
        }

        worker.notify();
        juce::Thread::sleep (400);

        const juce::ScopedLock lock (worker.spectrumLock);
        resultsAfterDisabling += worker.hasData ? 1 : 0;
        EXPECT_EQ (worker.latestSnapshot.fftSize, 16384);
    }

    // Over three rounds, at most one result may appear, and only from a pass already under way
    // when analysis was disabled.
    EXPECT_LE (resultsAfterDisabling, 1);

    worker.analyzerEnabled.store (true);
    ASSERT_TRUE (waitForData());

    // stopAnalysis must return only once the thread has stopped, which the next check relies on.
    worker.stopAnalysis();
    EXPECT_FALSE (worker.isThreadRunning());
}
