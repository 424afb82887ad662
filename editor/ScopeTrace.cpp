/*
 * Finds where each oscilloscope view of a linear history copy should end, so that a periodic
 * waveform stands still, and turns the shown samples into a drawable path. scopeTriggerSearch
 * first tries to match the stored 256-sample template against candidate starts in the recent
 * history, using a coarse scan, a sample-by-sample search and a parabolic fit. Without a usable
 * template it takes the newest rising zero crossing instead, and it captures a new template after
 * that fallback or after a weak match. buildScopeTracePath draws either a filled min/max envelope
 * or a Lanczos-interpolated line. readPublishedRing and copyScopeRings produce the oldest-first
 * copies that these routines read.
 */
#include "editor/ScopeTrace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SANITIZE_THREAD__)
 #define VORLA_THREAD_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define VORLA_THREAD_SANITIZER 1
 #endif
#endif

#if VORLA_THREAD_SANITIZER
// Declared by hand and resolved by the thread sanitizer runtime; only readPublishedRing calls it.
extern "C" void AnnotateBenignRaceSized (const char* file, int line, const volatile void* memory, unsigned long size,
                                         const char* description);
#endif

namespace vorla
{
namespace
{
constexpr int H = scopeHistoryLength;
constexpr int T = scopeTemplateLength;
// With this last start the matched window ends at H - 2, so the template path never yields an end
// beyond H - 2.
constexpr int lastStart = scopeLastCandidate;

// One search over a history copy: the normalised match of the template at a
// candidate start (the dot product over the window's root energy).
struct TriggerSearch
{
    const ScopeTriggerState& state;
    const float* history;
    // The candidate start whose energy sits at windowEnergies[0]; score indexes the energies
    // relative to it, so c must lie between firstCandidate and lastStart.
    int firstCandidate;

