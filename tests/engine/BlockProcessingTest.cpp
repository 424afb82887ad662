/*
 * Checks the block helpers against hand-computed results, then the processor's block life through
 * EngineAccess, which exposes its private smoothers, buffers, EQ banks and oversamplers. The
 * helper tests cover held per-tick gains, stereo ring writes with wrapping and masking, linear
 * smoothing, analysis sizes per rate and factor, combined scale/peak/clip passes and non-finite
 * scans. The processor tests follow prepare, process, reset and release. They cover analysis
 * restarts on a factor change, reported latency, bypass, transparency at defaults, blocks of
 * unusual length or channel count, EQ sync tolerances and when the delta EQ runs. Where available,
 * an allocation counter shows that blocks run without allocating.
 */
#include "engine/BlockRoutines.h"
#include "EngineTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace vorla;
using namespace vorla::test;

// ---------------------------------------------------------------------------
// Routines

TEST (BlockRoutines, ApplyHeldGainsPerSampleAndPerTick)
{
    const float gains[] = { 1.0f, 2.0f, 3.0f, 4.0f };

    std::vector<float> perSample (4, 1.0f);
    // With a shift of 0, every sample takes its own gain.
    applyHeldGains (perSample.data(), 4, 0, gains);
    EXPECT_EQ (perSample, (std::vector<float> { 1, 2, 3, 4 }));

    // k = 2: runs of four, the last short run by its own gain.
    std::vector<float> held (10, 1.0f);
    // A shift of 2 holds each gain for 2^2 = 4 samples, so 10 samples use gains 0 to 2 and the
    // last run is only two samples long.
    applyHeldGains (held.data(), 10, 2, gains);
    EXPECT_EQ (held, (std::vector<float> { 1, 1, 1, 1, 2, 2, 2, 2, 3, 3 }));

    // A held constant gain is the same as the general path.
    const float constant[] = { 0.5f, 0.5f, 0.5f };
    std::vector<float> samples { 0.1f, -0.2f, 0.3f, 0.4f, 0.5f, 0.6f };
    // A shift of 1 gives runs of two, each scaled by 0.5.
    applyHeldGains (samples.data(), 6, 1, constant);
    EXPECT_EQ (samples, (std::vector<float> { 0.05f, -0.1f, 0.15f, 0.2f, 0.25f, 0.3f }));

    // A ramp whose ends are equal but whose middle is not is not taken as constant.
    const float bump[] = { 1.0f, 2.0f, 1.0f };
    std::vector<float> ones (6, 1.0f);
    // Runs of two over 1, 2, 1: the middle gain must be applied even though both ends are 1.
    applyHeldGains (ones.data(), 6, 1, bump);
    EXPECT_EQ (ones, (std::vector<float> { 1, 1, 2, 2, 1, 1 }));
}

TEST (BlockRoutines, WriteStereoRingWrapsAndKeepsTheNewestSamples)
{
    std::vector<float> a (8, -1.0f), b (8, -1.0f);
    std::vector<float> src (20);
    std::iota (src.begin(), src.end(), 0.0f);
    std::vector<float> srcB (20);
    std::iota (srcB.begin(), srcB.end(), 100.0f);

    // Wraps at the end of the ring.
    int position = writeStereoRing (a.data(), b.data(), 6, 8, 7, src.data(), srcB.data(), 5);
    EXPECT_EQ (position, 3);
    EXPECT_EQ (a, (std::vector<float> { 2, 3, 4, -1, -1, -1, 0, 1 }));
    EXPECT_EQ (b[6], 100.0f);
    EXPECT_EQ (b[2], 104.0f);

    // A position beyond the ring is masked.
    position = writeStereoRing (a.data(), b.data(), 8 + 3, 8, 7, src.data(), srcB.data(), 1);
    EXPECT_EQ (position, 4);
    EXPECT_EQ (a[3], 0.0f);

    // A block at least as long as the ring: its newest samples from position 0, position 0.
    position = writeStereoRing (a.data(), b.data(), 5, 8, 7, src.data(), srcB.data(), 20);
    EXPECT_EQ (position, 0);
    EXPECT_EQ (a, (std::vector<float> { 12, 13, 14, 15, 16, 17, 18, 19 }));
    EXPECT_EQ (b[0], 112.0f);

    // Nothing happens without a source, without samples or without a ring.
    const auto before = a;
    // Each degenerate call returns the start position 5 unchanged and writes nothing.
    EXPECT_EQ (writeStereoRing (a.data(), b.data(), 5, 8, 7, nullptr, srcB.data(), 4), 5);
    EXPECT_EQ (writeStereoRing (a.data(), b.data(), 5, 8, 7, src.data(), srcB.data(), 0), 5);
    EXPECT_EQ (writeStereoRing (a.data(), b.data(), 5, 0, 7, src.data(), srcB.data(), 4), 5);
    EXPECT_EQ (a, before);
}

