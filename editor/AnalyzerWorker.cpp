/*
 * Turns the processor's analysis rings into published spectra, either on its own thread or on
 * whichever thread calls runAnalysisPass. Each pass copies the newest dry and processed samples
 * into member frames, turns each into a magnitude spectrum with computeSpectrum, and copies both
 * with the processed peak into latestSnapshot under spectrumLock. run() repeats passes every 33 ms
 * while analyzerEnabled is set and otherwise only waits; stopAnalysis() signals exit, wakes the
 * wait and blocks until the thread ends. The FFT object and work buffers are members reused from
 * pass to pass and rebuilt only when the published FFT size changes, which is why passes must not
 * overlap.
 */
#include "editor/AnalyzerWorker.h"

#include "editor/ScopeTrace.h"
#include "engine/VorlaZoralClipperProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// The Hann window of the last size asked for on this thread.
const std::vector<float>& hannWindow (int size)
{
    struct Cache
    {
        int size = 0;
        std::vector<float> window;
    };

    // Thread-local, so the worker thread and any other thread calling a pass each keep their own
    // window without locking.
    static thread_local Cache cache;

    // Rebuilt only when the size changes; the divisor size - 1 makes both ends zero, e.g. size 4
    // gives 0, 0.75, 0.75, 0.
    if (cache.size != size)
    {
        cache.window.resize ((size_t) size);

        for (int i = 0; i < size; ++i)
            cache.window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (double) (size - 1)));

        cache.size = size;
    }

    return cache.window;
}

// Exact for powers of two, which every caller checks first: 16384 gives order 14.
int orderOf (int size) { return juce::roundToInt (std::log2 ((double) size)); }

// The largest FFT size the worker accepts (the engine asks for 2^17 at most).
constexpr int largestFftSize = 1 << 20;
} // namespace

AnalyzerWorker::AnalyzerWorker (VorlaZoralClipperProcessor& processorToAnalyse)
    : juce::Thread ("Vorla_Analyzer"), processor (processorToAnalyse)
{
}

AnalyzerWorker::~AnalyzerWorker()
{
    stopAnalysis();
}

bool AnalyzerWorker::stopAnalysis()
{
    signalThreadShouldExit();
    notify();

    // A bounded wait first; on timeout an unbounded one, so the thread is never killed in the
    // middle of a pass and the result only tells whether it ended in time.
    if (waitForThreadToExit (stopTimeoutMs))
        return true;

    waitForThreadToExit (-1);
    return false;
}

void AnalyzerWorker::run()
{
    while (! threadShouldExit())
    {
        if (! analyzerEnabled.load (std::memory_order_relaxed))
        {
            // notify() cuts this wait short, so enabling the worker or stopping it takes effect at
            // once.
            wait (idleWaitMs);
            continue;
        }

        runAnalysisPass();
        wait (activeWaitMs);
    }
}

