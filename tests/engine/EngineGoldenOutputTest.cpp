#include "EngineTestSupport.h"

#include "engine/VectorUnit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

// A refactoring tripwire, not a check of the sound: the exact output of the
// whole processor, pinned down as checksums of the bits of every output
// sample (and of the published levels) for fixed settings and a fixed signal
// at every oversampling factor. Any change to the engine's arithmetic,
// however small (another order of operations, a fused multiply-add, a
// different rounding), changes a checksum, so a clean-up or an optimisation
// of the audio path that leaves them all as they are has changed nothing
// audible. Whether the output is right is for the other tests to say.
//
// The checksums hold for x86-64 with SSE2 arithmetic and the C library of the
// build machine (tan, pow and exp in the coefficient routines). A failure in
// a change that should not alter the sound is a fault of that change: find
// it (a bisect over the steps shows where) rather than recording new values.
// Only a change meant to alter the sound, whose effect the behavioural tests
// confirm, records new checksums.

using namespace vorla;
using namespace vorla::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int preparedBlockSize = 512;

// Block sizes of a run: full, odd, single-sample and short blocks, so that
// ticks and vector groups split everywhere.
constexpr int blockSizes[] = { 512, 512, 300, 1, 77, 512, 511, 2, 256, 33, 512, 512 };
constexpr int numBlocks = (int) (sizeof (blockSizes) / sizeof (blockSizes[0]));
constexpr int silentBlock = 8;

// 64-bit FNV-1a over 32-bit words.
struct Checksum
{
    std::uint64_t value = 14695981039346656037ull;

    void add (std::uint32_t word) noexcept
    {
        for (int byte = 0; byte < 4; ++byte)
        {
            value ^= (word >> (8 * byte)) & 0xffu;
            value *= 1099511628211ull;
        }
    }

    void add (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        add (bits);
    }
};

// Moves every band, the fold, the clipper and the pad while the heavy setting
// runs; two cut bands change their slope (odd orders bring first-order sections).
void moveHeavy (VorlaZoralClipperProcessor& p, int step)
{
    const float shift = step == 0 ? 1.0f : -0.5f;

    setPlain (p, vorla::ids::threshold, step == 0 ? -9.0f : -15.0f);
    setPlain (p, vorla::ids::delta, step == 0 ? 8.0f : -3.0f);
    setPlain (p, vorla::ids::foldMode, step == 0 ? 1.0f : 2.0f);
    setPlain (p, vorla::ids::saturationX, step == 0 ? 0.8f : 0.2f);
    setPlain (p, vorla::ids::inputGainDb, step == 0 ? 9.0f : 4.0f);
    setPlain (p, vorla::ids::outputGainDb, step == 0 ? -3.0f : 1.0f);

    for (const char* prefix : eqStripPrefixes)
    {
        setBand (p, prefix, 0, bandTypeHighPass, 40.0f + 20.0f * shift, 0.0f, 0.70710677f, step == 0 ? 6 : 4);
        setBand (p, prefix, 1, bandTypeLowShelf, 120.0f * (1.0f + 0.2f * shift), 3.0f + 2.0f * shift, 0.9f);
        setBand (p, prefix, 2, bandTypeBell, 400.0f, -4.0f - 3.0f * shift, 1.5f + shift);
        setBand (p, prefix, 3, bandTypeNotch, 1000.0f * (1.0f + 0.1f * shift), 2.0f + 4.0f * shift, 4.0f);
        setBand (p, prefix, 4, bandTypeBell, 2500.0f, 5.0f - 6.0f * shift, 0.8f);
        setBand (p, prefix, 5, bandTypeBandPass, 5000.0f * (1.0f - 0.3f * shift), 3.0f * shift, 0.5f);
        setBand (p, prefix, 6, bandTypeHighShelf, 9000.0f, -3.0f + 5.0f * shift, 0.70710677f);
        setBand (p, prefix, 7, bandTypeLowPass, 16000.0f - 4000.0f * shift, 0.0f, 0.70710677f, step == 0 ? 7 : 2);
    }
}

