#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <memory>
#include <vector>

class VorlaZoralClipperProcessor;

// One published analysis result, copied whole by its readers.
struct SpectrumSnapshot
{
    int fftSize = 0;                // N of the spectra
    double sampleRate = 48000.0;    // rate of the analysed samples; bin k lies at k x sampleRate / N Hz
    std::vector<float> dry;         // N / 2 magnitudes of the dry signal, bins 0 to N / 2 - 1
    std::vector<float> processed;   // N / 2 magnitudes of the processed signal
    float peak = 0.0f;              // largest absolute processed sample analysed
};

// The analysis thread of an editor: about every 33 ms while enabled it takes
// the newest samples of the processor's analysis rings and publishes the
// magnitude spectra of the dry and the processed signal (linear, not
// normalised: each bin the mean of two half-overlapping Hann-windowed frames).
// Disabled, it only looks at its flag every 200 ms (at once on notify()).
//
// Readers (message thread) copy the result under spectrumLock:
//     const juce::ScopedLock lock (worker.spectrumLock);
//     if (worker.hasData) copy = worker.latestSnapshot;
class AnalyzerWorker : public juce::Thread
{
public:
    explicit AnalyzerWorker (VorlaZoralClipperProcessor& processorToAnalyse);
    // Stops the thread (stopAnalysis) when it still runs.
    ~AnalyzerWorker() override;

    // Asks the thread to end and waits for it: within 2000 ms as a rule (a
    // running pass gives up between its steps). A thread starved of CPU for
    // longer is waited for rather than killed in the middle of a pass, which
    // could leave the spectrum lock held or its buffers in use. Returns
    // whether it ended within the 2000 ms.
    bool stopAnalysis();

    void run() override;

    // One enabled pass of the loop, on the calling thread: reads the rings and
    // publishes a snapshot when the published sizes qualify. Returns whether
    // it published. Only one thread may run passes at a time.
    bool runAnalysisPass();

    // The spectrum of one stream: N / 2 magnitudes into out, the mean of the
    // transforms of the newest N samples and of the N samples ending N / 2
    // before them, both Hann-windowed. out is left empty for missing samples,
    // an N that is not a power of two above 3, or fewer than N + N / 2
    // available samples. A missing fft, or one of another size, is replaced by
    // a temporary one for this call.
    static void computeSpectrum (const float* samples, int available, int fftSize, std::vector<float>& out,
                                 juce::dsp::FFT* fft, std::vector<float>& windowedA, std::vector<float>& windowedB);

    VorlaZoralClipperProcessor& processor;

    std::unique_ptr<juce::dsp::FFT> fft;
    int fftSize = 0;
    std::vector<float> dryFrame, processedFrame;
    std::vector<float> dryMagnitudes, processedMagnitudes;
    std::vector<float> windowedA, windowedB;

    juce::CriticalSection spectrumLock;
    SpectrumSnapshot latestSnapshot;
    bool hasData = false;

    // Written by the message thread, read by the worker.
    std::atomic<bool> analyzerEnabled { true };

    static constexpr int activeWaitMs = 33;
    static constexpr int idleWaitMs = 200;
    static constexpr int stopTimeoutMs = 2000;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalyzerWorker)
};
