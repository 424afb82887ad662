#include "editor/ScopeTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int H = vorla::scopeHistoryLength;

bool endsClosed (const juce::Path& path)
{
    juce::Path::Iterator it (path);
    bool closed = false;

    while (it.next())
        closed = it.elementType == juce::Path::Iterator::closePath;

    return closed;
}

int pathPointCount (const juce::Path& path)
{
    int count = 0;
    juce::Path::Iterator it (path);

    while (it.next())
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            ++count;

    return count;
}

// A history copy of a sine whose newest sample is absolute sample `newest`.
std::vector<float> sineHistory (double periodSamples, long long newest, float amplitude = 0.8f)
{
    std::vector<float> h ((size_t) H);

    for (int i = 0; i < H; ++i)
    {
        const double t = (double) (newest - (H - 1) + i);
        h[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * t / periodSamples);
    }

    return h;
}
} // namespace

TEST (ScopeTraceTest, InterpolatedPeakFollowsTheParabolaThroughThePeak)
{
    struct Case
    {
        float left, centre, right, expected;
    };

    const Case cases[] = {
        { 0.0f, 1.0f, 0.0f, 1.0f },
        { 0.5f, 1.0f, 0.9f, 1.0f + 0.16f / 4.8f },
        { -0.5f, -1.0f, -0.9f, 1.0f + 0.16f / 4.8f },
        { 0.99f, 1.0f, 0.99f, 1.0f },           // flat top: vertex at the sample
        { 0.0f, -1.0f, 0.0f, 1.0f },
        { 0.999f, 1.0f, 0.0f, 1.0f + 0.998001f / 8.008f }, // vertex well off the sample
    };

    for (const auto& c : cases)
    {
        std::vector<float> v ((size_t) H, 0.0f);
        v[1000] = c.left;
        v[1001] = c.centre;
        v[1002] = c.right;
        const float peak = vorla::interpolatedPeak (v.data(), 900, 200);
        EXPECT_GE (peak, std::abs (c.centre));
        EXPECT_LE (peak, 1.5f * std::abs (c.centre));

        EXPECT_NEAR (peak, c.expected, 1.0e-5f) << c.left << " " << c.right;
    }

    // Empty ranges and a peak on the first sample (no left neighbour).
    std::vector<float> v ((size_t) H, 0.0f);
    v[0] = 0.7f;
    v[1] = 0.6f;
    EXPECT_FLOAT_EQ (vorla::interpolatedPeak (v.data(), 0, 0), 0.0f);
    EXPECT_FLOAT_EQ (vorla::interpolatedPeak (v.data(), 0, 10), 0.7f);
    EXPECT_FLOAT_EQ (vorla::interpolatedPeak (v.data(), H, 10), 0.0f);
}

TEST (ScopeTraceTest, PeakHoldHoldsThenFallsAtTwelveDbPerSecond)
{
    vorla::PeakHoldFollower follower;
    EXPECT_FLOAT_EQ (follower.updateAt (1.0f, 10.0, 1000), 1.0f);

    uint32_t now = 1000;
    float held = 1.0f;

    while (now < 1000 + 250)
    {
        now += 10;
        held = follower.updateAt (0.5f, 10.0, now);
        EXPECT_FLOAT_EQ (held, 1.0f) << now;
    }

    // Past the hold: a fall of 1.2 dB per 100 ms.
    const float before = held;
    for (int i = 0; i < 10; ++i)
        held = follower.updateAt (0.5f, 10.0, now += 10);

    EXPECT_NEAR (20.0f * std::log10 (before / held), 1.2f, 0.13f);

    // The fall ends once the held level is within 0.5 dB of the peak, and stays there.
    for (int i = 0; i < 1000; ++i)
        held = follower.updateAt (0.5f, 10.0, now += 10);

    EXPECT_GE (held, 0.5f);
    EXPECT_LT (held, 0.5f / 0.94406086f);
    EXPECT_FLOAT_EQ (follower.updateAt (0.5f, 10.0, now += 1000), held);

    // A larger peak is taken at once; silence never returns less than 1e-9.
    EXPECT_FLOAT_EQ (follower.updateAt (2.0f, 10.0, now += 10), 2.0f);
    vorla::PeakHoldFollower silent;
    EXPECT_FLOAT_EQ (silent.updateAt (0.0f, 10.0, 5), 1.0e-9f);
}