TEST (BlockRoutines, FillSmoothedValuesRampsOneStepPerValueThenHolds)
{
    LinearSmoother smoother;
    // Four steps per ramp.
    smoother.reset (4);
    smoother.setCurrentAndTargetValue (1.0f);

    std::vector<float> values (6);
    // While not smoothing, every value is the current one, 1.
    fillSmoothedValues (smoother, 6, values.data());
    EXPECT_EQ (values, std::vector<float> (6, 1.0f));

    smoother.setTargetValue (3.0f);
    // The ramp goes from 1 to 3 in four steps of 0.5. The first value is already one step along,
    // and the last two hold the target.
    fillSmoothedValues (smoother, 6, values.data());
    EXPECT_EQ (values, (std::vector<float> { 1.5f, 2.0f, 2.5f, 3.0f, 3.0f, 3.0f }));
}

// One row: the FFT size depends on baseRate × factor, the ring size on the base rate alone.
struct AnalysisSizeCase
{
    double baseRate;
    int factor;
    int expectedFft;
    int expectedRing;
};

TEST (BlockRoutines, AnalysisSizesPerRateAndFactor)
{
    // The FFT size doubles with the effective rate from 16384 at 48000 Hz, and 44100 Hz gets the
    // same size. 1 << 17 is the cap (192000 × 8 matches 48000 × 8) and 1 << 12 the floor at low
    // rates. The ring is 1 << 18 at the usual rates, 1 << 15 at 8000 Hz and 1 << 13 at 1000 Hz and
    // below.
    const AnalysisSizeCase cases[] = {
        { 48000.0, 1, 1 << 14, 1 << 18 }, { 48000.0, 2, 1 << 15, 1 << 18 },
        { 48000.0, 4, 1 << 16, 1 << 18 }, { 48000.0, 8, 1 << 17, 1 << 18 },
        { 44100.0, 1, 1 << 14, 1 << 18 }, { 96000.0, 1, 1 << 15, 1 << 18 },
        { 192000.0, 8, 1 << 17, 1 << 18 }, { 1000.0, 1, 1 << 12, 1 << 13 },
        { 500.0, 1, 1 << 12, 1 << 13 },  { 8000.0, 1, 1 << 12, 1 << 15 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (analysisFftSizeFor (c.baseRate * c.factor), c.expectedFft) << c.baseRate << " x" << c.factor;
        EXPECT_EQ (analysisRingSizeFor (c.baseRate), c.expectedRing) << c.baseRate;
    }

    // A rate of 0 is sized as 48000 Hz is.
    EXPECT_EQ (analysisFftSizeFor (0.0), 16384);
}

TEST (BlockRoutines, ScaleMeasureAndClipAgreeWithTheirDefinitions)
{
    juce::Random random (99);

    // The counts include 0 and lengths on either side of multiples of four.
    for (int count : { 0, 1, 3, 4, 7, 64, 129 })
    {
        std::vector<float> samples ((size_t) count);

        for (auto& x : samples)
            x = (random.nextFloat() - 0.5f) * 5.0f;

        // Counts above 5 get a NaN at index 2 and a negative zero in the last place.
        if (count > 5)
        {
            samples[2] = std::nanf ("");
            samples[(size_t) count - 1] = -0.0f;
        }

        const float gain = 0.7f;
        float expectedPeakBefore = 0.0f, expectedPeakAfter = 0.0f;
        std::vector<float> expectedClipped (samples);

        // In the reference, the peaks compare magnitudes, which a NaN never passes because any
        // comparison with NaN is false. The clipped copy maps NaN to 0 and limits the rest to ±1.
        for (auto& x : expectedClipped)
        {
            if (std::abs (x) > expectedPeakBefore)
                expectedPeakBefore = std::abs (x);

            x = x * gain;

            if (std::abs (x) > expectedPeakAfter)
                expectedPeakAfter = std::abs (x);

            x = x != x ? 0.0f : juce::jlimit (-1.0f, 1.0f, x);
        }

        EXPECT_EQ (peakMagnitude (samples.data(), count), expectedPeakBefore) << count;

        auto scaled = samples;
        EXPECT_EQ (scaleAndMeasure (scaled.data(), count, gain), expectedPeakAfter) << count;

        auto clipped = samples;
        float peak = -1.0f;
        // The result is true only for the counts that hold the NaN. peak starts at −1, so the
        // check also proves it is written, even for an empty block, where it becomes 0.
        EXPECT_EQ (scaleMeasureAndClip (clipped.data(), count, gain, peak), count > 5) << count; // the NaN
        EXPECT_EQ (peak, expectedPeakAfter) << count;

        for (int i = 0; i < count; ++i)
        {
            // A NaN never equals itself, so NaNs are mapped to 0 on both sides before comparing.
            EXPECT_EQ (scaled[(size_t) i] == scaled[(size_t) i] ? scaled[(size_t) i] : 0.0f,
                       samples[(size_t) i] == samples[(size_t) i] ? samples[(size_t) i] * gain : 0.0f);
            // −0.0 equals 0.0 under ==, so the sign bit is checked on its own. Negative zero times
            // 0.7 stays negative and must come out of clipping that way.
            EXPECT_EQ (std::signbit (clipped[(size_t) i]), std::signbit (expectedClipped[(size_t) i]));
            EXPECT_EQ (clipped[(size_t) i], expectedClipped[(size_t) i]) << count << " " << i;
        }
    }

    // Infinities are clipped to full scale and reported.
    std::vector<float> infinite { INFINITY, -INFINITY, 0.5f, 0.25f, 2.0f };
    float peak = 0.0f;
    // The result is true for the infinities, which clip to ±1; 2.0 clips to 1 as well.
    EXPECT_TRUE (scaleMeasureAndClip (infinite.data(), 5, 1.0f, peak));
    EXPECT_EQ (infinite, (std::vector<float> { 1.0f, -1.0f, 0.5f, 0.25f, 1.0f }));
}

TEST (BlockRoutines, NonFiniteScan)
{
    // 37 values, an odd length.
    std::vector<float> samples (37, 0.25f);
    EXPECT_FALSE (containsNonFinite (samples.data(), 37));

    samples[36] = INFINITY;
    samples[3] = std::nanf ("");
    // A denormal is finite, so it is neither flagged nor zeroed.
    samples[5] = 1.0e-40f; // denormal: finite
    EXPECT_TRUE (containsNonFinite (samples.data(), 37));

    zeroNonFinite (samples.data(), 37);
    EXPECT_FALSE (containsNonFinite (samples.data(), 37));
    EXPECT_EQ (samples[3], 0.0f);
    EXPECT_EQ (samples[36], 0.0f);
    EXPECT_EQ (samples[5], 1.0e-40f);
}

// ---------------------------------------------------------------------------
// The processor's block life

class BlockProcessing : public ::testing::Test
{
protected:
    // p is a short alias for the owned processor.
    std::unique_ptr<VorlaZoralClipperProcessor> processor = makeProcessor();
    VorlaZoralClipperProcessor& p = *processor;

    // Index 0 runs at 1×, index 1 gives factor 2 and index 3 factor 8, as the analysis sizes below
    // show.
    void setOversampling (int index) { setPlain (p, vorla::ids::oversampling, (float) index); }
};

TEST_F (BlockProcessing, SmoothersRampInFloorOfBlockLengthSteps)
{
    p.prepareToPlay (48000.0, 27);
    auto& smoother = EngineAccess::parameterSmoothers (p)[EngineAccess::smootherThreshold];
    EXPECT_FALSE (smoother.isSmoothing());
    // Before any change the smoother rests at the default threshold of 0 dB, which is a gain of 1.
    EXPECT_EQ (smoother.getCurrentValue(), 1.0f); // 0 dB

    setPlain (p, vorla::ids::threshold, -6.0f);
    juce::AudioBuffer<float> buffer (2, 27);
    buffer.clear();
    // Processing picks up the new threshold and fills the control buffer with its per-sample
    // smoothed gain.
    process (p, buffer);

    const auto& values = EngineAccess::controlBuffers (p)[controlThreshold];
    // −6 dB as a linear gain, 10^(−0.3) ≈ 0.501, which is first reached at index 25.
    const float target = std::pow (10.0f, 0.05f * -6.0f);
    EXPECT_NE (values[24], target);
    EXPECT_EQ (values[25], target); // 26 steps at 48000 Hz for 27 samples
    EXPECT_EQ (values[26], target);

    // At 48 samples the ramp takes all 48 ticks.
    p.prepareToPlay (48000.0, 48);
    // With a block of 48, the target is reached only at the last index, 47.
    setPlain (p, vorla::ids::threshold, -12.0f);
    juce::AudioBuffer<float> longer (2, 48);
    longer.clear();
    process (p, longer);
    EXPECT_NE (EngineAccess::controlBuffers (p)[controlThreshold][46], std::pow (10.0f, 0.05f * -12.0f));
    EXPECT_EQ (EngineAccess::controlBuffers (p)[controlThreshold][47], std::pow (10.0f, 0.05f * -12.0f));
}

TEST_F (BlockProcessing, PrepareSizesTheAnalysisAndClearsThePublishedData)
{
    // Stale published values that the preparation must clear.
    p.meterPeaks.outputLeft = 0.7f;
    p.levelChangeOverlay.publish (3.0f, -2.0f, 1.0f);
    p.scopeHistory.left[5] = 1.0f;
    p.scopeHistory.writeIndex = 77;
    p.editorActive = true;

    p.prepareToPlay (48000.0, 512);

    // At 48000 Hz the ring is 1 << 18 with a mask of ring − 1, the FFT is 1 << 14, and the read
    // length is 1.5 FFT sizes, 16384 + 8192 = 24576.
    EXPECT_EQ (p.analysisFifo.ringSize.load(), 1 << 18);
    EXPECT_EQ (p.analysisFifo.mask.load(), (1 << 18) - 1);
    EXPECT_EQ (p.analysisFifo.fftSize.load(), 1 << 14);
    EXPECT_EQ (p.analysisFifo.readLength.load(), 24576);
    EXPECT_EQ (p.analysisFifo.writePosition.load(), 0);
    EXPECT_EQ (p.meterPeaks.outputLeft.load(), 0.0f);
    EXPECT_EQ (p.levelChangeOverlay.maxDb.load(), 0.0f);
    EXPECT_EQ (p.levelChangeOverlay.minDb.load(), 0.0f);
    EXPECT_EQ (p.scopeHistory.left[5], 0.0f);
    EXPECT_EQ (p.scopeHistory.writeIndex.load(), 0);
    EXPECT_TRUE (p.editorActive.load()); // the editor's flag is not the engine's to clear

    // Control buffers hold one block. The delta and analysis block buffers hold eight blocks, room
    // for a factor-8 oversampled block.
    EXPECT_EQ (EngineAccess::controlBuffers (p)[controlSaturationY].size(), 512u);
    EXPECT_EQ (EngineAccess::deltaBuffers (p)[0].getNumSamples(), 8 * 512);
    EXPECT_EQ (EngineAccess::analysisBlockBuffers (p)[0].size(), 8u * 512u);
    EXPECT_EQ (EngineAccess::currentOversamplingFactor (p), 1);

    // A very low rate sizes the ring as for 1000 Hz; an unusable rate falls back to 48000.
    p.prepareToPlay (800.0, 64);
    EXPECT_EQ (p.analysisFifo.ringSize.load(), 1 << 13);
    // A rate of 0 falls back to 48000 Hz, and a block size of 0 is raised to 1.
    p.prepareToPlay (0.0, 0);
    EXPECT_EQ (EngineAccess::preparedSampleRate (p), 48000.0);
    EXPECT_EQ (EngineAccess::preparedBlockSize (p), 1);
}

TEST_F (BlockProcessing, ReportedLatencyFollowsTheFactor)
{
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.getLatencySamples(), 0);

    int previous = 0;

    for (int index = 1; index <= 3; ++index)
    {
        setOversampling (index);
        // The oversamplers are indexed from factor index 1, hence index − 1. The reported latency
        // is each one's latency, rounded.
        const int expected = juce::roundToInt (EngineAccess::oversamplers (p)[(size_t) index - 1]->getLatencyInSamples());
        EXPECT_EQ (p.getLatencySamples(), expected) << index;
        // The latency grows strictly with each higher factor.
        EXPECT_GT (expected, previous) << index;
        previous = expected;

        // A new preparation at this factor reports the same.
        p.prepareToPlay (48000.0, 256);
        EXPECT_EQ (p.getLatencySamples(), expected);
    }

    // Back at 1×, the latency is 0 again without a new preparation.
    setOversampling (0);
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST_F (BlockProcessing, FactorChangeBetweenBlocksRestartsTheAnalysisWithoutAllocating)
{
    setOversampling (1);
    p.prepareToPlay (48000.0, 256);
    // With the editor active the analysis FIFO is fed, so its write position shows progress.
    p.editorActive = true;

    juce::AudioBuffer<float> buffer (2, 256);
    fillTestSignal (buffer, 0.5f);
    process (p, buffer);
    EXPECT_EQ (p.analysisFifo.fftSize.load(), 1 << 15);
    // At 2×, one 256-sample block writes 512 oversampled samples.
    EXPECT_EQ (p.analysisFifo.writePosition.load(), 512);

    // The factor changes between blocks without a new prepareToPlay, and the next block applies
    // it.
    setOversampling (3);
    fillTestSignal (buffer, 0.5f, 256);

    juce::MidiBuffer midi;
    {
        // Only the block that applies the new factor is counted.
        ScopedAllocationCounter counter;
        p.processBlock (buffer, midi);

        if (allocationCounterIsAvailable()) // not in sanitizer builds
        {
            EXPECT_EQ (counter.allocations(), 0u);
        }
    }

    // After that block the factor is 8, the FFT is 1 << 17 and the read length is 1.5 FFT sizes.
    // The ring size is kept because it depends on the base rate, and the write position restarts
    // at 0 and then advances by 8 × 256.
    EXPECT_EQ (EngineAccess::currentOversamplingFactor (p), 8);
    EXPECT_EQ (p.analysisFifo.fftSize.load(), 1 << 17);
    EXPECT_EQ (p.analysisFifo.readLength.load(), (1 << 17) + (1 << 16));
    EXPECT_EQ (p.analysisFifo.ringSize.load(), 1 << 18);
    EXPECT_EQ (p.analysisFifo.writePosition.load(), 8 * 256); // restarted at 0, then one block
    EXPECT_TRUE (allFinite (buffer));
}

TEST_F (BlockProcessing, BypassPassesAudioBitForBitAndLetsTheOverlayFade)
{
    p.prepareToPlay (48000.0, 128);
    setPlain (p, vorla::ids::inputGainDb, 12.0f);
    setPlain (p, vorla::ids::threshold, -20.0f);
    setPlain (p, vorla::ids::foldMode, 2.0f);
    setOversampling (2);

    juce::AudioBuffer<float> buffer (2, 128);
    fillTestSignal (buffer, 0.5f);
    process (p, buffer); // measure something first

    // Values from the processed block, kept to compare against the bypassed one.
    const float meter = p.meterPeaks.inputLeft.load();
    const float max = p.levelChangeOverlay.maxDb.load();
    const float min = p.levelChangeOverlay.minDb.load();
    ASSERT_GT (meter, 0.0f);

    // Bypassed, the block must come out bit for bit as it went in.
    setPlain (p, vorla::ids::pluginBypass, 1.0f);
    fillTestSignal (buffer, 0.5f, 128);
    juce::AudioBuffer<float> original (buffer);
    process (p, buffer);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (buffer.getSample (channel, i), original.getSample (channel, i));

    // The input meter is not updated under bypass. The overlay extremes decay by 0.9 for the one
    // bypassed block, and the block input peak reads 0.
    EXPECT_EQ (p.meterPeaks.inputLeft.load(), meter);
    EXPECT_FLOAT_EQ (p.levelChangeOverlay.maxDb.load(), max * 0.9f);
    EXPECT_FLOAT_EQ (p.levelChangeOverlay.minDb.load(), min * 0.9f);
    EXPECT_EQ (EngineAccess::blockInputPeak (p), 0.0f);
}

TEST_F (BlockProcessing, DefaultsAtOneTimesAreTransparent)
{
    // 44100 Hz and a 300-sample block, neither a power of two; each of three blocks in a row must
    // come out unchanged.
    p.prepareToPlay (44100.0, 300);
    juce::AudioBuffer<float> buffer (2, 300);
    fillTestSignal (buffer, 0.9f);
    const juce::AudioBuffer<float> original (buffer);

    for (int block = 0; block < 3; ++block)
    {
        buffer.makeCopyOf (original);
        process (p, buffer);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 300; ++i)
                ASSERT_EQ (buffer.getSample (channel, i), original.getSample (channel, i)) << channel << " " << i;
    }
}

