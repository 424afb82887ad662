#pragma once

#include <JuceHeader.h>

#include "engine/PublishedEngineData.h"

#include <array>
#include <cstdint>
#include <vector>

// The oscilloscope routines shared by the scope panel and the EQ graph's
// scope backdrop. They work on linear copies of the processor's scope rings,
// oldest sample first (index 0 oldest, scopeHistoryLength - 1 newest), and
// run on the message thread inside paint.
namespace vorla
{
constexpr int scopeHistoryLength = ScopeHistory::ringSize; // 131072
constexpr int scopeTemplateLength = 256;
constexpr int scopeLastCandidate = scopeHistoryLength - scopeTemplateLength - 2; // 130814

// The template tracker of one view: a remembered 256-sample waveform that the
// next search looks for, so that a periodic waveform stands still.
struct ScopeTriggerState
{
    std::vector<float> templateSamples;
    std::vector<float> windowEnergies; // scratch: energy of the window at each candidate start
    std::vector<float> coarseScores;   // scratch: scores of the coarse candidates
    float templateEnergy = 0.0f;
    bool templateValid = false;
};

struct ScopeTriggerResult
{
    int end = scopeHistoryLength; // one past the newest sample to show
    float fraction = 0.0f;        // sub-sample offset of the view
};

// Where the shown stretch of a history copy (scopeHistoryLength floats) ends:
// the best match of the template among the newest samples (a lookback of
// rate / 20 samples, 2048 to 8192), or, without a usable template, the newest
// rising zero crossing. The template is captured afresh after a fallback and
// whenever the match scores below 0.85. `window` is at most the history length.
ScopeTriggerResult scopeTriggerSearch (ScopeTriggerState& state, const float* history, int window, double sampleRate);

// The largest magnitude among values[start .. start + count - 1] of a history
// copy, raised by a parabola through the peak sample and its neighbours (by at
// most half its value). 0 for an empty range.
float interpolatedPeak (const float* values, int start, int count);

// Holds the largest peak for the window length (at least 250 ms), then lets
// it fall at 12 dB per second, never below the current peak.
struct PeakHoldFollower
{
    float heldPeak = 0.0f;
    uint32_t peakTimeMs = 0;
    uint32_t lastUpdateMs = 0;
    bool started = false;

    // Returns the held level, at least 1e-9.
    float update (float peak, double windowMs);
    // The same at an explicit time of the millisecond counter.
    float updateAt (float peak, double windowMs, uint32_t nowMs);
};

// The Lanczos (a = 3) interpolation weights: 512 phases x 6 taps for the
// samples at offsets -2 .. 3, each row normalised to a sum of 1.
const std::array<std::array<float, 6>, 512>& lanczosKernelTable();

// The trace of one channel over values[count - window .. count - 1] shifted by
// `fraction` samples, built into `path` (cleared first): a closed min/max
// envelope when more than 4 samples share a pixel column (returns true: the
// path is to be filled), else an interpolated line of up to 8 points per
// column (returns false: the path is to be stroked). The path stays empty
// when there is nothing to draw.
bool buildScopeTracePath (juce::Path& path, const float* values, int count, int window, juce::Rectangle<float> area,
                          float lineWidth, float gain, float fraction);

// Draws the trace of buildScopeTracePath in the colour: the envelope filled,
// the line stroked with the given width.
void drawScopeTrace (juce::Graphics& g, const float* values, int count, int window, juce::Colour colour,
                     juce::Path& path, juce::Rectangle<float> area, float lineWidth, float gain, float fraction);

// Copies `count` samples of a ring, starting at ring index `start` and
// wrapping with `mask`, into out. Used for every read of the rings the audio
// thread writes; such a copy may join samples of two consecutive blocks.
void readPublishedRing (const float* ring, int mask, int start, int count, float* out) noexcept;

// Both scope rings copied oldest first into left and right (resized to the
// ring length, keeping their capacity).
void copyScopeRings (const ScopeHistory& history, std::vector<float>& left, std::vector<float>& right);
} // namespace vorla