    // The 1e-12 keeps a silent window from dividing by zero. The template's own energy is left out
    // here and applied once, at the recapture test.
    float score (int c) const
    {
        const float* window = history + c;
        const float* tmpl = state.templateSamples.data();
        float dot = 0.0f;

        for (int k = 0; k < T; ++k)
            dot += tmpl[k] * window[k];

        const float energy = state.windowEnergies[(size_t) (c - firstCandidate)];
        return dot / std::sqrt (energy + 1.0e-12f);
    }
};

// The energy is summed in double and stored. A near-silent capture (energy at most 1e-6) is marked
// invalid, so the next search falls back to zero crossings.
void captureTemplate (ScopeTriggerState& state, const float* history, int end)
{
    const int first = std::max (0, end - T);
    state.templateSamples.assign (history + first, history + first + T);

    double energy = 0.0;

    for (float v : state.templateSamples)
        energy += (double) v * (double) v;

    state.templateEnergy = (float) energy;
    state.templateValid = state.templateEnergy > 1.0e-6f;
}

// Defaults to end H and fraction 0 when no crossing is found. Example: h[i-1] = -0.2 and h[i] =
// 0.6 give d = 0.8 and fraction 0.25 - 1 = -0.75, so the crossing lies at i - 0.75 and end is i +
// 1.
ScopeTriggerResult zeroCrossingFallback (const float* h, int window)
{
    ScopeTriggerResult result;
    // The scan reaches back only while the window still fits before the crossing, and never more
    // than 4096 samples. When window is at least H - 2, n is 0 and the loop does not run.
    const int n = juce::jlimit (0, 4096, (H - 2) - window);

    for (int i = H - 2; i >= H - 1 - n && n > 0; --i)
    {
        if (h[i - 1] < 0.0f && h[i] >= 0.0f)
        {
            const float d = h[i] - h[i - 1];
            result.end = i + 1;
            result.fraction = d > 1.0e-20f ? -h[i - 1] / d - 1.0f : 0.0f;
            return result;
        }
    }

    return result;
}

// The later-peak preference of the coarse scan: a later candidate nearly as
// good as the best, with a dip before and after it, replaces it (the last such
// one wins).
int preferLaterPeak (const std::vector<float>& scores, int bestIndex)
{
    const float best = scores[(size_t) bestIndex];

    // A non-positive or NaN best gives no meaningful 75 % or 98 % level, so the index is kept.
    if (! (best > 0.0f))
        return bestIndex;

    const float dipLevel = 0.75f * best, nearLevel = 0.98f * best;
    int chosen = bestIndex;
    bool dipSeen = false, runOpen = false;
    float runBest = 0.0f;
    int runBestIndex = -1;

    for (int i = bestIndex + 1; i < (int) scores.size(); ++i)
    {
        const float s = scores[(size_t) i];

        // A dip closes the open run, and that run wins only if its peak reached 98 % of best, so a
        // run still open at the end never wins. Example: scores 1.0, 0.5, 0.99, 0.97, 0.6 choose
        // index 2.
        if (s < dipLevel)
        {
            dipSeen = true;

            if (runOpen && runBest >= nearLevel)
                chosen = runBestIndex;

            runOpen = false;
        }
        else if (dipSeen)
        {
            if (! runOpen)
            {
                runOpen = true;
                runBest = s;
                runBestIndex = i;
            }
            else if (s > runBest)
            {
                runBest = s;
                runBestIndex = i;
            }
        }
    }

    return chosen;
}

// Fills windowEnergies for every candidate, scans a coarse grid, searches sample by sample around
// the winner, then fits a parabola for a sub-sample start. recapture is set when the best score,
// divided by the template's root energy (a value between -1 and 1), falls below 0.85.
ScopeTriggerResult templateSearch (ScopeTriggerState& state, const float* h, int s0, bool& recapture)
{
    const int candidates = lastStart - s0 + 1;
    state.windowEnergies.resize ((size_t) candidates);

    // A sliding sum in double: each step adds the sample entering the window and removes the one
    // leaving it, so all the energies take a single pass.
    double running = 0.0;

    for (int k = 0; k < T; ++k)
        running += (double) h[s0 + k] * (double) h[s0 + k];

    for (int c = s0; c <= lastStart; ++c)
    {
        if (c > s0)
            running += (double) h[c + T - 1] * (double) h[c + T - 1] - (double) h[c - 1] * (double) h[c - 1];

        // Rounding can leave the sum slightly negative, and NaN also fails this test; either
        // becomes 0, which keeps sqrt in score defined.
        if (! (running > 0.0))
            running = 0.0;

        state.windowEnergies[(size_t) (c - s0)] = (float) running;
    }

    int signChanges = 0;

    for (int k = 1; k < T; ++k)
        if ((state.templateSamples[(size_t) k] < 0.0f) != (state.templateSamples[(size_t) k - 1] < 0.0f))
            ++signChanges;

    const int span = lastStart - s0;
    // This keeps the coarse grid to about 1024 points: a span of 8000 gives spanStep 8.
    const int spanStep = span / 1024 + 1;
    int step;

    if (signChanges == 0)
    {
        step = std::min (128, std::max (8, spanStep));
    }
    else
    {
        // More sign changes give a shorter step. Four changes give (int) (510 / 4 * 0.25) = 31,
        // which is then limited to max(8, spanStep) but never set below spanStep. With spanStep 8
        // the step becomes 8.
        const int quarterHalfPeriod = (int) (510.0f / (float) signChanges * 0.25f);
        step = quarterHalfPeriod < spanStep ? spanStep : std::min (quarterHalfPeriod, std::max (8, spanStep));
    }

    const TriggerSearch search { state, h, s0 };

    state.coarseScores.clear();
    int bestIndex = 0;

    // bestIndex moves only on a strictly greater score, so ties keep the earliest grid point.
    for (int c = s0; c <= lastStart; c += step)
    {
        const float s = search.score (c);
        state.coarseScores.push_back (s);

        if (s > state.coarseScores[(size_t) bestIndex])
            bestIndex = (int) state.coarseScores.size() - 1;
    }

    const int chosen = preferLaterPeak (state.coarseScores, bestIndex);
    const int centre = s0 + step * chosen;

    int position = centre;
    float best = search.score (centre);

    // Covers every start within step - 1 of the coarse winner, clamped to the candidate range, so
    // no start the grid skipped is left out.
    for (int c = std::max (centre - (step - 1), s0); c <= std::min (centre + (step - 1), lastStart); ++c)
    {
        if (c == centre)
            continue;

        const float s = search.score (c);

        if (s > best)
        {
            best = s;
            position = c;
        }
    }

    // While the score fitWidth to the left stays within 0.2 % of best (a flat top), the fit span
    // doubles up to 32 and is kept inside the range. This fits the parabola over points whose
    // scores actually differ.
    int width = 2, fitWidth = 1;

    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (position - width >= s0 && position + width <= lastStart
            && best - search.score (position - fitWidth) < 0.002f * std::abs (best))
        {
            fitWidth = width;
            width *= 2;
        }
        else
        {
            break;
        }
    }

