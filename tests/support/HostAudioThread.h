#pragma once

#include "engine/VorlaZoralClipperProcessor.h"

#include <JuceHeader.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace vorla::test
{
// An audio thread as a host runs one: blocks of a 440 Hz tone (the right
// channel inverted) through the processor, each under its callback lock, so
// that a re-preparation on another thread never overlaps a block. Prepares the
// processor at 48 kHz first and releases it when stopped.
class HostAudioThread
{
public:
    explicit HostAudioThread (VorlaZoralClipperProcessor& p, int samplesPerBlock = 256) : processor (p), blockSize (samplesPerBlock)
    {
        {
            const juce::ScopedLock lock (processor.getCallbackLock());
            processor.prepareToPlay (48000.0, blockSize);
        }

        thread = std::thread ([this] { run(); });
    }

    ~HostAudioThread()
    {
        stop = true;
        thread.join();
        processor.releaseResources();
    }

    int blocksProcessed() const { return blocks.load(); }

    // Waits until `count` more blocks have run (for at most 20 s).
    void waitForBlocks (int count) const
    {
        const int target = blocks.load() + count;

        for (int i = 0; i < 20000 && blocks.load() < target; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        const double twoPi = 2.0 * juce::MathConstants<double>::pi;

        while (! stop.load())
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto v = (float) (0.8 * std::sin (phase));
                phase = std::fmod (phase + twoPi * 440.0 / 48000.0, twoPi);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, -v);
            }

            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }

            ++blocks;
            std::this_thread::yield();
        }
    }

    VorlaZoralClipperProcessor& processor;
    const int blockSize;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};
} // namespace vorla::test
