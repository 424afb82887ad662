/*
 * Checks the processor's per-block signal path by calling processCore directly with hand-filled
 * control arrays, each holding one value per sample. The fixture prepares the processor at 48 kHz
 * with 64-sample blocks and fills every control from controlFillValues. It then pins input gain,
 * output gain, threshold and delta at 1.0, so each test changes only the controls it holds. Tests
 * read back the buffer, the meter and overlay atomics, the scope and analysis rings, and the
 * saturation memories. The last test rebuilds the path sample by sample from the engine's pure
 * functions.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vorla;
using namespace vorla::test;

namespace
{
// Drives processCore directly with control values held over the block.
class SignalChain : public ::testing::Test
{
protected:
    static constexpr int blockSize = 64;

    std::unique_ptr<VorlaZoralClipperProcessor> processor = makeProcessor();
    VorlaZoralClipperProcessor& p = *processor;
    // One array per control, blockSize long; processCore gets a pointer to each, so a ramp is
    // written element by element and hold writes a constant.
    std::array<std::vector<float>, numControls> controlValues;

    void SetUp() override
    {
        p.prepareToPlay (48000.0, blockSize);

        for (int i = 0; i < numControls; ++i)
            controlValues[(size_t) i].assign (blockSize, controlFillValues[i]);

        // Unity gains, a threshold of 1.0 and delta 1.0 are the baseline the tests' expected
        // numbers are worked from; each test holds other values over them only where it needs to.
        hold (controlInputGain, 1.0f);
        hold (controlOutputGain, 1.0f);
        hold (controlThreshold, 1.0f);
        hold (controlDelta, 1.0f);
    }

    void hold (int control, float value) { std::fill (controlValues[(size_t) control].begin(), controlValues[(size_t) control].end(), value); }

    void run (juce::AudioBuffer<float>& buffer, bool deltaEqInactive = true, bool saturationBypass = false)
    {
        std::array<const float*, numControls> controls {};

        for (int i = 0; i < numControls; ++i)
            controls[(size_t) i] = controlValues[(size_t) i].data();

        // At most two channels reach the engine. deltaEqInactive defaults to true and
        // saturationBypass to false; no test passes false for deltaEqInactive, and only the bypass
        // test sets saturationBypass.
        EngineAccess::processCore (p, buffer, buffer.getNumSamples(), juce::jmin (buffer.getNumChannels(), 2), 0, controls,
                                   saturationBypass, deltaEqInactive);
    }

    juce::AudioBuffer<float> constantBlock (float left, float right, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, blockSize);
        buffer.clear();
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, blockSize);

        // A one-channel buffer has no second channel at all, which the channel-memory test uses to
        // run mono.
        if (channels > 1)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, blockSize);

        return buffer;
    }

    // Per-block smoothing coefficient for a 0.3 s time constant at 64 samples per block: 1 -
    // exp(-64 / 14400) is about 0.00443, so each block moves an overlay value about 0.44 % of the
    // way to its target.
    float levelCoefficient() const { return 1.0f - std::exp ((float) (-(double) blockSize / (48000.0 * 0.3))); }
};
} // namespace

TEST_F (SignalChain, SilenceInSilenceOutAndTheOverlayDecays)
{
    // Preloads the overlay's held maximum, minimum and mean in dB. With silent input each relaxes
    // toward 0 by one coefficient step, e.g. the maximum of 6 becomes about 6 - 6 * 0.00443 =
    // 5.973.
    EngineAccess::levelChangeState (p) = { 6.0f, -3.0f, 2.0f };
    hold (controlSaturationX, 0.5f);
    hold (controlSaturationY, 0.5f);
    hold (controlPhat, 1.0f);
    hold (controlPhat2, 1.0f);
    // Saturation, phat and a low threshold are engaged, so the exact zero output shows that none
    // of them adds anything to silence.
    hold (controlThreshold, 0.1f);

    auto buffer = constantBlock (0.0f, 0.0f);
    run (buffer);

    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
    EXPECT_EQ (p.meterPeaks.inputLeft.load(), 0.0f);
    EXPECT_EQ (p.meterPeaks.outputRight.load(), 0.0f);

    const float c = levelCoefficient();
    EXPECT_FLOAT_EQ (p.levelChangeOverlay.maxDb.load(), 6.0f + (0.0f - 6.0f) * c);
    EXPECT_FLOAT_EQ (p.levelChangeOverlay.minDb.load(), -3.0f + (0.0f + 3.0f) * c);
    EXPECT_FLOAT_EQ (p.levelChangeOverlay.meanDb.load(), 2.0f + (0.0f - 2.0f) * c);
}

TEST_F (SignalChain, MetersMeasureAfterTheGainsAndBeforeTheFinalClip)
{
    // Worked numbers: 0.25 * 2 = 0.5 and |-0.125| * 2 = 0.25 on the input meters. The output
    // meters add the gain of 4, giving 2.0 and 1.0, while the buffer itself ends clipped to +1 and
    // -1.
    hold (controlInputGain, 2.0f);
    hold (controlOutputGain, 4.0f);
    auto buffer = constantBlock (0.25f, -0.125f);
    run (buffer);

    EXPECT_EQ (p.meterPeaks.inputLeft.load(), 0.5f);
    EXPECT_EQ (p.meterPeaks.inputRight.load(), 0.25f);
    EXPECT_EQ (p.meterPeaks.outputLeft.load(), 2.0f); // above full scale: measured before the clip
    EXPECT_EQ (p.meterPeaks.outputRight.load(), 1.0f);
    EXPECT_EQ (EngineAccess::blockInputPeak (p), 0.25f); // before the input gain
    EXPECT_EQ (EngineAccess::blockOutputPeak (p), 2.0f);
    EXPECT_EQ (buffer.getSample (0, 10), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 10), -1.0f);
}

TEST_F (SignalChain, LevelChangeHoldsExtremesAndFollowsTheMean)
{
    EngineAccess::levelChangeState (p) = { 2.0f, -1.0f, 0.5f };
    hold (controlOutputGain, 2.0f);
    auto buffer = constantBlock (0.5f, 0.5f);
    run (buffer); // input peak 0.5, output peak 1.0

    // Output peak over input peak in dB, with a 1e-12 guard on both. 20 log10(1.0 / 0.5) is 6.02
    // dB, above the preloaded maximum of 2, so the maximum jumps straight to it while the minimum
    // relaxes toward 0 and the mean moves one step toward g.
    const float g = 20.0f * std::log10 ((1.0f + 1.0e-12f) / (0.5f + 1.0e-12f));
    const float c = levelCoefficient();
    EXPECT_NEAR (g, 6.0206f, 1.0e-3f);
    EXPECT_FLOAT_EQ (p.levelChangeOverlay.maxDb.load(), g);
    EXPECT_FLOAT_EQ (p.levelChangeOverlay.minDb.load(), -1.0f + (0.0f + 1.0f) * c);
    EXPECT_FLOAT_EQ (p.levelChangeOverlay.meanDb.load(), 0.5f + (g - 0.5f) * c);

    // A higher held maximum stays put but falls back toward 0.
    EngineAccess::levelChangeState (p) = { 10.0f, 0.0f, 0.0f };
    buffer = constantBlock (0.5f, 0.5f);
    run (buffer);
    // The block's 6.02 dB is below the held 10 dB, so the maximum is not replaced; it decays
    // toward 0, not toward g.
    EXPECT_FLOAT_EQ (p.levelChangeOverlay.maxDb.load(), 10.0f + (0.0f - 10.0f) * c);

    // A tiny input with a loud output is limited to +24 dB.
    EngineAccess::levelChangeState (p) = {};
    hold (controlOutputGain, 1.0e4f);
    buffer = constantBlock (1.0e-5f, 1.0e-5f);
    // An output of 1e-5 * 1e4 = 0.1 against an input of 1e-5 is a ratio of 1e4, or 80 dB, which
    // the overlay caps at exactly 24.
    run (buffer);
    EXPECT_EQ (p.levelChangeOverlay.maxDb.load(), 24.0f);
}

TEST_F (SignalChain, FeedsTheAnalysisAndScopeRingsOnlyWhileAnEditorIsActive)
{
    auto buffer = constantBlock (0.5f, 0.25f);
    run (buffer);
    // The rings are written only while editorActive is set, so both write positions are still 0
    // here.
    EXPECT_EQ (p.scopeHistory.writeIndex.load(), 0);
    EXPECT_EQ (p.analysisFifo.writePosition.load(), 0);
    EXPECT_EQ (p.scopeHistory.left[0], 0.0f);
    EXPECT_GT (p.meterPeaks.inputLeft.load(), 0.0f); // meters still update

    p.editorActive = true;
    hold (controlInputGain, 2.0f); // dry tap after the input gain
    buffer = constantBlock (0.5f, 0.25f);
    run (buffer);

    // One block advances both rings by blockSize.
    EXPECT_EQ (p.scopeHistory.writeIndex.load(), blockSize);
    EXPECT_EQ (p.analysisFifo.writePosition.load(), blockSize);
    // After the input gain of 2 the channels are 1.0 and 0.5. The scope keeps each channel, and
    // both analysis rings take their mean, (1.0 + 0.5) / 2 = 0.75.
    EXPECT_EQ (p.scopeHistory.left[3], 1.0f);   // final output, clipped
    EXPECT_EQ (p.scopeHistory.right[3], 0.5f);
    EXPECT_EQ (p.analysisFifo.dryRing[3], 0.5f * 1.0f + 0.5f * 0.5f);
    EXPECT_EQ (p.analysisFifo.processedRing[3], 0.75f);
}

TEST_F (SignalChain, NoDeltaWithoutAnyDeltaLevelIsAHardClip)
{
    hold (controlThreshold, 0.5f);
    hold (controlDelta, 0.0f);
    auto buffer = constantBlock (0.9f, -0.7f);
    run (buffer);
    // With delta 0 the samples are clamped to the threshold: 0.9 becomes 0.5 and -0.7 becomes
    // -0.5.
    EXPECT_EQ (buffer.getSample (0, 5), 0.5f);
    EXPECT_EQ (buffer.getSample (1, 5), -0.5f);
}

TEST_F (SignalChain, SaturationBypassAndMutedCornersPassTheClipperOutput)
{
    hold (controlThreshold, 0.5f);
    hold (controlSaturationX, 0.5f);
    hold (controlSaturationY, 0.5f);
    hold (controlDelta, 0.5f);

    auto bypassed = constantBlock (0.75f, -0.2f);
    run (bypassed, true, true);
    // At threshold 0.5 and delta 0.5, an input of 0.75 comes out as 0.5 + (0.25 - 0.5) * 0.5 =
    // 0.375. The -0.2 sample is under the threshold and is left as it was.
    EXPECT_FLOAT_EQ (bypassed.getSample (0, 9), 0.5f + (0.25f - 0.5f) * 0.5f);
    EXPECT_EQ (bypassed.getSample (1, 9), -0.2f);

    // With all four saturation stages switched off and the bypass not set, the left channel must
    // give the same bits as the bypassed run.
    for (int control : { controlLinearOn, controlJfetOn, controlOpampOn, controlTransformerOn })
        hold (control, 0.0f);

    auto muted = constantBlock (0.75f, -0.2f);
    run (muted);

    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (muted.getSample (0, i), bypassed.getSample (0, i));
}

TEST_F (SignalChain, ChannelsKeepTheirOwnSaturationMemories)
{
    hold (controlSaturationX, 1.0f);
    hold (controlSaturationY, 0.0f); // Transformer

    auto mono = constantBlock (0.3f, 0.0f, 1);
    run (mono);

    // Only channel 0 was processed, so its follower and transformer memory move while channel 1's
    // stay at zero.
    EXPECT_NE (EngineAccess::saturationStates (p).channels[0].follower, 0.0f);
    EXPECT_NE (EngineAccess::saturationStates (p).channels[0].transformerLowPass, 0.0f);
    EXPECT_EQ (EngineAccess::saturationStates (p).channels[1].follower, 0.0f);
    EXPECT_EQ (EngineAccess::saturationStates (p).channels[1].opampLowPass, 0.0f);
}

TEST_F (SignalChain, RampingControlsGiveTheSameResultAsPerTickComputation)
{
    // Threshold and pad move over the block: the tick values are recomputed per tick.
    for (int i = 0; i < blockSize; ++i)
    {
        // The threshold falls from 0.5 to 0.248 across the block and saturation X rises from 0 to
        // 63/64, so every sample has different tick values.
        controlValues[controlThreshold][(size_t) i] = 0.5f - 0.004f * (float) i;
        controlValues[controlSaturationX][(size_t) i] = (float) i / (float) blockSize;
        controlValues[controlPhat][(size_t) i] = 1.0f;
    }

    hold (controlSaturationY, 0.3f);
    auto buffer = constantBlock (0.4f, -0.4f);
    run (buffer);

    // Reference, sample by sample with the pure functions.
    SaturationChannelState state;
    // A fresh reference state and a copy of the processor's coefficients. The state carries from
    // sample to sample, as the engine's channel 0 memory does.
    const auto c = EngineAccess::saturationStates (p).coefficients;

    for (int i = 0; i < blockSize; ++i)
    {
        SaturationTick tick;
        tick.threshold = makeThresholdValues (controlValues[controlThreshold][(size_t) i]);
        tick.weights = saturationWeights (controlValues[controlSaturationX][(size_t) i], 0.3f, 1, 1, 1, 1, false);
        const float y = clipPathA (0.4f, 1.0f, 1.0f, 0.0f, tick.threshold);
        // Each sample goes through clip path A, saturation and the final ±1 limit. ASSERT_EQ
        // demands exact equality, so any difference in how the engine builds the ramped ticks
        // fails at that sample index.
        const float expected = juce::jlimit (-1.0f, 1.0f, saturateSample (y, state, c, tick));
        ASSERT_EQ (buffer.getSample (0, i), expected) << i;
    }
}