TEST (ScopeTraceTest, TriggerWithoutACrossingShowsTheNewestSamples)
{
    vorla::ScopeTriggerState state;
    const std::vector<float> constant ((size_t) H, 0.25f);
    const auto result = vorla::scopeTriggerSearch (state, constant.data(), 480, 48000.0);

    EXPECT_EQ (result.end, H);
    EXPECT_FLOAT_EQ (result.fraction, 0.0f);
    ASSERT_EQ (state.templateSamples.size(), (size_t) vorla::scopeTemplateLength);
    EXPECT_TRUE (state.templateValid);
    EXPECT_NEAR (state.templateEnergy, 256.0f * 0.0625f, 1.0e-3f);

    // Silence captures no usable template.
    vorla::ScopeTriggerState silentState;
    const std::vector<float> silence ((size_t) H, 0.0f);
    EXPECT_EQ (vorla::scopeTriggerSearch (silentState, silence.data(), 480, 48000.0).end, H);
    EXPECT_FALSE (silentState.templateValid);
}

TEST (ScopeTraceTest, ZeroCrossingFallbackFindsTheNewestRisingCrossing)
{
    std::vector<float> h ((size_t) H, -1.0f);
    std::fill (h.begin() + 131000, h.end(), 1.0f);
    h[130999] = -0.25f;
    h[131000] = 0.75f;

    vorla::ScopeTriggerState state;
    const auto result = vorla::scopeTriggerSearch (state, h.data(), 480, 48000.0);
    EXPECT_EQ (result.end, 131001);
    EXPECT_FLOAT_EQ (result.fraction, 0.25f - 1.0f);

    // A crossing further back than the search reaches (4096 samples) is not found.
    std::vector<float> old ((size_t) H, 1.0f);
    std::fill (old.begin(), old.begin() + 120000, -1.0f);
    vorla::ScopeTriggerState other;
    EXPECT_EQ (vorla::scopeTriggerSearch (other, old.data(), 480, 48000.0).end, H);
}

TEST (ScopeTraceTest, TriggerKeepsAPeriodicWaveformStill)
{
    struct Case
    {
        double period;
        int window;
        double rate;
    };

    // Periods that are no whole number of samples, at several rates and windows.
    const Case cases[] = { { 108.8435, 480, 48000.0 }, { 37.3, 240, 48000.0 }, { 871.2, 4800, 384000.0 },
                           { 23.77, 1920, 20000.0 } };

    for (const auto& c : cases)
    {
        vorla::ScopeTriggerState state;
        long long newest = 500000;
        std::vector<double> phases;

        for (int frame = 0; frame < 12; ++frame)
        {
            newest += 1600 + frame * 7; // blocks of varying length between frames
            const auto h = sineHistory (c.period, newest);
            const auto result = vorla::scopeTriggerSearch (state, h.data(), c.window, c.rate);

            ASSERT_GE (result.end, c.window);
            ASSERT_LE (result.end, H);

            // The absolute time at the right edge of the view, as a phase of the period.
            const double edge = (double) (newest - (H - 1) + result.end) + result.fraction;
            phases.push_back (std::fmod (edge, c.period));
        }

        // From the second frame on (the first captures the template) the edge keeps its phase.
        for (size_t i = 2; i < phases.size(); ++i)
        {
            double drift = std::abs (phases[i] - phases[1]);
            drift = std::min (drift, c.period - drift);
            EXPECT_LT (drift, 0.05 * c.period) << c.period << " frame " << i;
        }
    }
}

TEST (ScopeTraceTest, TriggerUsesTheTemplateOnlyForWindowsItCanSearch)
{
    // A sine with a rising crossing near the newest samples: a window of
    // 130813 or more takes the zero crossing even with a valid template.
    const auto h = sineHistory (100.0, 1000000);
    vorla::ScopeTriggerState fallbackOnly;
    const auto expected = vorla::scopeTriggerSearch (fallbackOnly, h.data(), 130900, 48000.0);

    vorla::ScopeTriggerState state;
    vorla::scopeTriggerSearch (state, h.data(), 480, 48000.0);
    ASSERT_TRUE (state.templateValid);
    const auto result = vorla::scopeTriggerSearch (state, h.data(), 130900, 48000.0);
    EXPECT_EQ (result.end, expected.end);
    EXPECT_FLOAT_EQ (result.fraction, expected.fraction);
    EXPECT_GE (result.end, 130900);
}