TEST_F (BlockProcessing, DefaultsAtEveryFactorReproduceTheSignalAfterTheLatency)
{
    for (int index = 1; index <= 3; ++index)
    {
        auto fresh = makeProcessor();
        // The factor is set before preparing, so the preparation sizes for it and reports its
        // latency.
        setPlain (*fresh, vorla::ids::oversampling, (float) index);
        fresh->prepareToPlay (48000.0, 256);
        const int latency = fresh->getLatencySamples();

        constexpr int blocks = 16, blockSize = 256, total = blocks * blockSize;
        std::vector<float> in (total), out (total);

        for (int i = 0; i < total; ++i)
            in[(size_t) i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0);

        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, in.data() + b * blockSize, blockSize);

            process (*fresh, buffer);
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize, out.begin() + b * blockSize);
        }

        double error = 0.0, energy = 0.0;

        // Skips the first 2048 samples, the start-up transient, and compares the left output with
        // the input delayed by the latency. Starting there also keeps i − latency inside the input
        // while the latency is at most 2048. The relative error energy must stay below 1 %.
        for (int i = 2048; i < total; ++i)
        {
            const double d = out[(size_t) i] - in[(size_t) (i - latency)];
            error += d * d;
            energy += (double) in[(size_t) i] * in[(size_t) i];
        }

        EXPECT_LT (error / energy, 0.01) << "factor index " << index;
    }
}