    double refined = position;

    // A vertex of the parabola through three scores. Example: left 0.8, best 1.0, right 0.9 with
    // fitWidth 1 give d = -0.3 and offset +0.167, toward the higher side.
    if (position - fitWidth >= s0 && position + fitWidth <= lastStart)
    {
        const float left = search.score (position - fitWidth);
        const float right = search.score (position + fitWidth);
        const float d = left + right - 2.0f * best;

        if (d < -1.0e-20f)
        {
            const float offset = juce::jlimit ((float) -fitWidth, (float) fitWidth, 0.5f * (float) fitWidth * (left - right) / d);
            refined = position + (double) offset;
        }
    }

    // The rounded start is clamped into range, and the remainder, limited to ±0.5, becomes the
    // view's sub-sample shift. The view ends where the matched window ends.
    const int start = juce::jlimit (s0, lastStart, juce::roundToInt (refined));

    ScopeTriggerResult result;
    result.fraction = juce::jlimit (-0.5f, 0.5f, (float) (refined - start));
    result.end = start + T;

    recapture = best / std::sqrt (state.templateEnergy + 1.0e-12f) < 0.85f;
    return result;
}

// Refines an extreme sample with the parabola through it and its neighbours,
// by at most half its value; `upward` for a maximum, else a minimum.
float refinedExtreme (float c, float l, float r, bool upward)
{
    const float d = l + r - 2.0f * c;

    // Example: c = 1, l = 0.5, r = 0.9 give d = -0.6 and a vertex of 1 + 0.16 / 4.8 = 1.033, below
    // the cap of 1.5.
    if (upward && l <= c && r <= c && d < -1.0e-20f)
        return std::min (c + 0.5f * std::abs (c), c - (l - r) * (l - r) / (8.0f * d));

    if (! upward && l >= c && r >= c && d > 1.0e-20f)
        return std::max (c - 0.5f * std::abs (c), c - (l - r) * (l - r) / (8.0f * d));

    return c;
}

struct EnvelopeScratch
{
    std::vector<float> upper, lower;
};

// Per-thread buffers reused across paints, so the envelope path allocates only when the column
// count grows.
EnvelopeScratch& envelopeScratch()
{
    static thread_local EnvelopeScratch scratch;
    return scratch;
}
} // namespace

