// The effect's state as hosts save and restore it: inside each format's own
// host state, back into a fresh instance, and from one format into the other.

#include "ExpectedParameters.h"
#include "HostFixture.h"

#include <algorithm>
#include <cmath>

using namespace vorlahost;

namespace
{
// Parameterised fixture with no members of its own; VORLA_FOR_EACH_FORMAT at the end runs each of
// its tests once per plug-in format.
class PluginState : public EachFormat {};

// Non-default values set through the host, with a mix of continuous parameters and choices (the
// last field true). The tests compare saved blocks and the other format's view against exactly
// these numbers.
const std::vector<ParameterSetting>& savedSetting()
{
    // Built once on first call and returned by reference, so every test sees the same list in the
    // same order.
    static const std::vector<ParameterSetting> settings {
        { "inputGainDb", "Input", -7.5, false },
        { "threshold", "Threshold", -12.3, false },
        { "delta", "Delta level", 6.0, false },
        { "oversampling", "Oversampling", 2, true },
        { "showScopes", "Large scopes", 1, true },
        { "oscilloscopeWindowMs", "Oscilloscope window", 42.5, false },
        { "preBand3FreqHz", "Input band 4 Freq", 777.0, false },
        { "preBand3InUse", "Input band 4 slot active", 1, true },
        { "clipBand7Type", "Delta band 8 type", 6, true },
        { "outBand0SlopeOrder", "Output band 1 LP/HP slope", 7, true },
        { "outBand0Q", "Output band 1 Q", 3.25, false },
        { "saturationX", "Saturation X", 0.8, false },
        { "saturationY", "Saturation Y", 0.25, false },
        { "xfmrMute", "Transformer bypass", 1, true },
        { "foldMode", "Fold mode", 2, true },
    };
    return settings;
}

// Loads the given format and sets every entry of savedSetting() from the host side. On a failed
// load it records a non-fatal failure with the loader's error and returns the empty plugin, so
// callers still need ASSERT_TRUE.
HostedPlugin loadPreparedWithSetting (PluginFormatKind kind)
{
    juce::String error;
    auto plugin = loadPlugin (kind, error);
    EXPECT_TRUE (plugin) << formatName (kind) << ": " << error;

    if (plugin)
    {
        // The instance is prepared before any parameter is set, as a host would do before
        // automation or a restore.
        plugin->prepareToPlay (testSampleRate, testBlockSize);

        for (const auto& setting : savedSetting())
            setFromHost (*plugin, setting);

        // One settle after all settings, so the plug-in has taken in every change before a test
        // reads its state.
        settle (*plugin);
    }

    return plugin;
}

// Same as loadPreparedWithSetting but without changes, so the instance keeps every default and
// differs from a saved setting.
HostedPlugin loadPrepared (PluginFormatKind kind)
{
    juce::String error;
    auto plugin = loadPlugin (kind, error);
    EXPECT_TRUE (plugin) << formatName (kind) << ": " << error;

    if (plugin)
    {
        plugin->prepareToPlay (testSampleRate, testBlockSize);
        settle (*plugin);
    }

    return plugin;
}

// Normalised values in parameter index order; comparing two instances index by index relies on
// both listing their parameters in the same order.
std::vector<float> hostValuesOf (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;

    for (auto* parameter : instance.getParameters())
        values.push_back (parameter->getValue());

    return values;
}
} // namespace

// Checks the layout and a sample of defaults of a never-touched instance's effect block.
TEST_P (PluginState, FreshStateIsTheEffectBlockWithEveryDefault)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);

    const auto block = effectStateOf (plugin);
    // The block must pass the structural check before its elements are read.
    ASSERT_EQ (describeEffectStateFault (block), juce::String());

    // One element per parameter, in ascending order of id.
    const auto stored = storedValuesOf (block);
    std::vector<juce::String> ids, expectedIds;

    for (const auto& entry : stored)
        ids.push_back (entry.first);

    for (const auto& e : expectedParameters())
        expectedIds.push_back (e.id);

    // Expected ids are sorted with String::compare to match the stored order. For example
    // "clipBand5Bypass" sorts before "delta", which sorts before "threshold".
    std::sort (expectedIds.begin(), expectedIds.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
    EXPECT_EQ (ids, expectedIds);

    const auto values = storedValueMapOf (block);
    // Only a spot check of defaults, spread over gain, scope, band and op-amp parameters, not
    // every parameter.
    const std::pair<const char*, double> defaults[] = {
        { "inputGainDb", 0.0 }, { "oversampling", 0.0 }, { "oscilloscopeWindowMs", 10.0 },
        { "oscilloscopeAutoLevel", 1.0 }, { "oscilloscopeManualInvPeak", 1.0 },
        { "preBand0FreqHz", 62.0 }, { "preBand3FreqHz", 500.0 }, { "outBand7FreqHz", 14000.0 },
        { "clipBand5Bypass", 1.0 }, { "clipBand5InUse", 0.0 }, { "saturationY", 1.0 },
        { "opampMode", 0.0 }, { "opampBypass", 0.0 }, { "pluginBypass", 0.0 },
    };

    // values.at throws for a missing id, so a parameter absent from the block fails the test
    // rather than passing silently.
    for (const auto& [id, value] : defaults)
        EXPECT_NEAR (values.at (id), value, 1.0e-6) << id;

    // The default Q (the float nearest 1/sqrt 2) is stored on the 0.001 grid of its range.
    EXPECT_NEAR (values.at ("preBand0Q"), 0.707, 1.0e-6);
}