TEST_F (BlockProcessing, EmptyBlockOnlyUpdatesTargetsAndEqSettings)
{
    p.prepareToPlay (48000.0, 64);
    setPlain (p, vorla::ids::inputGainDb, 6.0f);
    // Band 2 of the input EQ is set to a 777 Hz bell at +3 dB.
    setBand (p, vorla::ids::preBand, 2, vorla::bandTypeBell, 777.0f, 3.0f);

    juce::AudioBuffer<float> empty (2, 0);
    // A zero-length block still updates the smoother target (+6 dB is a gain of 10^0.3) and syncs
    // the EQ band, but it measures nothing.
    process (p, empty);

    EXPECT_FLOAT_EQ (EngineAccess::parameterSmoothers (p)[EngineAccess::smootherInputGain].getTargetValue(),
                     std::pow (10.0f, 0.05f * 6.0f));
    EXPECT_EQ (EngineAccess::inputEqBank (p).bands[2].freqHz, 777.0f);
    EXPECT_EQ (EngineAccess::inputEqBank (p).bands[2].gainDb, 3.0f);
    EXPECT_FALSE (EngineAccess::inputEqBank (p).bandOff[2]);
    EXPECT_EQ (p.meterPeaks.inputLeft.load(), 0.0f);

    // No channels at all is survived too.
    juce::AudioBuffer<float> noChannels (0, 64);
    // Zero channels must simply not fail; nothing beyond that is checked.
    process (p, noChannels);
}