// Everything at random from a seed: band types, slopes, in use and bypass
// flags, strip bypasses, fold, mutes, polarities and gains.
void applyRandom (VorlaZoralClipperProcessor& p, juce::Random& r, bool everything)
{
    const auto between = [&r] (float low, float high) { return low + (high - low) * r.nextFloat(); };

    for (const char* prefix : eqStripPrefixes)
    {
        for (int b = 0; b < numBandsPerStrip; ++b)
        {
            if (! everything && r.nextFloat() < 0.4f)
                continue;

            // Cut bands stay at the edges of the band and band-pass bands
            // are rare outside the delta strip, so that the signal gets through.
            int type = r.nextInt (7);
            float freqHz = 20.0f * std::pow (1000.0f, r.nextFloat());

            if (type == bandTypeLowPass)
                freqHz = 2000.0f * std::pow (10.0f, r.nextFloat());
            else if (type == bandTypeHighPass)
                freqHz = 20.0f * std::pow (15.0f, r.nextFloat());
            else if (type == bandTypeBandPass && std::strcmp (prefix, vorla::ids::clipBand) != 0 && r.nextFloat() < 0.8f)
                type = bandTypeBell;

            // Drawn last to first, in named steps, so that every compiler
            // draws them in the same order.
            const bool bypass = r.nextFloat() < 0.15f;
            const bool inUse = r.nextFloat() < 0.8f;
            const int slopeIndex = r.nextInt (8);
            const float q = between (0.2f, 6.0f);
            const float gainDb = between (-18.0f, 18.0f);
            setHeavyBand (p, prefix, b, type, freqHz, gainDb, q, slopeIndex, inUse, bypass);
        }
    }

    for (const char* id : eqStripBypassIds)
        setPlain (p, id, r.nextFloat() < 0.1f ? 1.0f : 0.0f);

    setPlain (p, vorla::ids::inputGainDb, between (-6.0f, 12.0f));
    setPlain (p, vorla::ids::outputGainDb, between (-6.0f, 3.0f));
    setPlain (p, vorla::ids::threshold, between (-30.0f, -3.0f));
    setPlain (p, vorla::ids::delta, between (-20.0f, 20.0f));
    setPlain (p, vorla::ids::foldMode, (float) r.nextInt (3));
    setPlain (p, vorla::ids::saturationX, r.nextFloat());
    setPlain (p, vorla::ids::saturationY, r.nextFloat());
    setPlain (p, vorla::ids::linearMute, r.nextFloat() < 0.2f ? 1.0f : 0.0f);
    setPlain (p, vorla::ids::jfetMute, r.nextFloat() < 0.2f ? 1.0f : 0.0f);
    setPlain (p, vorla::ids::xfmrMute, r.nextFloat() < 0.2f ? 1.0f : 0.0f);
    setPlain (p, vorla::ids::opampMode, (float) r.nextInt (3));
    setPlain (p, vorla::ids::jfetFlip, r.nextBool() ? 1.0f : 0.0f);
    setPlain (p, vorla::ids::xfmrFlip, r.nextBool() ? 1.0f : 0.0f);
    setPlain (p, vorla::ids::saturationBypass, r.nextFloat() < 0.1f ? 1.0f : 0.0f);
}

// Two partials and a little noise per channel under a slow swell (well over
// the threshold at its top), one spike, and one silent block.
void fillBlock (juce::AudioBuffer<float>& buffer, int position, int blockIndex, juce::Random& noise)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* data = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = (double) (position + i) / sampleRate;
            const double swell = 0.3 + 0.9 * (0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 7.0 * t));
            const double tone = 0.7 * std::sin (2.0 * juce::MathConstants<double>::pi * (97.0 + 31.0 * channel) * t)
                                + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * t + channel);
            data[i] = (float) (swell * tone) + 0.1f * (noise.nextFloat() - 0.5f);
        }
    }

    if (blockIndex == 4)
        buffer.setSample (0, 10, 3.0f);

    if (blockIndex == silentBlock)
        buffer.clear();
}

struct Scenario
{
    const char* name;
    int channels;
    std::function<void (VorlaZoralClipperProcessor&)> setUp;
    // Called before each block; changes made here glide during the next blocks.
    std::function<void (VorlaZoralClipperProcessor&, int)> beforeBlock;
};

std::uint64_t runScenario (const Scenario& scenario, int oversamplingIndex)
{
    auto processor = makeProcessor();
    auto& p = *processor;

    if (scenario.channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        EXPECT_TRUE (p.setBusesLayout (mono));
    }

    scenario.setUp (p);
    setPlain (p, vorla::ids::oversampling, (float) oversamplingIndex);
    p.prepareToPlay (sampleRate, preparedBlockSize);

    juce::Random noise (77);
    Checksum checksum;
    int position = 0;

    for (int block = 0; block < numBlocks; ++block)
    {
        if (scenario.beforeBlock)
            scenario.beforeBlock (p, block);

        juce::AudioBuffer<float> buffer (scenario.channels, blockSizes[block]);
        fillBlock (buffer, position, block, noise);
        process (p, buffer);
        position += blockSizes[block];

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                checksum.add (buffer.getSample (channel, i));

        checksum.add (p.meterPeaks.outputLeft.load());
        checksum.add (p.meterPeaks.outputRight.load());
        checksum.add (EngineAccess::levelChangeState (p).maxDb);
        checksum.add (EngineAccess::levelChangeState (p).minDb);
        checksum.add (EngineAccess::levelChangeState (p).meanDb);
    }

    return checksum.value;
}