// Round trip through the format's own host state, not just the effect block.
TEST_P (PluginState, SavedStateRestoresIntoAFreshInstance)
{
    auto original = loadPreparedWithSetting (kind());
    ASSERT_TRUE (original);

    const auto savedBlock = effectStateOf (original);
    ASSERT_EQ (describeEffectStateFault (savedBlock), juce::String());

    const auto savedValues = storedValueMapOf (savedBlock);
    // Tolerance is 1e-4 here, looser than the 1e-6 used for defaults, when checking the settled
    // settings inside the saved block.
    for (const auto& setting : savedSetting())
        EXPECT_NEAR (savedValues.at (setting.id), setting.value, 1.0e-4) << setting.id;

    // What the host keeps in its project, handed back to a new instance.
    juce::MemoryBlock hostState;
    // The host-level blob, which the format wraps around the effect block.
    original->getStateInformation (hostState);

    // A default instance, so any matching value must come from the restored state.
    auto restored = loadPrepared (kind());
    ASSERT_TRUE (restored);
    restored->setStateInformation (hostState.getData(), (int) hostState.getSize());
    settle (*restored);

    // The effect block after restore must be byte-for-byte the one saved.
    EXPECT_EQ (effectStateOf (restored), savedBlock);

    const auto expectedValues = hostValuesOf (*original);
    const auto values = hostValuesOf (*restored);
    ASSERT_EQ (values.size(), expectedValues.size());

    // Each normalised host value must match too; the parameter's name (up to 1024 characters)
    // labels any mismatch.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR (values[i], expectedValues[i], 1.0e-6f) << restored->getParameters()[(int) i]->getName (1024);
}

// Each malformed block must leave the current state exactly as it was.
TEST_P (PluginState, MalformedStateIsIgnored)
{
    auto plugin = loadPreparedWithSetting (kind());
    ASSERT_TRUE (plugin);
    const auto good = effectStateOf (plugin);
    ASSERT_EQ (describeEffectStateFault (good), juce::String());

    // Builds a header of two 32-bit ints, the magic then the length, followed by the text with its
    // terminating nul. This is the same layout effectBlockFor writes.
    const auto withHeader = [] (juce::uint32 magic, juce::int32 length, const char* text)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt (length);
        out.write (text, std::strlen (text) + 1);
        return out.getMemoryBlock();
    };

    // Cases: the good block cut to its 8-byte header, a magic one off from the one effectBlockFor
    // uses, valid XML under a zero length, a non-XML body, and 300 random bytes. The seed 7 makes
    // the random case repeat run to run.
    const struct { const char* label; juce::MemoryBlock block; } cases[] = {
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", withHeader (0x21324357, 40, "<?xml version=\"1.0\"?> <PARAMS/>") },
        { "zero length", withHeader (0x21324356, 0, "<PARAMS><PARAM id=\"threshold\" value=\"-3\"/></PARAMS>") },
        { "not XML", withHeader (0x21324356, 20, "this is not XML text") },
        { "random bytes", [] { juce::MemoryBlock m (300); juce::Random r (7); for (size_t i = 0; i < m.getSize(); ++i) m[i] = (char) r.nextInt (256); return m; }() },
    };

    for (const auto& c : cases)
    {
        // All cases go into the same instance; because each is expected to change nothing, every
        // case starts from the good state.
        restoreEffectState (plugin, c.block);
        settle (*plugin);
        EXPECT_EQ (effectStateOf (plugin), good) << c.label;
    }
}

