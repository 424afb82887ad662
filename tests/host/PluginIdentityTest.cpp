// What a host learns about the effect when it scans and instantiates each
// built plug-in: identity, parameters, bypass and channel layouts.

#include "ExpectedParameters.h"
#include "HostFixture.h"

#include <algorithm>

using namespace vorlahost;

namespace
{
class PluginIdentity : public EachFormat {};
} // namespace

TEST_P (PluginIdentity, IsFoundWithTheEffectsIdentity)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);

    const auto& description = plugin.description;
    EXPECT_EQ (description.name, "Vorla's Zoral");
    EXPECT_EQ (description.manufacturerName, "Kesto Audio");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);

    if (isLv2())
    {
        // JUCE's LV2 host leaves the version out of the description; it is in the bundle's data.
        EXPECT_EQ (description.fileOrIdentifier, VORLA_HOST_LV2_URI);
        const auto dsp = juce::File (VORLA_HOST_LV2_BUNDLE).getChildFile ("dsp.ttl").loadFileAsString();
        EXPECT_TRUE (dsp.contains ("doap:revision \"1.0.55\"")) << "dsp.ttl lacks the release 1.0.55";
        EXPECT_TRUE (dsp.contains ("lv2:minorVersion 0 ;") && dsp.contains ("lv2:microVersion 55 ;"));
        EXPECT_TRUE (dsp.contains ("doap:description \"Vorla Zoral\""));
    }
    else
    {
        EXPECT_EQ (description.version, "1.0.55");
        EXPECT_EQ (description.category, "Fx");
    }

    EXPECT_EQ (plugin->getName(), "Vorla's Zoral");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
}

TEST_P (PluginIdentity, ExposesTheEffectsParametersByName)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);

    const auto& expected = expectedParameters();
    ASSERT_EQ ((int) expected.size(), expectedParameterCount);

    // LV2 hosts see one more control, the lv2:enabled port that JUCE's wrapper
    // ties to the effect's bypass; it is the host's bypass parameter there.
    std::vector<juce::AudioProcessorParameter*> effectParameters;

    for (auto* parameter : plugin->getParameters())
        if (! (isLv2() && parameter == plugin->getBypassParameter()))
            effectParameters.push_back (parameter);

    ASSERT_EQ ((int) effectParameters.size(), expectedParameterCount);

    if (isLv2())
    {
        // LV2 parameters are known by URI; JUCE's host lists them in its own order.
        std::vector<juce::String> seen, wanted;

        for (auto* parameter : effectParameters)
            seen.push_back (parameter->getName (1024));

        for (const auto& e : expected)
            wanted.push_back (e.name);

        std::sort (seen.begin(), seen.end());
        std::sort (wanted.begin(), wanted.end());
        EXPECT_EQ (seen, wanted);
    }
    else
    {
        // VST3 hosts keep the effect's order: the index is the position in the layout.
        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE (testing::Message() << "index " << i << " (" << expected[i].id << ")");
            EXPECT_EQ (effectParameters[i]->getName (1024), expected[i].name);
            EXPECT_EQ (effectParameters[i]->isAutomatable(), expected[i].automatable);
        }
    }

    for (const auto& e : expected)
    {
        if (e.numChoices < 2)
            continue;

        const auto it = std::find_if (effectParameters.begin(), effectParameters.end(),
                                      [&] (auto* p) { return p->getName (1024) == e.name; });
        ASSERT_NE (it, effectParameters.end()) << e.name;
        EXPECT_EQ ((*it)->getNumSteps(), e.numChoices) << e.name;
        EXPECT_TRUE ((*it)->isDiscrete()) << e.name;
    }
}

// The positions a VST3 host uses as parameter indices, and the flags it shows
// (LV2 parameters are known by URI, and JUCE's LV2 export has no automatable flag).
TEST (Vst3ParameterIndices, SpotChecksOfPositionsAndFlags)
{
    juce::String error;
    auto plugin = loadPlugin (PluginFormatKind::vst3, error);
    ASSERT_TRUE (plugin) << error;
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), expectedParameterCount);

    const struct { int index; const char* name; bool automatable; } cases[] = {
        { 0, "Input", true },
        { 2, "Threshold", true },
        { 3, "Delta level", true },
        { 4, "Oversampling", false },
        { 6, "Large scopes", false },
        { 10, "Oscilloscope manual level zoom", false },
        { 11, "Input band 1 type", true },
        { 14, "Input band 1 Q", true },
        { 17, "Input band 1 slot active", false },
        { 33, "Input band 4 Freq", true },
        { 66, "Input band 8 slot active", false },
        { 67, "Delta band 1 type", true },
        { 124, "Output band 1 Freq", true },
        { 178, "Output band 8 slot active", false },
        { 179, "Input EQ strip bypass", true },
        { 182, "EQ tab", false },
        { 183, "Saturation X", true },
        { 187, "OpAmp mode", true },
        { 193, "Fold mode", true },
        { 194, "Bypass", false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (parameters[c.index]->getName (1024), c.name) << "index " << c.index;
        EXPECT_EQ (parameters[c.index]->isAutomatable(), c.automatable) << c.name;
    }
}

