// Audio through the built plug-ins as hosts drive them: blocks of any size,
// mono and stereo, automation, the host's bypass, latency, and the same output
// from the VST3 and the LV2 plug-in.

#include "HostFixture.h"

#include <juce_dsp/juce_dsp.h>

using namespace vorlahost;

namespace
{
class PluginProcessing : public EachFormat {};

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

    return peak;
}

int oversamplerLatency (int stages);

// The latency the plug-in reports once it has had the blocks and the message
// loop it needs to tell the host of a change (the format's own thread may pass
// it on): given up to 20 s to arrive at `expected`, then whatever it is.
int reportedLatencyOnceSettled (HostedPlugin& plugin, int expected)
{
    settleUntil (*plugin, [&plugin, expected] { return plugin->getLatencySamples() == expected; });
    return plugin->getLatencySamples();
}

// Chooses an oversampling factor and returns the latency the plug-in reports
// for it once it has told the host.
int latencyAfterChoosing (HostedPlugin& plugin, int oversamplingIndex)
{
    setFromHost (*plugin, { "oversampling", "Oversampling", (double) oversamplingIndex, true });
    return reportedLatencyOnceSettled (plugin, oversamplingIndex == 0 ? 0 : oversamplerLatency (oversamplingIndex));
}

// The latency of the oversampler the effect builds for 2^stages: two channels,
// polyphase IIR half-band stages at maximum quality, no integer-latency
// compensation; hosts see it rounded to whole samples.
int oversamplerLatency (int stages)
{
    juce::dsp::Oversampling<float> oversampler (2, (size_t) stages,
                                                juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler.initProcessing ((size_t) testBlockSize);
    return juce::roundToInt (oversampler.getLatencyInSamples());
}

// A fixed, non-default setting that reaches every stage of the signal chain.
const std::vector<ParameterSetting>& nonDefaultSetting()
{
    static const std::vector<ParameterSetting> settings {
        { "inputGainDb", "Input", 4.5, false },
        { "outputGainDb", "Output", -3.0, false },
        { "threshold", "Threshold", -9.0, false },
        { "delta", "Delta level", -6.0, false },
        { "foldMode", "Fold mode", 1, true },
        { "saturationX", "Saturation X", 0.35, false },
        { "saturationY", "Saturation Y", 0.55, false },
        { "jfetFlip", "JFET asymmetry", 1, true },
        { "opampMode", "OpAmp mode", 1, true },
        { "preBand1InUse", "Input band 2 slot active", 1, true },
        { "preBand1Bypass", "Input band 2 bypass", 0, true },
        { "preBand1FreqHz", "Input band 2 Freq", 1000.0, false },
        { "preBand1GainDb", "Input band 2 dB", 4.0, false },
        { "preBand1Q", "Input band 2 Q", 1.5, false },
        { "clipBand0InUse", "Delta band 1 slot active", 1, true },
        { "clipBand0Bypass", "Delta band 1 bypass", 0, true },
        { "clipBand0Type", "Delta band 1 type", 1, true },
        { "clipBand0GainDb", "Delta band 1 dB", -5.0, false },
        { "outBand6InUse", "Output band 7 slot active", 1, true },
        { "outBand6Bypass", "Output band 7 bypass", 0, true },
        { "outBand6Type", "Output band 7 type", 3, true },
        { "outBand6FreqHz", "Output band 7 Freq", 9000.0, false },
        { "outBand6SlopeOrder", "Output band 7 LP/HP slope", 2, true },
    };
    return settings;
}
} // namespace

TEST_P (PluginProcessing, ProcessesStereoBlocksOfAnySize)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);
    plugin->prepareToPlay (testSampleRate, testBlockSize);

    // Beyond full scale, so that the final clip shows.
    const auto input = makeTestSignal (2, 6000, 1.5f);

    for (const int blockSize : { testBlockSize, 1, 7, 333 })
    {
        const auto output = processInBlocks (*plugin, input, blockSize);
        EXPECT_TRUE (allFinite (output)) << "block size " << blockSize;
        EXPECT_GT (peakOf (output), 0.5f) << "block size " << blockSize;
        EXPECT_LE (peakOf (output), 1.0f) << "block size " << blockSize;
    }

    // An empty block is a legal call.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    plugin->processBlock (empty, midi);

    plugin->releaseResources();
}