namespace
{
// An effect block around a "PARAMS" document with the given elements.
juce::MemoryBlock effectBlockFor (const juce::String& elements)
{
    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>" + elements + "</PARAMS>";
    juce::MemoryOutputStream out;
    // Same magic as the real blocks, so only the contents decide how the block is read.
    out.writeInt (0x21324356);
    // The length field counts the UTF-8 bytes of the text without its nul; the write on the next
    // line adds the nul after them.
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return out.getMemoryBlock();
}

juce::String paramElement (const juce::String& id, const juce::String& value)
{
    // A single self-closing element; id and value go in verbatim, which lets tests pass texts such
    // as "inf" or "1e6".
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

// The host's normalised value for a plain value of the parameter.
float hostValueFor (juce::AudioProcessorParameter& parameter, double plain, bool isChoice)
{
    const auto steps = parameter.getNumSteps();
    // For a choice, plain is the index and maps to index/(steps-1); with 4 steps, index 2 gives
    // 2/3. Continuous values go through the parameter's own text parsing to get the normalised
    // value.
    return isChoice ? (float) (plain / (double) (steps - 1)) : parameter.getValueForText (juce::String (plain));
}
} // namespace

// Infinite and out-of-range values are limited to the range, and the next save
// writes what the host sees, also when the parameter already sat at that limit.
TEST_P (PluginState, RestoredOutOfRangeValuesAreSavedAsTheHostSeesThem)
{
    // Starts from defaults; each case then restores one element into this same instance.
    auto plugin = loadPrepared (kind());
    ASSERT_TRUE (plugin);

    // Each case pairs the text written into the block with the in-range value the parameter must
    // end with. For example "1e6" for threshold must end at 0.0.
    const struct
    {
        ParameterSetting limited; // the value the parameter ends with
        const char* restored;
    } cases[] = {
        { { "clipBand0Bypass", "Delta band 1 bypass", 1, true }, "inf" },
        { { "threshold", "Threshold", 0.0, false }, "1e6" },
        { { "inputGainDb", "Input", -60.0, false }, "-1e9" },
        { { "outputGainDb", "Output", 20.0, false }, "1e999" },
        { { "foldMode", "Fold mode", 2, true }, "7" },
        { { "preBand2FreqHz", "Input band 3 Freq", 1.0, false }, "-inf" },
    };

    for (const auto& c : cases)
    {
        auto* parameter = findParameter (*plugin, c.limited.name);
        ASSERT_NE (parameter, nullptr) << c.limited.name;

        // The first round moves the parameter to its limit; the second restores the same text
        // while it already sits there, so the save may not depend on a value change having
        // happened.
        for (int round = 0; round < 2; ++round)
        {
            restoreEffectState (plugin, effectBlockFor (paramElement (c.limited.id, c.restored)));
            settle (*plugin);

            EXPECT_NEAR (parameter->getValue(), hostValueFor (*parameter, c.limited.value, c.limited.isChoice), 1.0e-4f)
                << c.limited.id << "=" << c.restored << " round " << round;

            const auto block = effectStateOf (plugin);
            ASSERT_EQ (describeEffectStateFault (block), juce::String());
            const auto stored = storedValueMapOf (block);
            // A restore naming one parameter must not drop any of the others from the next save.
            ASSERT_EQ (stored.size(), (size_t) expectedParameterCount);
            EXPECT_NEAR (stored.at (c.limited.id), c.limited.value, 1.0e-6) << c.limited.id << "=" << c.restored << " round " << round;

            // No stored value may be infinite or NaN after these restores, whichever parameter was
            // pushed.
            for (const auto& [id, value] : stored)
                EXPECT_TRUE (std::isfinite (value)) << id;
        }
    }
}

// An element naming "id" twice sets nothing, and no parameter goes missing
// from the next save.
TEST_P (PluginState, ElementWithTwoIdsSetsNothing)
{
    // Loaded with the saved setting, so threshold is -12.3, delta 6.0 and saturationX 0.8 before
    // the restore.
    auto plugin = loadPreparedWithSetting (kind());
    ASSERT_TRUE (plugin);

    // The first element names two ids; the second is well formed and shows whether the rest of the
    // document still applies.
    restoreEffectState (plugin, effectBlockFor ("<PARAM id=\"threshold\" id=\"delta\" value=\"-6\"/>"
                                                + paramElement ("saturationX", "0.5")));
    settle (*plugin);

    const auto block = effectStateOf (plugin);
    ASSERT_EQ (describeEffectStateFault (block), juce::String());
    const auto stored = storedValueMapOf (block);
    ASSERT_EQ (stored.size(), (size_t) expectedParameterCount);
    // threshold and delta keep their earlier values, while saturationX moves from 0.8 to 0.5.
    EXPECT_NEAR (stored.at ("threshold"), -12.3, 1.0e-4);
    EXPECT_NEAR (stored.at ("delta"), 6.0, 1.0e-4);
    EXPECT_NEAR (stored.at ("saturationX"), 0.5, 1.0e-6);
}

// The host changes one of "OpAmp mode" and "OpAmp bypass"; the other follows
// once the plug-in's messages have run, and the host sees it.
TEST_P (PluginState, OpampSwitchAndModeFollowEachOther)
{
    auto plugin = loadPrepared (kind());
    ASSERT_TRUE (plugin);

    auto* mode = findParameter (*plugin, "OpAmp mode");
    auto* bypass = findParameter (*plugin, "OpAmp bypass");
    ASSERT_TRUE (mode != nullptr && bypass != nullptr);

    // Starting from mode 0 and bypass 0, each step makes one change. Mode 1 shows "Retro" with
    // bypass still 0; bypass 1 turns mode to "Bypass"; bypass 0 gives "On"; mode 2 sets bypass to
    // 1.
    const struct
    {
        ParameterSetting change;
        const char* modeText;
        float bypassValue;
    } steps[] = {
        { { "opampMode", "OpAmp mode", 1, true }, "Retro", 0.0f },
        { { "opampBypass", "OpAmp bypass", 1, true }, "Bypass", 1.0f },
        { { "opampBypass", "OpAmp bypass", 0, true }, "On", 0.0f },
        { { "opampMode", "OpAmp mode", 2, true }, "Bypass", 1.0f },
    };

    for (const auto& step : steps)
    {
        setFromHost (*plugin, step.change);

        // Each change reaches the plug-in in a block of its own (LV2 hands a
        // block's changes over in parameter order, not in the order made).
        settle (*plugin);
        // Keeps settling until the plug-in's follow-up change is visible on both parameters, since
        // it arrives after the host's own change.
        settleUntil (*plugin, [&] { return mode->getCurrentValueAsText() == step.modeText && bypass->getValue() == step.bypassValue; });

        EXPECT_EQ (mode->getCurrentValueAsText(), step.modeText) << step.change.id << " " << step.change.value;
        EXPECT_EQ (bypass->getValue(), step.bypassValue) << step.change.id << " " << step.change.value;

        const auto stored = storedValueMapOf (effectStateOf (plugin));
        // The saved block must agree with the host's bypass value, not lag a step behind.
        EXPECT_EQ (stored.at ("opampBypass"), (double) step.bypassValue) << step.change.id << " " << step.change.value;
    }
}

// Instantiates the PluginState tests for each plug-in format.
VORLA_FOR_EACH_FORMAT (PluginState);

//==============================================================================
namespace
{
// A project saved with one format of the effect opened with the other: the
// effect's block moves as it is.
class StateAcrossFormats : public ::testing::TestWithParam<std::tuple<PluginFormatKind, PluginFormatKind>> {};
} // namespace

TEST_P (StateAcrossFormats, RestoresEveryValue)
{
    const auto [from, to] = GetParam();

    auto source = loadPreparedWithSetting (from);
    ASSERT_TRUE (source);
    const auto block = effectStateOf (source);
    ASSERT_EQ (describeEffectStateFault (block), juce::String());

    auto target = loadPrepared (to);
    ASSERT_TRUE (target);
    // A default target must differ from the source block, otherwise the equality check after the
    // restore would prove nothing.
    ASSERT_NE (effectStateOf (target), block);

    restoreEffectState (target, block);
    settle (*target);

    EXPECT_EQ (effectStateOf (target), block);

    // The other host's view of the parameters follows.
    for (const auto& setting : savedSetting())
    {
        // Parameters are matched by display name, which both formats share; indices are not
        // compared across formats.
        auto* a = findParameter (*source, setting.name);
        auto* b = findParameter (*target, setting.name);
        ASSERT_TRUE (a != nullptr && b != nullptr) << setting.name;

        // Each format writes numbers with its own precision; choices by their text.
        if (setting.isChoice)
            EXPECT_EQ (a->getCurrentValueAsText(), b->getCurrentValueAsText()) << setting.name;
        else
            EXPECT_NEAR (a->getCurrentValueAsText().getDoubleValue(), b->getCurrentValueAsText().getDoubleValue(),
                         1.0e-3 * juce::jmax (1.0, std::abs (setting.value))) << setting.name;
    }
}

// Runs both directions, VST3 to LV2 and LV2 to VST3; each test is named from the two format names
// joined by "To".
INSTANTIATE_TEST_SUITE_P (
    Formats, StateAcrossFormats,
    ::testing::Values (std::make_tuple (PluginFormatKind::vst3, PluginFormatKind::lv2),
                       std::make_tuple (PluginFormatKind::lv2, PluginFormatKind::vst3)),
    [] (const auto& info) { return std::string (formatName (std::get<0> (info.param))) + "To" + formatName (std::get<1> (info.param)); });