TEST_F (BlockProcessing, BlockLongerThanAnnouncedIsProcessedLikeAPreparedOne)
{
    setOversampling (1);
    setPlain (p, vorla::ids::threshold, -10.0f);
    setPlain (p, vorla::ids::foldMode, 1.0f);
    // Prepared for 64 samples but handed 200 below.
    p.prepareToPlay (48000.0, 64);

    auto reference = makeProcessor();
    setPlain (*reference, vorla::ids::oversampling, 1.0f);
    setPlain (*reference, vorla::ids::threshold, -10.0f);
    setPlain (*reference, vorla::ids::foldMode, 1.0f);
    // The reference is prepared for 256, so 200 samples fit its announced size.
    reference->prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 200), expected (2, 200);
    fillTestSignal (buffer, 0.8f);
    expected.makeCopyOf (buffer);

    process (p, buffer);
    process (*reference, expected);

    // The oversampler block size and the control buffers grow to 200 samples, and the output
    // matches the reference sample for sample.
    EXPECT_EQ (EngineAccess::oversamplerBlockSize (p), 200);
    EXPECT_GE (EngineAccess::controlBuffers (p)[0].size(), 200u);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ (buffer.getSample (channel, i), expected.getSample (channel, i)) << channel << " " << i;
}

TEST_F (BlockProcessing, MonoBufferOnAStereoPreparationRepeatsTheLeftValues)
{
    p.prepareToPlay (48000.0, 128);
    p.editorActive = true;
    setPlain (p, vorla::ids::inputGainDb, -6.0f);

    juce::AudioBuffer<float> mono (1, 128);
    fillTestSignal (mono, 0.5f);
    // A one-channel buffer, although the preparation is stereo.
    process (p, mono);

    EXPECT_GT (p.meterPeaks.inputLeft.load(), 0.0f);
    EXPECT_EQ (p.meterPeaks.inputRight.load(), p.meterPeaks.inputLeft.load());
    EXPECT_EQ (p.meterPeaks.outputRight.load(), p.meterPeaks.outputLeft.load());

    // The rings start at index 0 after preparation, so index i is sample i. Both scope channels
    // and the processed analysis ring hold the processed output.
    for (int i = 0; i < 128; ++i)
    {
        ASSERT_EQ (p.scopeHistory.right[(size_t) i], p.scopeHistory.left[(size_t) i]);
        ASSERT_EQ (p.scopeHistory.left[(size_t) i], mono.getSample (0, i));
        ASSERT_EQ (p.analysisFifo.processedRing[(size_t) i], mono.getSample (0, i));
    }
}

