/*
 * Tests the processor around its audio path. It covers a fresh instance's state and its fixed
 * answers to the host, and the opamp mode and bypass pair kept in step by the message thread. It
 * also covers the clamping of EQ band frequencies below the Nyquist frequency of the oversampled
 * rate, the latency reported as oversampling changes, and the bus layouts accepted. The fixture
 * reads and writes parameters as plain values through the shared helpers. LatencyCounter stands in
 * for a host listener and counts only notifications that carry the latency flag.
 */
#include "engine/VorlaZoralClipperProcessor.h"
#include "EngineTestSupport.h"
#include "tests/support/PlainValues.h"

#include <gtest/gtest.h>

namespace
{
class ProcessorFrameTest : public ::testing::Test
{
protected:
    VorlaZoralClipperProcessor processor;

    juce::RangedAudioParameter& param (const juce::String& id) { return *processor.parameterState.getParameter (id); }

    void setPlain (const juce::String& id, float plain) { vorla::test::setPlainValue (param (id), plain); }
    float plain (const juce::String& id) { return vorla::test::plainValue (param (id)); }

    // Covers all 24 band frequencies (3 strips × 8 bands); the value still passes through the
    // parameter range and any clamp the processor applies, which is what the expectations measure.
    void setAllBandFrequencies (float hz)
    {
        for (auto* prefix : vorla::eqStripPrefixes)
            for (int band = 0; band < 8; ++band)
                setPlain (makeBandParameterId (prefix, band, vorla::ids::bandFreqHz), hz);
    }

    // The failure message names the strip prefix and band, so the one band that escaped a clamp
    // can be identified.
    void expectAllBandFrequencies (float hz)
    {
        for (auto* prefix : vorla::eqStripPrefixes)
            for (int band = 0; band < 8; ++band)
                EXPECT_FLOAT_EQ (plain (makeBandParameterId (prefix, band, vorla::ids::bandFreqHz)), hz) << prefix << band;
    }
};

// Parameter-change callbacks are ignored; only processor-change notifications with latencyChanged
// set are counted.
struct LatencyCounter : juce::AudioProcessorListener
{
    int latencyChanges = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyChanges;
    }
};
} // namespace

TEST_F (ProcessorFrameTest, NewInstance)
{
    // Before prepareToPlay there is no latency, and the oversampled rate is 48000, the 1x rate of
    // a 48 kHz stream.
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getOversamplingLatencySamples(), 0);
    EXPECT_DOUBLE_EQ (processor.getOversampledSampleRate(), 48000.0);
    EXPECT_FLOAT_EQ (plain (vorla::ids::opampBypass), 0.0f);
    EXPECT_EQ (processor.getName(), "Vorla's Zoral");
    EXPECT_EQ (processor.getBypassParameter(), &param (vorla::ids::pluginBypass));

    // Every cached parameter pointer must be filled in by construction alone.
    for (auto* cached : { processor.inputGainDbParam, processor.outputGainDbParam, processor.thresholdParam, processor.deltaParam,
                          processor.oversamplingParam, processor.oscilloscopeWindowMsParam, processor.oscilloscopeAutoLevelParam,
                          processor.oscilloscopeManualInvPeakParam, processor.showScopesParam, processor.scopeDisplayModeParam,
                          processor.showTooltipsParam, processor.eqCurrentTabParam, processor.pluginBypassParam,
                          processor.saturationXParam, processor.saturationYParam, processor.linearMuteParam, processor.jfetMuteParam,
                          processor.opampModeParam, processor.opampBypassParam, processor.xfmrMuteParam, processor.jfetFlipParam,
                          processor.xfmrFlipParam, processor.saturationBypassParam, processor.foldModeParam })
        EXPECT_NE (cached, nullptr);

    for (int strip = 0; strip < 3; ++strip)
        for (auto* entry : processor.bandParamTable[(size_t) strip])
            EXPECT_NE (entry, nullptr);

    // Slot 0 of each strip's table is the strip bypass, and the band fields follow. The table's
    // last slot, 56 (1 + 8 × 7 − 1), is outBand7InUse.
    EXPECT_EQ (processor.bandParamTable[0][0], &param (vorla::ids::preBypass));
    EXPECT_EQ (processor.bandParamTable[1][(size_t) VorlaZoralClipperProcessor::bandParamIndex (3, vorla::bandFieldQ)],
               &param (makeBandParameterId (vorla::ids::clipBand, 3, vorla::ids::bandQ)));
    EXPECT_EQ (processor.bandParamTable[2][56], &param (makeBandParameterId (vorla::ids::outBand, 7, vorla::ids::bandInUse)));
}

TEST_F (ProcessorFrameTest, FixedHostAnswers)
{
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    // A single program exists: selecting program 3 and renaming program 0 leave program 0 current
    // with an empty name.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String());
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
}