TEST_P (PluginProcessing, NonFiniteInputGivesFiniteOutput)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);
    plugin->prepareToPlay (testSampleRate, testBlockSize);

    auto input = makeTestSignal (2, 4 * testBlockSize, 0.5f);
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 3.0e38f };

    for (int i = 0; i < 4; ++i)
        input.setSample (i % 2, 100 + i * testBlockSize / 2, bad[i]);

    const auto output = processInBlocks (*plugin, input);
    EXPECT_TRUE (allFinite (output));

    // Finite input afterwards is processed as usual.
    const auto after = processInBlocks (*plugin, makeTestSignal (2, 8 * testBlockSize, 0.5f));
    EXPECT_TRUE (allFinite (after));
    EXPECT_GT (peakOf (after), 0.25f);

    plugin->releaseResources();
}

// VST3 hosts can run the effect mono; the LV2 bundle declares stereo ports only.
TEST (Vst3Mono, ProcessesMonoBlocks)
{
    juce::String error;
    auto plugin = loadPlugin (PluginFormatKind::vst3, error);
    ASSERT_TRUE (plugin) << error;

    juce::AudioProcessor::BusesLayout monoLayout;
    monoLayout.inputBuses.add (juce::AudioChannelSet::mono());
    monoLayout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (plugin->setBusesLayout (monoLayout));
    plugin->prepareToPlay (testSampleRate, testBlockSize);
    ASSERT_EQ (plugin->getTotalNumInputChannels(), 1);
    ASSERT_EQ (plugin->getTotalNumOutputChannels(), 1);

    for (const auto& setting : nonDefaultSetting())
        setFromHost (*plugin, setting);

    const auto input = makeTestSignal (1, 8000, 1.2f);
    const auto output = processInBlocks (*plugin, input);
    EXPECT_TRUE (allFinite (output));
    EXPECT_GT (peakOf (output), 0.1f);
    EXPECT_LE (peakOf (output), 1.0f);

    // The same signal on both channels of a stereo instance comes out the same.
    auto stereo = loadPlugin (PluginFormatKind::vst3, error);
    ASSERT_TRUE (stereo) << error;
    stereo->prepareToPlay (testSampleRate, testBlockSize);

    for (const auto& setting : nonDefaultSetting())
        setFromHost (*stereo, setting);

    juce::AudioBuffer<float> twice (2, input.getNumSamples());
    twice.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
    twice.copyFrom (1, 0, input, 0, 0, input.getNumSamples());
    const auto stereoOutput = processInBlocks (*stereo, twice);

    juce::AudioBuffer<float> left (1, input.getNumSamples());
    left.copyFrom (0, 0, stereoOutput, 0, 0, input.getNumSamples());
    EXPECT_LE (maxAbsDifference (output, left), 1.0e-6f);

    stereo->releaseResources();
    plugin->releaseResources();
}

TEST_P (PluginProcessing, RunsAtOtherSampleRates)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);

    for (const double rate : { 44100.0, 96000.0, 22050.0, 192000.0 })
    {
        plugin->prepareToPlay (rate, 256);
        const auto output = processInBlocks (*plugin, makeTestSignal (2, 2048, 0.5f), 256);
        EXPECT_TRUE (allFinite (output)) << rate << " Hz";
        plugin->releaseResources();
    }
}

TEST_P (PluginProcessing, AutomationReachesTheEffect)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);
    plugin->prepareToPlay (testSampleRate, testBlockSize);

    const auto input = makeTestSignal (2, 4 * testBlockSize, 0.5f);
    const auto before = processInBlocks (*plugin, input);

    // A gain change arriving between two blocks, as automation does.
    auto* output = findParameter (*plugin, "Output");
    ASSERT_NE (output, nullptr);
    setFromHost (*plugin, { "outputGainDb", "Output", -60.0, false });
    const auto after = processInBlocks (*plugin, input);

    EXPECT_NEAR (output->getValue(), output->getValueForText ("-60"), 1.0e-6f);
    EXPECT_EQ (storedValueMapOf (effectStateOf (plugin))["outputGainDb"], -60.0);
    EXPECT_TRUE (allFinite (after));
    EXPECT_GT (peakOf (before), peakOf (input) * 0.5f);

    // -60 dB leaves a thousandth of the level once the smoothing has settled.
    const auto settled = processInBlocks (*plugin, input);
    EXPECT_LT (peakOf (settled), peakOf (input) * 0.01f);

    plugin->releaseResources();
}