TEST_F (BlockProcessing, ExtraChannelsAreSilencedAndTheFirstTwoProcessedAsStereo)
{
    setPlain (p, vorla::ids::threshold, -12.0f);
    setOversampling (1);
    p.prepareToPlay (48000.0, 128);

    auto reference = makeProcessor();
    setPlain (*reference, vorla::ids::threshold, -12.0f);
    setPlain (*reference, vorla::ids::oversampling, 1.0f);
    reference->prepareToPlay (48000.0, 128);

    juce::AudioBuffer<float> wide (4, 128), stereo (2, 128);
    fillTestSignal (wide, 0.7f);
    // The reference gets copies of the first two channels of the wide buffer.
    stereo.copyFrom (0, 0, wide, 0, 0, 128);
    stereo.copyFrom (1, 0, wide, 1, 0, 128);

    process (p, wide);
    process (*reference, stereo);

    for (int i = 0; i < 128; ++i)
    {
        ASSERT_EQ (wide.getSample (0, i), stereo.getSample (0, i));
        ASSERT_EQ (wide.getSample (1, i), stereo.getSample (1, i));
        // Channels beyond the first two come out silent.
        ASSERT_EQ (wide.getSample (2, i), 0.0f);
        ASSERT_EQ (wide.getSample (3, i), 0.0f);
    }
}