TEST_F (ProcessorFrameTest, OpampModeAndBypassStayInStep)
{
    // One parameter write, and the pair expected once the message thread has written the follower.
    struct Step
    {
        const char* id;
        float value;
        float expectedMode;
        float expectedBypass;
    };

    const Step steps[] = {
        { vorla::ids::opampMode, 2.0f, 2.0f, 1.0f },   // Bypass turns the switch on
        { vorla::ids::opampMode, 1.0f, 1.0f, 0.0f },   // Retro turns it off
        { vorla::ids::opampBypass, 1.0f, 2.0f, 1.0f }, // on from Retro goes to Bypass
        { vorla::ids::opampBypass, 0.0f, 0.0f, 0.0f }, // off goes to On, not back to Retro
        { vorla::ids::opampMode, 0.0f, 0.0f, 0.0f },
        { vorla::ids::opampBypass, 1.0f, 2.0f, 1.0f },
        { vorla::ids::opampMode, 1.0f, 1.0f, 0.0f },
    };

    // The other parameter follows on the message thread.
    for (const auto& step : steps)
    {
        // Each step starts from the pair the previous step settled on, so the order matters. For
        // example, the third step needs mode 1 from the second to show that "on" from Retro goes
        // to Bypass.
        setPlain (step.id, step.value);
        // ASSERT ends the test here, so later steps never build on a pair that did not settle.
        ASSERT_TRUE (vorla::test::letOpampMirrorSettle (processor)) << step.id << " " << step.value;
        EXPECT_FLOAT_EQ (plain (vorla::ids::opampMode), step.expectedMode) << step.id << " " << step.value;
        EXPECT_FLOAT_EQ (plain (vorla::ids::opampBypass), step.expectedBypass) << step.id << " " << step.value;
    }
}

TEST_F (ProcessorFrameTest, OversamplingBeforePreparationClampsFrequencies)
{
    // Choice 1 is 2x, so 48 kHz becomes 96000 and every band is clamped to 47999, 1 Hz under its
    // Nyquist frequency. Going back to 1x lowers them again to 23999.
    setAllBandFrequencies (96000.0f);
    setPlain (vorla::ids::oversampling, 1.0f);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_DOUBLE_EQ (processor.getOversampledSampleRate(), 96000.0);
    expectAllBandFrequencies (47999.0f);

    setPlain (vorla::ids::oversampling, 0.0f);
    expectAllBandFrequencies (23999.0f);
}

TEST_F (ProcessorFrameTest, ClampAtHostRate)
{
    // At 44100 and 1x the limit is 22049: the 23000 Hz band drops to it, and the 20000 Hz band
    // below it is left alone.
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    setPlain (makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandFreqHz), 23000.0f);
    setPlain (makeBandParameterId (vorla::ids::preBand, 1, vorla::ids::bandFreqHz), 20000.0f);
    processor.clampEqFrequenciesToNyquist (processor.getOversampledSampleRate());
    EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::preBand, 0, vorla::ids::bandFreqHz)), 22049.0f);
    EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::preBand, 1, vorla::ids::bandFreqHz)), 20000.0f);

    // With choice 3 (8x) at 48 kHz the rate is 384000, so 96000 Hz is already under the limit and
    // stays.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    setAllBandFrequencies (96000.0f);
    setPlain (vorla::ids::oversampling, 3.0f);
    expectAllBandFrequencies (96000.0f);
}

TEST_F (ProcessorFrameTest, ClampWithoutUsableRateLowersEverythingToTheBottom)
{
    setAllBandFrequencies (1000.0f);
    // A rate of 0 gives no usable limit, and every band frequency goes to 1 Hz.
    processor.clampEqFrequenciesToNyquist (0.0);
    expectAllBandFrequencies (1.0f);
}

TEST_F (ProcessorFrameTest, OversamplingChangesReportTheOversamplerLatency)
{
    LatencyCounter counter;
    processor.addListener (&counter);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    // Counting starts from the prepared latency. Expected changes come from the latencies actually
    // observed, so the repeated choice 3 must produce no notification.
    int lastLatency = processor.getLatencySamples();
    int expectedChanges = 0;

    for (float choice : { 1.0f, 2.0f, 3.0f, 3.0f, 0.0f })
    {
        setPlain (vorla::ids::oversampling, choice);
        const int latency = processor.getLatencySamples();
        EXPECT_EQ (latency, processor.getOversamplingLatencySamples());

        if (choice == 0.0f)
        {
            EXPECT_EQ (latency, 0);
        }
        else
        {
            // Choice c uses oversampler c − 1; 1x has none and reports zero latency.
            ASSERT_NE (EngineAccess::oversamplers (processor)[(size_t) choice - 1], nullptr);
            EXPECT_GT (latency, 0);
        }

        if (latency != lastLatency)
            ++expectedChanges;

        lastLatency = latency;
    }

    // Exactly one notification for each real change in latency, and none for a repeat.
    EXPECT_EQ (counter.latencyChanges, expectedChanges);
    // Detached before the local counter is destroyed, so the processor keeps no pointer to it.
    processor.removeListener (&counter);
}

TEST (ProcessorBusLayouts, MonoOrStereoMatchedOnly)
{
    VorlaZoralClipperProcessor processor;

    // Builds a layout of one input bus and one output bus.
    const auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    const struct
    {
        juce::AudioProcessor::BusesLayout layout;
        bool supported;
        const char* what;
    } cases[] = {
        { layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()), true, "stereo" },
        { layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()), true, "mono" },
        { layout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()), false, "mono to stereo" },
        { layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono()), false, "stereo to mono" },
        { layout (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1()), false, "5.1" },
        { layout (juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::quadraphonic()), false, "quad" },
        { layout (juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo()), false, "no input" },
        { layout (juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled()), false, "nothing" },
    };

    // Only matched mono or matched stereo pass; a disabled input is refused even with a stereo
    // output.
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (c.layout), c.supported) << c.what;
}
