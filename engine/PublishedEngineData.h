#pragma once

#include <array>
#include <atomic>
#include <vector>

// Records the audio thread publishes for the editor side, and the flag the
// editor publishes for the audio thread. Every scalar is a lock-free 32-bit
// atomic (the flag a single byte): a reader sees the old or the new value of
// a field, never a mixture, and nobody waits. Apart from the write positions
// below there is no ordering between fields; readers must tolerate a frame
// that mixes consecutive blocks.
//
// The engine stores the levels and sizes with std::memory_order_relaxed. The
// two write positions (AnalysisFifo::writePosition, ScopeHistory::writeIndex)
// are stored with std::memory_order_release after the samples they cover, so
// a reader that loads them with acquire order (or plain load()) sees those
// samples; the samples themselves are plain floats the next block overwrites.

// Peak levels of the last processed block, linear amplitude (1 = full scale),
// measured at the oversampled rate. Input after the input gain and before the
// input EQ; output after the output gain and before the final clip (so it can
// exceed 1). For a mono block the right values repeat the left ones.
struct MeterPeaks
{
    std::atomic<float> inputLeft { 0.0f };
    std::atomic<float> inputRight { 0.0f };
    std::atomic<float> outputLeft { 0.0f };
    std::atomic<float> outputRight { 0.0f };

    void clear() noexcept
    {
        inputLeft.store (0.0f, std::memory_order_relaxed);
        inputRight.store (0.0f, std::memory_order_relaxed);
        outputLeft.store (0.0f, std::memory_order_relaxed);
        outputRight.store (0.0f, std::memory_order_relaxed);
    }
};

// The gain change drawn on the threshold knob, in dB: the held largest boost
// (0 or above), the held largest cut (0 or below) and the smoothed change.
struct LevelChangeOverlay
{
    std::atomic<float> maxDb { 0.0f };
    std::atomic<float> minDb { 0.0f };
    std::atomic<float> meanDb { 0.0f };

    void publish (float maxValue, float minValue, float meanValue) noexcept
    {
        maxDb.store (maxValue, std::memory_order_relaxed);
        minDb.store (minValue, std::memory_order_relaxed);
        meanDb.store (meanValue, std::memory_order_relaxed);
    }

    void clear() noexcept { publish (0.0f, 0.0f, 0.0f); }
};

// The spectrum analyser's tap at the oversampled rate: the mono mix after the
// input gain and input EQ (dry) and the mono mix of the final output
// (processed), each in a ring of ringSize samples.
//
// The ring storage is allocated once, at the largest ring size any sample rate
// can ask for, when the processor is built, and never moves or shrinks: a
// reader may index it with the published mask at any time, even while the
// processor is being prepared again. The logical ring length is ringSize, not
// the vectors' size().
//
// A reader takes the newest count = min(readLength, ringSize) samples, oldest
// first: copy[j] = ring[(start + j) & mask], start = (ringSize + writePosition
// - count) & mask; it uses the rings only when fftSize > 3 and readLength is
// at least fftSize + fftSize / 2.
struct AnalysisFifo
{
    static constexpr int maxRingSize = 1 << 18;

    std::vector<float> dryRing;
    std::vector<float> processedRing;

    std::atomic<int> writePosition { 0 };
    std::atomic<int> fftSize { 16384 };
    std::atomic<int> ringSize { 1 };
    std::atomic<int> mask { 0 };
    std::atomic<int> readLength { 0 };
    // The oversampled rate the rings are written at, stored with the FFT
    // size: the analyser thread reads it here instead of asking the
    // processor, whose host rate a re-preparation may be writing.
    std::atomic<double> sampleRate { 48000.0 };

    AnalysisFifo() : dryRing ((size_t) maxRingSize, 0.0f), processedRing ((size_t) maxRingSize, 0.0f) {}
};

// The oscilloscope tap: final output left and right at the oversampled rate
// (the right ring repeats the left one for a mono block). Readers copy all
// ringSize samples oldest first: copy[i] = ring[(writeIndex + i) & ringMask].
struct ScopeHistory
{
    static constexpr int ringSize = 131072;
    static constexpr int ringMask = ringSize - 1;

    std::array<float, ringSize> left {};
    std::array<float, ringSize> right {};
    std::atomic<int> writeIndex { 0 };
};

static_assert (std::atomic<float>::is_always_lock_free, "published levels must be lock-free");
static_assert (std::atomic<int>::is_always_lock_free, "published positions must be lock-free");
static_assert (std::atomic<double>::is_always_lock_free, "the published rate must be lock-free");
static_assert (std::atomic<bool>::is_always_lock_free, "the editor flag must be lock-free");
static_assert (sizeof (std::atomic<bool>) == 1, "the editor flag is a single byte");