TEST_F (BlockProcessing, MonoLayoutProcessesOneChannelAtEveryFactor)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The mono layout must be accepted before the factor loop runs.
    ASSERT_TRUE (p.setBusesLayout (mono));

    for (int index = 0; index <= 3; ++index)
    {
        setOversampling (index);
        p.prepareToPlay (48000.0, 64);
        // At every factor, the preparation is for one channel.
        EXPECT_EQ (EngineAccess::preparedChannelCount (p), 1);

        juce::AudioBuffer<float> buffer (1, 64);
        fillTestSignal (buffer, 0.5f);
        process (p, buffer);
        EXPECT_TRUE (allFinite (buffer));

        // A host that hands a mono preparation two channels gets the second silenced.
        juce::AudioBuffer<float> two (2, 64);
        fillTestSignal (two, 0.5f);
        process (p, two);
        EXPECT_TRUE (allFinite (two));
        // The second channel of a two-channel buffer is silenced.
        EXPECT_EQ (two.getMagnitude (1, 0, 64), 0.0f);
    }
}

TEST_F (BlockProcessing, EqSyncIgnoresMovesWithinTheTolerances)
{
    p.prepareToPlay (48000.0, 64);
    setBand (p, vorla::ids::preBand, 0, vorla::bandTypeBell, 1000.0f, 0.0f, 1.0f);
    // A first sync takes the band's parameters into the bank.
    EngineAccess::syncEqBankFromParameters (p, EngineAccess::inputEqBank (p), 0);

    auto& bank = EngineAccess::inputEqBank (p);
    auto& band = bank.bands[0];
    // Clears the flags before syncing, so each check sees only the effect of its own change.
    const auto resync = [&]
    {
        bank.dirty = false;
        bank.structureChanged = {};
        EngineAccess::syncEqBankFromParameters (p, bank, 0);
    };

    // Frequency: 1.25e-4 of 1000 Hz is 0.125 Hz.
    band.freqHz = 1000.1f;
    // Within tolerance the drifted value is kept as it is. Beyond it, the bank is marked dirty and
    // the value is reset from the parameter.
    resync();
    EXPECT_FALSE (bank.dirty);
    EXPECT_EQ (band.freqHz, 1000.1f);

    band.freqHz = 1000.2f;
    resync();
    EXPECT_TRUE (bank.dirty);
    EXPECT_EQ (band.freqHz, 1000.0f);

    // Gain: 1e-4 dB.
    band.gainDb = 0.00009f;
    resync();
    EXPECT_FALSE (bank.dirty);
    // 0.00009 dB stays within the gain tolerance, while 0.0001 dB counts as a change.
    band.gainDb = 0.0001f;
    resync();
    EXPECT_TRUE (bank.dirty);
    EXPECT_EQ (band.gainDb, 0.0f);

    // Q: 0.00125 absolute near 1.
    band.q = 1.001f;
    resync();
    EXPECT_FALSE (bank.dirty);
    band.q = 1.002f;
    resync();
    EXPECT_TRUE (bank.dirty);
    EXPECT_EQ (band.q, 1.0f);

    // The slope of a Bell: dirty, but no structure change.
    setPlain (p, makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandSlopeOrder), 3.0f);
    // For a Bell, slope parameter 3 arrives as slope order 4 and marks the bank dirty without a
    // structure change.
    resync();
    EXPECT_TRUE (bank.dirty);
    EXPECT_FALSE (bank.structureChanged[0]);
    EXPECT_EQ (band.slopeOrder, 4);

    // The slope of a Low-pass band and any type change are structural.
    setPlain (p, makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandType), (float) vorla::bandTypeLowPass);
    // Switching the type to Low-pass is structural, and so is a slope change on a Low-pass band,
    // where 7 arrives as order 8.
    resync();
    EXPECT_TRUE (bank.structureChanged[0]);
    setPlain (p, makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandSlopeOrder), 7.0f);
    resync();
    EXPECT_TRUE (bank.structureChanged[0]);
    EXPECT_EQ (band.slopeOrder, 8);

    // Off follows "InUse" and "Bypass".
    setPlain (p, makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandBypass), 1.0f);
    // A band bypass sets bandOff, and the strip's own bypass sets stripBypassed.
    resync();
    EXPECT_TRUE (bank.bandOff[0]);
    setPlain (p, vorla::ids::preBypass, 1.0f);
    resync();
    EXPECT_TRUE (bank.stripBypassed);
}