TEST (ScopeTraceTest, TraceIsAnEnvelopeOrALineBySamplesPerColumn)
{
    std::vector<float> v (2000);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = std::sin ((float) i * 0.05f);

    const juce::Rectangle<float> area (0.0f, 0.0f, 100.0f, 80.0f);
    juce::Path path;

    // 1000 samples over 100 columns: a closed band of two edges.
    EXPECT_TRUE (vorla::buildScopeTracePath (path, v.data(), 2000, 1000, area, 1.5f, 1.0f, 0.0f));
    EXPECT_EQ (pathPointCount (path), 200);
    EXPECT_TRUE (endsClosed (path));

    // 300 samples over 100 columns: a line of 6 points per column.
    EXPECT_FALSE (vorla::buildScopeTracePath (path, v.data(), 2000, 300, area, 1.5f, 1.0f, 0.0f));
    EXPECT_EQ (pathPointCount (path), 600);

    // Few samples: 1 point per column at least, 8 at most.
    EXPECT_FALSE (vorla::buildScopeTracePath (path, v.data(), 2000, 20, area, 1.5f, 1.0f, 0.0f));
    EXPECT_EQ (pathPointCount (path), 100);
    EXPECT_FALSE (vorla::buildScopeTracePath (path, v.data(), 2000, 400, area, 1.5f, 1.0f, 0.0f));
    EXPECT_EQ (pathPointCount (path), 800);

    // Nothing to draw.
    EXPECT_FALSE (vorla::buildScopeTracePath (path, v.data(), 1, 300, area, 1.5f, 1.0f, 0.0f));
    EXPECT_TRUE (path.isEmpty());
    EXPECT_FALSE (vorla::buildScopeTracePath (path, v.data(), 2000, 0, area, 1.5f, 1.0f, 0.0f));
    EXPECT_TRUE (path.isEmpty());
}

TEST (ScopeTraceTest, TraceStaysInsideItsAreaAndKeepsTheBandVisible)
{
    std::vector<float> loud (4000, 0.0f);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = (i % 2 == 0) ? 5.0f : -5.0f; // far beyond full scale

    const juce::Rectangle<float> area (10.0f, 20.0f, 200.0f, 100.0f);
    juce::Path path;
    vorla::buildScopeTracePath (path, loud.data(), 4000, 4000, area, 1.5f, 1.0f, 0.0f);
    const auto bounds = path.getBounds();
    EXPECT_GE (bounds.getY(), area.getY());
    EXPECT_LE (bounds.getBottom(), area.getBottom());

    // A flat signal still gives a band as thick as the line.
    const std::vector<float> flat (4000, 0.0f);
    vorla::buildScopeTracePath (path, flat.data(), 4000, 4000, area, 3.0f, 1.0f, 0.0f);
    EXPECT_NEAR (path.getBounds().getHeight(), 3.0f, 1.0e-4f);
    EXPECT_NEAR (path.getBounds().getCentreY(), area.getCentreY(), 1.0e-4f);
}

TEST (ScopeTraceTest, LanczosRowsAreNormalisedAndPhaseZeroIsTheSampleItself)
{
    const auto& table = vorla::lanczosKernelTable();

    for (const auto& row : table)
    {
        float sum = 0.0f;
        for (float w : row)
            sum += w;
        EXPECT_NEAR (sum, 1.0f, 1.0e-5f);
    }

    const std::array<float, 6> identity { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f };
    for (size_t k = 0; k < 6; ++k)
        EXPECT_NEAR (table[0][k], identity[k], 1.0e-6f);

    // Half way: symmetric about the two middle taps.
    EXPECT_NEAR (table[256][2], table[256][3], 1.0e-6f);
    EXPECT_NEAR (table[256][1], table[256][4], 1.0e-6f);
}

TEST (ScopeTraceTest, RingReadsWrapOldestFirst)
{
    const float ring[8] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    float out[8] = {};
    vorla::readPublishedRing (ring, 7, 6, 8, out);

    const float expected[8] = { 6, 7, 0, 1, 2, 3, 4, 5 };
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (out[i], expected[i]);

    auto history = std::make_unique<ScopeHistory>();
    history->left[5] = 1.0f;
    history->right[4] = -1.0f;
    history->writeIndex.store (5);
    std::vector<float> left, right;
    vorla::copyScopeRings (*history, left, right);
    ASSERT_EQ (left.size(), (size_t) H);
    EXPECT_FLOAT_EQ (left[0], 1.0f);        // the oldest sample sits at the write index
    EXPECT_FLOAT_EQ (right[(size_t) H - 1], -1.0f); // the newest just before it
}