TEST_P (PluginProcessing, HostBypassPassesAudioThroughUntouched)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);
    plugin->prepareToPlay (testSampleRate, testBlockSize);

    for (const auto& setting : nonDefaultSetting())
        setFromHost (*plugin, setting);

    // Even a signal beyond full scale comes back as it went in.
    const auto input = makeTestSignal (2, 4 * testBlockSize, 1.8f);
    processInBlocks (*plugin, input); // lets the settings arrive

    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);
    processInBlocks (*plugin, input); // lets the bypass arrive

    const auto output = processInBlocks (*plugin, input);
    EXPECT_EQ (maxAbsDifference (input, output), 0.0f);

    plugin->releaseResources();
}

TEST_P (PluginProcessing, ReportsNoLatencyAt1x)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    plugin->prepareToPlay (testSampleRate, testBlockSize);
    EXPECT_EQ (latencyAfterChoosing (plugin, 0), 0);
    plugin->releaseResources();
}

TEST_P (PluginProcessing, ReportsTheOversamplersLatency)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);
    plugin->prepareToPlay (testSampleRate, testBlockSize);

    const int at2x = latencyAfterChoosing (plugin, 1);
    const int at4x = latencyAfterChoosing (plugin, 2);
    const int at8x = latencyAfterChoosing (plugin, 3);
    EXPECT_GT (at2x, 0);
    EXPECT_GT (at4x, 0);
    EXPECT_GT (at8x, 0);

    // The host sees the rounded latency of the effect's oversampler for that factor.
    EXPECT_EQ (at2x, oversamplerLatency (1));
    EXPECT_EQ (at4x, oversamplerLatency (2));
    EXPECT_EQ (at8x, oversamplerLatency (3));

    // Preparing again keeps the latency of the chosen factor.
    plugin->releaseResources();
    plugin->prepareToPlay (testSampleRate, testBlockSize);
    EXPECT_EQ (reportedLatencyOnceSettled (plugin, at8x), at8x);

    EXPECT_EQ (latencyAfterChoosing (plugin, 1), at2x);
    EXPECT_EQ (latencyAfterChoosing (plugin, 0), 0);
    plugin->releaseResources();
}

VORLA_FOR_EACH_FORMAT (PluginProcessing);

//==============================================================================
namespace
{
// The VST3 and the LV2 plug-in are the same effect: a fixed input with a fixed
// setting gives the same output and reports the same latency.
class SameOutputEverywhere : public ::testing::TestWithParam<int> {};

// A plug-in of the given format, prepared, given the non-default setting and
// the chosen oversampling and run through eight silent blocks, so the signal
// starts from the same state everywhere; latency is what it reports then.
HostedPlugin preparedWithNonDefaultSetting (PluginFormatKind kind, int oversamplingIndex, int& latency, juce::String& error)
{
    auto plugin = loadPlugin (kind, error);

    if (! plugin)
        return plugin;

    plugin->prepareToPlay (testSampleRate, testBlockSize);

    for (const auto& setting : nonDefaultSetting())
        setFromHost (*plugin, setting);

    latency = latencyAfterChoosing (plugin, oversamplingIndex);
    processInBlocks (*plugin, makeTestSignal (2, 8 * testBlockSize, 0.0f));
    return plugin;
}
} // namespace