ScopeTriggerResult scopeTriggerSearch (ScopeTriggerState& state, const float* history, int window, double sampleRate)
{
    window = juce::jlimit (0, H, window);
    const double lookbackSamples = sampleRate / 20.0;
    // At 48 kHz the lookback is 2400 samples and at 44.1 kHz it is 2205; rates below 40960 Hz use
    // 2048.
    const int lookback = lookbackSamples > 2048.0 ? (int) std::min (lookbackSamples, 8192.0) : 2048;
    // Candidates start no earlier than window - T, so the end (start + T) is never less than
    // window.
    const int s0 = std::max (lastStart - lookback, window - T > 0 ? window - T : 1);

    // Requires a valid, full-length, non-silent template and at least one candidate start.
    const bool useTemplate = state.templateValid && (int) state.templateSamples.size() == T
                             && state.templateEnergy > 1.0e-6f && window < lastStart - 1 && s0 <= lastStart;

    ScopeTriggerResult result;
    // Starts true, so the zero-crossing path always captures a new template.
    bool recapture = true;

    if (useTemplate)
        result = templateSearch (state, history, s0, recapture);
    else
        result = zeroCrossingFallback (history, window);

    // Keeps the end inside the history and long enough for the window, which captureTemplate
    // relies on.
    result.end = juce::jlimit (std::max (2, window), H, result.end);

    if (recapture)
        captureTemplate (state, history, result.end);

    return result;
}

float interpolatedPeak (const float* values, int start, int count)
{
    start = juce::jlimit (0, H, start);
    count = std::min (count, H - start);

    if (values == nullptr || count <= 0)
        return 0.0f;

    float largest = 0.0f;
    int index = start;

    for (int i = start; i < start + count; ++i)
    {
        if (std::abs (values[i]) > largest)
        {
            largest = std::abs (values[i]);
            index = i;
        }
    }

    float c = values[index];

    // Refines only when both neighbours are inside the history; the sign of c picks a maximum or a
    // minimum.
    if (index >= 1 && index <= H - 2)
        c = refinedExtreme (c, values[index - 1], values[index + 1], c >= 0.0f);

    // Taking the larger value means refinement never reports less than the raw magnitude.
    return std::max (std::abs (c), largest);
}

float PeakHoldFollower::update (float peak, double windowMs)
{
    return updateAt (peak, windowMs, juce::Time::getMillisecondCounter());
}

// A peak at or above the held level is taken at once and restarts the hold time. A lower peak
// starts the decay only after the hold time is exceeded and the peak is below 0.94406086 of the
// held level. The decay uses the time since the previous call: 0.5 s multiplies by 10^(-0.3),
// about 0.501. Unsigned subtraction keeps elapsed times right across counter wraparound.
float PeakHoldFollower::updateAt (float peak, double windowMs, uint32_t now)
{
    if (! started)
    {
        started = true;
        heldPeak = peak;
        peakTimeMs = lastUpdateMs = now;
    }
    else
    {
        const uint32_t previous = lastUpdateMs;
        lastUpdateMs = now;

        if (peak >= heldPeak)
        {
            heldPeak = peak;
            peakTimeMs = now;
        }
        else if ((double) (uint32_t) (now - peakTimeMs) > std::max (windowMs, 250.0) && peak < 0.94406086f * heldPeak)
        {
            const double elapsedSeconds = (double) (uint32_t) (now - previous) * 0.001;
            heldPeak = std::max ((float) (heldPeak * std::pow (10.0, -12.0 * elapsedSeconds / 20.0)), peak);
        }
    }

    return heldPeak > 1.0e-9f ? heldPeak : 1.0e-9f;
}

const std::array<std::array<float, 6>, 512>& lanczosKernelTable()
{
    static const auto table = []
    {
        std::array<std::array<float, 6>, 512> rows {};

        for (int q = 0; q < 512; ++q)
        {
            // Row q serves a position f = q / 512 past the base sample. Tap k weights sample base
            // + k by sinc(x) * sinc(x / 3) with x = k - f. Row 0 is 1 at the base sample and near
            // 0 elsewhere.
            const double f = q / 512.0;
            double weights[6];
            double sum = 0.0;

            for (int k = -2; k <= 3; ++k)
            {
                const double x = k - f;
                double w;

                // x near 0 takes the limit 1, avoiding 0 / 0.
                if (std::abs (x) < 1.0e-9)
                    w = 1.0;
                else if (std::abs (x) >= 3.0)
                    w = 0.0;
                else
                {
                    const double px = juce::MathConstants<double>::pi * x;
                    w = std::sin (px) / px * std::sin (px / 3.0) / (px / 3.0);
                }

                weights[k + 2] = w;
                sum += w;
            }

            // Dividing by the sum lets a constant signal pass unchanged.
            for (int k = 0; k < 6; ++k)
                rows[(size_t) q][(size_t) k] = (float) (std::abs (sum) > 1.0e-12 ? weights[k] / sum : weights[k]);
        }

        return rows;
    }();

    return table;
}