bool AnalyzerWorker::runAnalysisPass()
{
    auto& fifo = processor.analysisFifo;
    const int n = fifo.fftSize.load (std::memory_order_relaxed);
    const int readLength = fifo.readLength.load (std::memory_order_relaxed);

    // Two half-overlapping frames need n + n / 2 samples: n = 16384 requires readLength of at
    // least 24576.
    if (n <= 3 || n > largestFftSize || ! juce::isPowerOfTwo (n) || readLength < n + n / 2)
        return false;

    // The FFT is rebuilt only when the published size changes.
    if (n != fftSize || fft == nullptr)
    {
        fft = std::make_unique<juce::dsp::FFT> (orderOf (n));
        fftSize = n;
    }

    // The frames only grow, so a smaller later size reuses the storage.
    if ((int) dryFrame.size() < readLength)
        dryFrame.resize ((size_t) readLength);

    if ((int) processedFrame.size() < readLength)
        processedFrame.resize ((size_t) readLength);

    // Sizes and position are read once per pass; the storage never moves, and
    // the mask is kept inside it whatever a re-preparation is doing.
    const int ringSize = std::min (fifo.ringSize.load (std::memory_order_relaxed), AnalysisFifo::maxRingSize);
    const int mask = juce::jlimit (0, AnalysisFifo::maxRingSize - 1, fifo.mask.load (std::memory_order_relaxed));
    const int writePosition = fifo.writePosition.load (std::memory_order_acquire);
    float peak = 0.0f;
    int count = 0;

    if (ringSize > 0)
    {
        count = std::min (ringSize, readLength);
        // The oldest of the count newest samples, wrapped by the mask: ringSize 65536, mask 65535,
        // write position 100 and count 24576 give start 41060.
        const int start = (writePosition + ringSize - count) & mask;
        vorla::readPublishedRing (fifo.dryRing.data(), mask, start, count, dryFrame.data());
        vorla::readPublishedRing (fifo.processedRing.data(), mask, start, count, processedFrame.data());

        const auto range = juce::FloatVectorOperations::findMinAndMax (processedFrame.data(), count);
        // The peak is the larger magnitude of the processed frame's minimum and maximum.
        peak = std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
    }

    // Whatever the ring could not supply is zeroed, so no samples of an earlier pass remain in the
    // frames.
    std::fill (dryFrame.begin() + count, dryFrame.begin() + readLength, 0.0f);
    std::fill (processedFrame.begin() + count, processedFrame.begin() + readLength, 0.0f);

    // On the worker's own thread a stop request ends the pass between steps.
    const auto stopping = [this] { return juce::Thread::getCurrentThread() == this && threadShouldExit(); };

    if (stopping())
        return false;

    computeSpectrum (dryFrame.data(), readLength, n, dryMagnitudes, fft.get(), windowedA, windowedB);

    if (stopping())
        return false;

    computeSpectrum (processedFrame.data(), readLength, n, processedMagnitudes, fft.get(), windowedA, windowedB);

    double rate = fifo.sampleRate.load (std::memory_order_relaxed);

    // Written as a negation so that NaN also falls back to 48 kHz.
    if (! (rate > 0.0))
        rate = 48000.0;

    // The magnitude vectors are copied, so the worker can overwrite its own buffers next pass
    // while readers hold their copy.
    const juce::ScopedLock lock (spectrumLock);
    latestSnapshot.fftSize = n;
    latestSnapshot.sampleRate = rate;
    latestSnapshot.dry = dryMagnitudes;
    latestSnapshot.processed = processedMagnitudes;
    latestSnapshot.peak = peak;
    hasData = true;
    return true;
}

void AnalyzerWorker::computeSpectrum (const float* samples, int available, int n, std::vector<float>& out,
                                      juce::dsp::FFT* fftToUse, std::vector<float>& windowedA,
                                      std::vector<float>& windowedB)
{
    // Cleared first, so every rejected input leaves out empty.
    out.clear();

    if (samples == nullptr || n <= 3 || n > largestFftSize || ! juce::isPowerOfTwo (n) || available < n + n / 2)
        return;

    std::unique_ptr<juce::dsp::FFT> temporary;

    if (fftToUse == nullptr || fftToUse->getSize() != n)
    {
        temporary = std::make_unique<juce::dsp::FFT> (orderOf (n));
        fftToUse = temporary.get();
    }

    if ((int) windowedA.size() < 2 * n)
        windowedA.resize ((size_t) (2 * n));

    if ((int) windowedB.size() < 2 * n)
        windowedB.resize ((size_t) (2 * n));

    // The frequency-only transform works in place on 2n floats, so the upper half must be zero and
    // present.
    std::fill_n (windowedA.begin(), 2 * n, 0.0f);
    std::fill_n (windowedB.begin(), 2 * n, 0.0f);

    const auto& window = hannWindow (n);
    // Frame A is the last n samples and frame B ends n / 2 before it: with 24576 available and n
    // 16384 they start at 8192 and 0.
    juce::FloatVectorOperations::multiply (windowedA.data(), samples + (available - n), window.data(), n);
    juce::FloatVectorOperations::multiply (windowedB.data(), samples + (available - n - n / 2), window.data(), n);

    fftToUse->performFrequencyOnlyForwardTransform (windowedA.data(), true);
    fftToUse->performFrequencyOnlyForwardTransform (windowedB.data(), true);

    // Only bins 0 to n / 2 - 1 are kept, each the mean of the two frames' magnitudes.
    out.resize ((size_t) (n / 2));
    juce::FloatVectorOperations::add (out.data(), windowedA.data(), windowedB.data(), n / 2);
    juce::FloatVectorOperations::multiply (out.data(), 0.5f, n / 2);
}