const Scenario& scenario (int index)
{
    static const Scenario scenarios[] = {
        { "defaults", 2, [] (VorlaZoralClipperProcessor&) {}, nullptr },
        { "heavy", 2, applyHeavySettings, nullptr },
        { "heavyMono", 1, applyHeavySettings, nullptr },
        { "heavyGliding", 2, applyHeavySettings,
          [] (VorlaZoralClipperProcessor& p, int block)
          {
              if (block == 2 || block == 6)
                  moveHeavy (p, block == 2 ? 0 : 1);
          } },
        { "random1", 2, [] (VorlaZoralClipperProcessor& p) { juce::Random r (101); applyRandom (p, r, true); },
          [] (VorlaZoralClipperProcessor& p, int block)
          {
              if (block == 3 || block == 7)
              {
                  juce::Random r (1000 + block);
                  applyRandom (p, r, false);
              }
          } },
        { "random2", 2, [] (VorlaZoralClipperProcessor& p) { juce::Random r (202); applyRandom (p, r, true); },
          [] (VorlaZoralClipperProcessor& p, int block)
          {
              if (block == 1 || block == 5 || block == 10)
              {
                  juce::Random r (2000 + block);
                  applyRandom (p, r, false);
              }
          } },
        { "random3Mono", 1, [] (VorlaZoralClipperProcessor& p) { juce::Random r (303); applyRandom (p, r, true); },
          [] (VorlaZoralClipperProcessor& p, int block)
          {
              if (block == 2 || block == 6)
              {
                  juce::Random r (3000 + block);
                  applyRandom (p, r, false);
              }
          } },
    };

    return scenarios[index];
}

struct GoldenCase
{
    int scenario;
    int oversamplingIndex;
    std::uint64_t expected;
};

// Scenario index (in the order of `scenario`), oversampling index, checksum.
constexpr GoldenCase goldenCases[] = {
    { 0, 0, 0x7c0f41bbab221347ull }, { 0, 1, 0xe3f566093b8907bdull }, { 0, 2, 0x16f8be9a0f287b45ull }, { 0, 3, 0x969b9912f32afbf4ull },
    { 1, 0, 0xd4e8dc5e3151fd7cull }, { 1, 1, 0x77cc1b1376cc4b75ull }, { 1, 2, 0xeb8635867e3add6eull }, { 1, 3, 0xd1653028c9249edbull },
    { 2, 0, 0x6e8afd416fd66e1aull }, { 2, 1, 0x872e70203616a6f9ull }, { 2, 2, 0x42b2fc35721df3ebull }, { 2, 3, 0xb578e557182e4e00ull },
    { 3, 0, 0x0b537d0fcd0e0913ull }, { 3, 1, 0xbb246bc93c424532ull }, { 3, 2, 0x049e097612c2a683ull }, { 3, 3, 0x94e67064a3c4f994ull },
    { 4, 0, 0x4063ad37f482cb69ull }, { 4, 1, 0xd6604349ef2688edull }, { 4, 2, 0xd35f5793fd1d1387ull }, { 4, 3, 0x30daa8dd9dd43428ull },
    { 5, 0, 0x705815e3d0152f68ull }, { 5, 1, 0xbe6646b7bfc12acaull }, { 5, 2, 0xd1b2f38e55b91ac0ull }, { 5, 3, 0x7b22e58631d18f07ull },
    { 6, 0, 0x30de5941ad0ecbbcull }, { 6, 1, 0xfc4b57d139799776ull }, { 6, 2, 0xffbaa84e3260921dull }, { 6, 3, 0x492ad20550d3ed0aull },
};
} // namespace

TEST (EngineGoldenOutput, RefactoringTripwireEveryScenarioAtEveryFactorIsBitForBitUnchanged)
{
    // On each vector unit of this processor (AVX2 where there is one, and SSE2).
    for (const auto unit : { VectorUnit::avx2, VectorUnit::sse2 })
    {
        if (! isAvailable (unit))
            continue;

        limitVectorUnit (unit);

        for (const auto& golden : goldenCases)
        {
            const auto& s = scenario (golden.scenario);
            const auto actual = runScenario (s, golden.oversamplingIndex);

            EXPECT_EQ (actual, golden.expected)
                << "the output of " << s.name << " at oversampling index " << golden.oversamplingIndex
                << (unit == VectorUnit::avx2 ? " (AVX2)" : " (SSE2)")
                << " is no longer bit for bit what it was: the change under test altered the arithmetic";
        }
    }

    limitVectorUnit (VectorUnit::avx2);
}

TEST (EngineGoldenOutput, TheChecksumSeesASingleBitAndTheRunIsRepeatable)
{
    // The same run twice gives the same checksum; one flipped bit changes it.
    const auto& heavy = scenario (1);
    EXPECT_EQ (runScenario (heavy, 1), runScenario (heavy, 1));

    Checksum a, b;
    a.add (0.5f);
    b.add (std::nextafter (0.5f, 1.0f));
    EXPECT_NE (a.value, b.value);
}