TEST_F (BlockProcessing, ResetAndReleaseKeepTheSizesAndClearLevelsAndMemories)
{
    // Saturation, clipping and oversampling index 2 give the followers and meters something to
    // hold.
    setOversampling (2);
    setPlain (p, vorla::ids::saturationX, 0.5f);
    setPlain (p, vorla::ids::threshold, -6.0f);
    p.prepareToPlay (48000.0, 128);
    p.editorActive = true;

    juce::AudioBuffer<float> buffer (2, 128);
    fillTestSignal (buffer, 0.9f);
    process (p, buffer);

    const int scopeIndex = p.scopeHistory.writeIndex.load();
    const float scopeSample = p.scopeHistory.left[10];
    ASSERT_GT (p.meterPeaks.outputLeft.load(), 0.0f);
    ASSERT_NE (EngineAccess::saturationStates (p).channels[0].follower, 0.0f);

    // reset clears the meters, the overlay and the saturation followers but leaves the scope ring
    // and its write index.
    p.reset();
    EXPECT_EQ (p.meterPeaks.inputLeft.load(), 0.0f);
    EXPECT_EQ (p.meterPeaks.outputRight.load(), 0.0f);
    EXPECT_EQ (p.levelChangeOverlay.meanDb.load(), 0.0f);
    EXPECT_EQ (EngineAccess::saturationStates (p).channels[0].follower, 0.0f);
    EXPECT_EQ (p.scopeHistory.writeIndex.load(), scopeIndex); // the rings stay
    EXPECT_EQ (p.scopeHistory.left[10], scopeSample);

    // After releaseResources a block still runs on the kept sizes, without allocating where this
    // is counted, and produces finite, measured output.
    p.releaseResources();
    fillTestSignal (buffer, 0.9f, 128);
    juce::MidiBuffer midi;
    ScopedAllocationCounter allocations;
    p.processBlock (buffer, midi);

    if (allocationCounterIsAvailable()) // not in sanitizer builds
    {
        EXPECT_EQ (allocations.allocations(), 0u);
    }

    EXPECT_TRUE (allFinite (buffer));
    EXPECT_GT (p.meterPeaks.outputLeft.load(), 0.0f);
}

TEST_F (BlockProcessing, DeltaEqWithoutAnActiveBandTakesThePlainPathAndLeavesTheDeltaBanksAlone)
{
    // Both processors get the same threshold, delta and fold settings before preparing.
    const auto configure = [] (VorlaZoralClipperProcessor& target)
    {
        setPlain (target, vorla::ids::threshold, -12.0f);
        setPlain (target, vorla::ids::delta, 6.0f);
        setPlain (target, vorla::ids::foldMode, 1.0f);
        target.prepareToPlay (48000.0, 128);
    };

    auto reference = makeProcessor();
    configure (*reference);
    configure (p);

    // A delta band in use but bypassed: no active band.
    setBand (p, vorla::ids::clipBand, 0, vorla::bandTypeLowPass, 3000.0f, 0.0f);
    // A Low-pass band in use but bypassed leaves no active delta band.
    setPlain (p, makeBandParameterId (vorla::ids::clipBand, 0, vorla::ids::bandBypass), 1.0f);

    juce::AudioBuffer<float> buffer (2, 128), expected (2, 128);
    fillTestSignal (buffer, 0.8f);
    expected.makeCopyOf (buffer);
    process (p, buffer);
    process (*reference, expected);

    // The delta banks are synced from the parameters, hence dirty, but they are neither updated
    // nor run. The output matches the band-less reference exactly.
    EXPECT_TRUE (EngineAccess::deltaPositiveEqBank (p).dirty); // synchronised but neither updated nor run
    EXPECT_TRUE (EngineAccess::deltaNegativeEqBank (p).dirty);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (buffer.getSample (channel, i), expected.getSample (channel, i));

    // The band active: the delta EQ runs and changes the sound.
    setPlain (p, makeBandParameterId (vorla::ids::clipBand, 0, vorla::ids::bandBypass), 0.0f);
    // With the band active, the banks are updated and no longer dirty. The summed left-channel
    // difference from the reference must exceed 1e-3.
    fillTestSignal (buffer, 0.8f, 128);
    expected.makeCopyOf (buffer);
    process (p, buffer);
    process (*reference, expected);

    EXPECT_FALSE (EngineAccess::deltaPositiveEqBank (p).dirty);
    EXPECT_FALSE (EngineAccess::deltaNegativeEqBank (p).dirty);

    double difference = 0.0;

    for (int i = 0; i < 128; ++i)
        difference += std::abs (buffer.getSample (0, i) - expected.getSample (0, i));

    EXPECT_GT (difference, 1.0e-3);
    EXPECT_TRUE (allFinite (buffer));
}