bool buildScopeTracePath (juce::Path& path, const float* values, int count, int window, juce::Rectangle<float> area,
                          float lineWidth, float gain, float fraction)
{
    path.clear();

    if (count <= 1 || window <= 0 || values == nullptr)
        return false;

    window = std::min (window, count);
    // perColumn is the number of samples per pixel column; there are at least 2 columns.
    const int columns = std::max (2, juce::roundToInt (area.getWidth()));
    const double perColumn = (double) window / (double) columns;
    const int first = count - window;
    const float centreY = area.getY() + area.getHeight() * 0.5f;
    // Leaves a 4 px margin, then uses 92 % of the half height. yOf clamps the gained value to ±1
    // so the trace stays inside the area.
    const float amplitude = (area.getHeight() * 0.5f - 4.0f) * 0.92f;
    const auto yOf = [&] (float x) { return centreY - amplitude * juce::jlimit (-1.0f, 1.0f, x * gain); };

    if (perColumn > 4.0)
    {
        auto& scratch = envelopeScratch();
        scratch.upper.resize ((size_t) columns);
        scratch.lower.resize ((size_t) columns);
        const float minimumBand = std::max (lineWidth, 1.0f);

        for (int i = 0; i < columns; ++i)
        {
            // Neighbouring ranges share an edge sample so the columns join. Example: perColumn 10
            // and fraction 0.3 give column 0 as samples 0..11 and column 1 as 10..21, after first.
            const int lo = juce::jlimit (0, count - 1, (int) std::floor (i * perColumn + fraction) + first);
            const int hi = juce::jlimit (0, count - 1, (int) std::ceil ((i + 1) * perColumn + fraction) + first);

            int maxIndex = lo, minIndex = lo;

            for (int k = lo + 1; k <= hi; ++k)
            {
                if (values[k] > values[maxIndex])
                    maxIndex = k;

                if (values[k] < values[minIndex])
                    minIndex = k;
            }

            float maximum = values[maxIndex], minimum = values[minIndex];

            if (maxIndex >= 1 && maxIndex <= count - 2)
                maximum = refinedExtreme (maximum, values[maxIndex - 1], values[maxIndex + 1], true);

            if (minIndex >= 1 && minIndex <= count - 2)
                minimum = refinedExtreme (minimum, values[minIndex - 1], values[minIndex + 1], false);

            float upper = yOf (maximum), lower = yOf (minimum);

            // A flat signal still shows a band at least minimumBand tall.
            if (lower - upper < minimumBand)
            {
                const float middle = 0.5f * (upper + lower);
                upper = middle - 0.5f * minimumBand;
                lower = middle + 0.5f * minimumBand;
            }

            scratch.upper[(size_t) i] = upper;
            scratch.lower[(size_t) i] = lower;
        }

        const auto xOf = [&] (int i) { return area.getX() + ((float) i + 0.5f) * area.getWidth() / (float) columns; };

        // The outline runs along the upper edge left to right and back along the lower edge,
        // closing a fillable shape.
        path.startNewSubPath (xOf (0), scratch.upper[0]);

        for (int i = 1; i < columns; ++i)
            path.lineTo (xOf (i), scratch.upper[(size_t) i]);

        for (int i = columns - 1; i >= 0; --i)
            path.lineTo (xOf (i), scratch.lower[(size_t) i]);

        path.closeSubPath();
        return true;
    }

    const auto& kernel = lanczosKernelTable();
    // Example: perColumn 1.5 gives 3 points per column.
    const int perPoint = juce::jlimit (1, 8, (int) std::ceil (2.0 * perColumn));
    const int points = columns * perPoint;
    // Maps t in (0, 1) onto samples first .. first + window - 1; it is at least 1.
    const double stretch = std::max (1, window - 1);

    for (int j = 0; j < points; ++j)
    {
        const double t = (j + 0.5) / points;
        const double p = stretch * t + first + fraction;
        int base = 0, phase = 0;

        // Positions beyond either end clamp to the end sample with phase 0.
        if (p < 0.0)
            base = 0;
        else if (p > count - 1)
            base = count - 1;
        else
        {
            base = (int) std::floor (p);
            // The fractional part in 512 steps, capped at row 511.
            phase = std::min (511, (int) ((p - base) * 512.0));
        }

        const auto& weights = kernel[(size_t) phase];
        float value = 0.0f;

        // Tap indices are clamped, so edge samples repeat instead of reading outside values.
        for (int k = -2; k <= 3; ++k)
            value += weights[(size_t) (k + 2)] * values[juce::jlimit (0, count - 1, base + k)];

        const juce::Point<float> point (area.getX() + (float) t * area.getWidth(), yOf (value));

        if (j == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    return false;
}

void drawScopeTrace (juce::Graphics& g, const float* values, int count, int window, juce::Colour colour,
                     juce::Path& path, juce::Rectangle<float> area, float lineWidth, float gain, float fraction)
{
    const bool filled = buildScopeTracePath (path, values, count, window, area, lineWidth, gain, fraction);

    // An empty path means buildScopeTracePath found nothing to draw.
    if (path.isEmpty())
        return;

    g.setColour (colour);

    if (filled)
        g.fillPath (path);
    else
        g.strokePath (path, juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Reads memory the audio thread writes without a lock; a copy may mix two
// consecutive blocks, which the views accept. Under the thread checker the
// ring's samples (and nothing else: not the copy it writes) are declared as
// read while written; a report cannot be suppressed by this function's name
// alone, as the checker often no longer knows the reader's stack when the
// audio thread's write comes second.
__attribute__ ((noinline)) void readPublishedRing (const float* ring, int mask, int start, int count, float* out) noexcept
{
    if (ring == nullptr || out == nullptr || count <= 0)
        return;

    const int size = mask + 1;
    // Masking works as a wrap only when mask + 1 is a power of two.
    start &= mask;

   #if VORLA_THREAD_SANITIZER
    AnnotateBenignRaceSized (__FILE__, __LINE__, ring, (unsigned long) size * sizeof (float), "published ring samples");
   #endif

    // Each run goes to the ring's end, then continues from index 0, so any count is copied in
    // order.
    while (count > 0)
    {
        const int run = std::min (count, size - start);
        std::memcpy (out, ring + start, (size_t) run * sizeof (float));
        out += run;
        count -= run;
        start = 0;
    }
}

void copyScopeRings (const ScopeHistory& history, std::vector<float>& left, std::vector<float>& right)
{
    left.resize ((size_t) ScopeHistory::ringSize);
    right.resize ((size_t) ScopeHistory::ringSize);

    // Reading a full ring length from the write index puts the oldest sample first. Both channels
    // use the same start, so they stay aligned.
    const int start = history.writeIndex.load (std::memory_order_acquire) & ScopeHistory::ringMask;
    readPublishedRing (history.left.data(), ScopeHistory::ringMask, start, ScopeHistory::ringSize, left.data());
    readPublishedRing (history.right.data(), ScopeHistory::ringMask, start, ScopeHistory::ringSize, right.data());
}
} // namespace vorla