TEST_P (PluginIdentity, ChoiceParametersShowTheEffectsTexts)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);

    const struct { const char* name; std::vector<juce::String> texts; } cases[] = {
        { "Oversampling", { "1x", "2x", "4x", "8x" } },
        { "Scope display", { "FFT", "OSC", "OSC-A", "Off" } },
        { "Input band 1 type", { "Bell", "Low Shelf", "High Shelf", "Low-pass", "High-pass", "Notch", "Band-pass" } },
        { "Output band 8 LP/HP slope", { "6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "30 dB/oct", "36 dB/oct", "42 dB/oct", "48 dB/oct" } },
        { "OpAmp mode", { "On", "Retro", "Bypass" } },
        { "Fold mode", { "Linear", "Phat 1", "Phat 2" } },
    };

    for (const auto& c : cases)
    {
        auto* parameter = findParameter (*plugin, c.name);
        ASSERT_NE (parameter, nullptr) << c.name;
        const auto last = (int) c.texts.size() - 1;

        for (int i = 0; i <= last; ++i)
            EXPECT_EQ (parameter->getText ((float) i / (float) last, 1024), c.texts[(size_t) i]) << c.name << " choice " << i;
    }
}

TEST_P (PluginIdentity, ChoosingAChoiceByItsTextSelectsIt)
{
    // Hosts offer a choice parameter as a list of its texts and send the value
    // that belongs to the chosen text (for LV2, the scale point's rdf:value).
    auto plugin = load();
    ASSERT_TRUE (plugin);
    plugin->prepareToPlay (testSampleRate, testBlockSize);

    const struct { const char* id; const char* name; const char* text; int index; } cases[] = {
        { "oversampling", "Oversampling", "4x", 2 },
        { "oversampling", "Oversampling", "8x", 3 },
        { "preBand0Type", "Input band 1 type", "High-pass", 4 },
        { "outBand7SlopeOrder", "Output band 8 LP/HP slope", "24 dB/oct", 3 },
        { "foldMode", "Fold mode", "Phat 2", 2 },
        { "scopeDisplayMode", "Scope display", "OSC", 1 },
        { "showScopes", "Large scopes", "On", 1 },
        { "opampMode", "OpAmp mode", "Retro", 1 },
    };

    for (const auto& c : cases)
    {
        auto* parameter = findParameter (*plugin, c.name);
        ASSERT_NE (parameter, nullptr) << c.name;
        parameter->setValueNotifyingHost (parameter->getValueForText (c.text));
        settle (*plugin);

        EXPECT_EQ (storedValueMapOf (effectStateOf (plugin))[c.id], (double) c.index) << c.name << " \"" << c.text << "\"";
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.text) << c.name;
    }

    plugin->releaseResources();
}

TEST_P (PluginIdentity, HostBypassDrivesPluginBypass)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (1024), "Bypass");
    EXPECT_EQ (bypass->getValue(), 0.0f);

    plugin->prepareToPlay (testSampleRate, testBlockSize);

    for (const float value : { 1.0f, 0.0f, 1.0f })
    {
        bypass->setValueNotifyingHost (value);
        settle (*plugin);
        EXPECT_EQ (storedValueMapOf (effectStateOf (plugin))["pluginBypass"], (double) value);
        EXPECT_EQ (bypass->getValue(), value);
    }

    plugin->releaseResources();
}

//==============================================================================
namespace
{
struct LayoutCase
{
    const char* label;
    juce::AudioChannelSet input, output;
    bool acceptedByVst3, acceptedByLv2;
};

std::ostream& operator<< (std::ostream& os, const LayoutCase& c) { return os << c.label; }

class PluginLayouts : public ::testing::TestWithParam<std::tuple<PluginFormatKind, LayoutCase>> {};
} // namespace

TEST_P (PluginLayouts, AcceptsOnlyEqualMonoOrStereoLayouts)
{
    const auto kind = std::get<0> (GetParam());
    const auto& c = std::get<1> (GetParam());

    juce::String error;
    auto plugin = loadPlugin (kind, error);
    ASSERT_TRUE (plugin) << error;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (c.input);
    layout.outputBuses.add (c.output);

    const bool expected = kind == PluginFormatKind::vst3 ? c.acceptedByVst3 : c.acceptedByLv2;
    ASSERT_EQ (plugin->checkBusesLayoutSupported (layout), expected);

    if (! expected)
    {
        // A refused layout leaves the plug-in as it was: stereo.
        EXPECT_FALSE (plugin->setBusesLayout (layout));
        EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
        EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
        return;
    }

    // An accepted layout runs.
    ASSERT_TRUE (plugin->setBusesLayout (layout));
    plugin->prepareToPlay (testSampleRate, testBlockSize);
    const auto output = processInBlocks (*plugin, makeTestSignal (c.input.size(), 2048, 0.5f));
    EXPECT_TRUE (allFinite (output));
    plugin->releaseResources();
}

// JUCE's LV2 wrapper writes the default (stereo) ports into the bundle, so an
// LV2 host cannot ask for mono; VST3 hosts negotiate the layout with the effect.
// A VST3 host may switch a bus off whatever the plug-in supports: JUCE's VST3
// wrapper then keeps the effect stereo and feeds it silence.
INSTANTIATE_TEST_SUITE_P (
    Formats, PluginLayouts,
    ::testing::Combine (
        ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
        ::testing::Values (
            LayoutCase { "StereoToStereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true, true },
            LayoutCase { "MonoToMono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true, false },
            LayoutCase { "MonoToStereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false, false },
            LayoutCase { "StereoToMono", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false, false },
            LayoutCase { "LcrToLcr", juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), false, false },
            LayoutCase { "DisabledInputToStereo", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), true, false })),
    [] (const auto& info) { return std::string (formatName (std::get<0> (info.param))) + "_" + std::get<1> (info.param).label; });

VORLA_FOR_EACH_FORMAT (PluginIdentity);