TEST_P (SameOutputEverywhere, Vst3AndLv2AgreeSampleForSample)
{
    const int oversamplingIndex = GetParam();
    const auto input = makeTestSignal (2, 24000, 0.9f);

    juce::AudioBuffer<float> outputs[2];
    std::map<juce::String, double> stored[2];
    int latencies[2] {};
    int n = 0;

    for (const auto kind : { PluginFormatKind::vst3, PluginFormatKind::lv2 })
    {
        juce::String error;
        auto plugin = preparedWithNonDefaultSetting (kind, oversamplingIndex, latencies[n], error);
        ASSERT_TRUE (plugin) << formatName (kind) << ": " << error;
        outputs[n] = processInBlocks (*plugin, input);
        stored[n] = storedValueMapOf (effectStateOf (plugin));
        plugin->releaseResources();
        ++n;
    }

    // Both hosts handed the effect the same values.
    for (const auto& setting : nonDefaultSetting())
    {
        EXPECT_NEAR (stored[0][setting.id], setting.value, 1.0e-4) << "VST3 " << setting.id;
        EXPECT_EQ (stored[0][setting.id], stored[1][setting.id]) << setting.id;
    }

    EXPECT_EQ (stored[0], stored[1]);
    EXPECT_EQ (latencies[0], latencies[1]);
    EXPECT_TRUE (allFinite (outputs[0]));
    // The same code on the same values: the outputs are bit-identical.
    EXPECT_EQ (maxAbsDifference (outputs[0], outputs[1]), 0.0f);
    EXPECT_GT (maxAbsDifference (outputs[0], input), 0.0f) << "the setting should change the signal";
}

// The effect linked directly into a program of its own (no plug-in wrapper),
// given the plug-in's saved state and the same input, gives the same output.
TEST_P (SameOutputEverywhere, PluginsAgreeWithTheEffectLinkedDirectly)
{
    const int oversamplingIndex = GetParam();
    const auto input = makeTestSignal (2, 12000, 0.9f);
    const juce::TemporaryFile stateFile (".state"), inputFile (".raw"), outputFile (".raw");

    const auto writeRaw = [] (const juce::File& file, const juce::AudioBuffer<float>& audio)
    {
        juce::MemoryBlock data;

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            data.append (audio.getReadPointer (ch), sizeof (float) * (size_t) audio.getNumSamples());

        return file.replaceWithData (data.getData(), data.getSize());
    };

    ASSERT_TRUE (writeRaw (inputFile.getFile(), input));

    for (const auto kind : { PluginFormatKind::vst3, PluginFormatKind::lv2 })
    {
        juce::String error;
        int latency = 0;
        auto plugin = preparedWithNonDefaultSetting (kind, oversamplingIndex, latency, error);
        ASSERT_TRUE (plugin) << formatName (kind) << ": " << error;
        const auto output = processInBlocks (*plugin, input);
        const auto state = effectStateOf (plugin);
        plugin->releaseResources();

        ASSERT_TRUE (stateFile.getFile().replaceWithData (state.getData(), state.getSize()));

        juce::ChildProcess reference;
        ASSERT_TRUE (reference.start (juce::StringArray { VORLA_HOST_REFERENCE_RENDER, stateFile.getFile().getFullPathName(),
                                                          inputFile.getFile().getFullPathName(),
                                                          outputFile.getFile().getFullPathName(), "8" }));
        ASSERT_TRUE (reference.waitForProcessToFinish (60000)) << formatName (kind);
        ASSERT_EQ (reference.getExitCode(), 0u) << formatName (kind);

        juce::MemoryBlock rendered;
        ASSERT_TRUE (outputFile.getFile().loadFileAsData (rendered));
        ASSERT_EQ (rendered.getSize(), sizeof (float) * 2 * (size_t) input.getNumSamples());

        juce::AudioBuffer<float> direct (2, input.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
            direct.copyFrom (ch, 0, static_cast<const float*> (rendered.getData()) + ch * input.getNumSamples(), input.getNumSamples());

        EXPECT_EQ (maxAbsDifference (output, direct), 0.0f) << formatName (kind);
        EXPECT_GT (maxAbsDifference (output, input), 0.0f) << formatName (kind);
    }
}

INSTANTIATE_TEST_SUITE_P (Oversampling, SameOutputEverywhere, ::testing::Values (0, 2),
                          [] (const auto& info) { return info.param == 0 ? std::string ("At1x") : std::string ("At4x"); });
