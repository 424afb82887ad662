/*
 * Loads the built effect through JUCE's VST3 or LV2 host and drives it from the test thread. It
 * also reads and writes the effect's own state block inside each format's host state. Tests load a
 * plug-in, then interleave processing or parameter changes with pumpMessages, settle or
 * settleUntil so that queued callbacks get their turn. effectStateOf and restoreEffectState
 * convert between the host state and the effect block, and describeEffectStateFault and
 * storedValuesOf inspect that block. The remaining helpers make, process and compare audio
 * buffers.
 */
#include "HostedPlugin.h"

#include <cmath>

namespace juce
{
// One round of the Linux event loop: calls back every file descriptor that is
// ready (the X connection, the message queue) and returns false if none was.
// Defined in juce_events; JUCE's own plug-in wrappers declare it the same way.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vorlahost
{
namespace
{
constexpr juce::uint32 effectStateMagic = 0x21324356; // "VC2!"

// This is the full property key that the LV2 state text writes in angle brackets before the base64
// effect block.
const juce::String lv2StateKey = juce::String (VORLA_HOST_LV2_URI) + ":StateString";

// The effect block is the prefix of a JUCE VST3 component state (the wrapper
// appends its private data after it).
juce::MemoryBlock leadingEffectBlock (const juce::MemoryBlock& data)
{
    // The block layout is a 4-byte magic, a 4-byte little-endian text length, the text, and one
    // closing byte. So the total size is textLength + 9. For example, with textLength 100 and 150
    // bytes of data, the first 109 bytes are returned.
    if (data.getSize() >= 9
        && juce::ByteOrder::littleEndianInt (data.getData()) == effectStateMagic)
    {
        // The length is read as a signed 32-bit value, so a field with its top bit set gives a
        // negative length, which the check below rejects.
        const auto textLength = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (data.begin() + 4);
        const auto total = textLength + 9;

        if (textLength > 0 && total <= (juce::int64) data.getSize())
            return { data.getData(), (size_t) total };
    }

    // If there is no magic, or the length is zero, negative or larger than the data, the whole
    // data is returned unchanged.
    return data;
}

// Position and length of the StateString literal in a lilv state (Turtle) text.
juce::Range<int> findLv2StateLiteral (const juce::String& turtle)
{
    const auto key = turtle.indexOf ("<" + lv2StateKey + ">");

    if (key < 0)
        return {};

    // The search for the opening quote starts just past "<" + key + ">", whose length is
    // lv2StateKey.length() + 2.
    const auto open = turtle.indexOfChar (key + lv2StateKey.length() + 2, '"');

    if (open < 0)
        return {};

    const auto close = turtle.indexOfChar (open + 1, '"');

    if (close < 0)
        return {};

    // The range covers only the text between the quotes. For example, in <key> "QUJD" it spans the
    // four characters QUJD. An empty range means the key or a quote was not found.
    return { open + 1, close };
}

juce::String lv2HostStateText (HostedPlugin& plugin)
{
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    // The host state is read as UTF-8 text so that the literal can be found and replaced by
    // character index.
    return juce::String::fromUTF8 (static_cast<const char*> (hostState.getData()), (int) hostState.getSize());
}
} // namespace

const char* formatName (PluginFormatKind kind)
{
    // Any kind other than vst3 is reported as "LV2".
    return kind == PluginFormatKind::vst3 ? "VST3" : "LV2";
}

HostedPlugin loadPlugin (PluginFormatKind kind, juce::String& error, double sampleRate, int blockSize)
{
    HostedPlugin plugin;
    plugin.kind = kind;
    juce::OwnedArray<juce::PluginDescription> found;

    if (kind == PluginFormatKind::vst3)
    {
        // The format object is stored in the returned plug-in, next to the instance it creates.
        plugin.format = std::make_unique<juce::VST3PluginFormat>();
        plugin.format->findAllTypesForFile (found, VORLA_HOST_VST3_BUNDLE);
    }
    else
    {
        plugin.format = std::make_unique<juce::LV2PluginFormat>();
        const auto bundleFolder = juce::File (VORLA_HOST_LV2_BUNDLE).getParentDirectory();
        // The LV2 host only knows the bundles on its search path, so the folder that holds the
        // bundle is searched, without recursion. After that, the plug-in is looked up by URI
        // instead of by path.
        plugin.format->searchPathsForPlugins (juce::FileSearchPath (bundleFolder.getFullPathName()), false, false);
        plugin.format->findAllTypesForFile (found, VORLA_HOST_LV2_URI);
    }

    // Zero matches or several matches both count as an error. The returned plug-in then has no
    // instance.
    if (found.size() != 1)
    {
        error = "expected one plug-in in the bundle, found " + juce::String (found.size());
        return plugin;
    }

    plugin.description = *found.getFirst();
    // If creation fails, the instance stays empty and error holds the host's message.
    plugin.instance = plugin.format->createInstanceFromDescription (plugin.description, sampleRate, blockSize, error);
    return plugin;
}

void pumpMessages (int milliseconds)
{
    // Runs the message loop for the given time, then drains whatever is still ready on the system
    // queue, so that a short pump also handles events that arrived at its very end.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    deliverPendingMessages();
}

void deliverPendingMessages()
{
    // Bounded, so that callbacks that keep posting one another cannot hang a test.
    constexpr int maxRounds = 10000;

    // The loop stops at the first round that finds nothing ready. It gives up silently after 10000
    // rounds.
    for (int round = 0; round < maxRounds; ++round)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            return;
}

void settle (juce::AudioProcessor& processor)
{
    // The block has as many channels as the wider of the input and output buses and holds 64
    // samples of silence. Running it lets anything the effect does only inside processBlock take
    // place before messages are pumped.
    juce::AudioBuffer<float> block (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), 64);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    pumpMessages (20);
}

bool settleUntil (juce::AudioProcessor& processor, const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    // done is checked before every round, so a condition that already holds costs no processing.
    // The deadline is checked only after done fails, so a condition that turns true on the last
    // round still counts as success.
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        settle (processor);
    }

    return true;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    // Names are compared at up to 1024 characters, and the first parameter with that name wins. An
    // unknown name gives nullptr.
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

void setFromHost (juce::AudioProcessor& processor, const ParameterSetting& setting)
{
    auto* parameter = findParameter (processor, setting.name);

    // An unknown name is ignored without any report.
    if (parameter == nullptr)
        return;

    float normalised;

    if (setting.isChoice)
    {
        const auto steps = parameter->getNumSteps();
        // For a choice, setting.value is an index spread evenly over the steps. For example, index
        // 2 of 4 steps gives 2 / 3 ≈ 0.667. A parameter with one step or none gets 0.
        normalised = steps > 1 ? (float) (setting.value / (double) (steps - 1)) : 0.0f;
    }
    else
    {
        // Any other value is turned into its normalised form by the parameter's own text parser,
        // so it is given in display units.
        normalised = parameter->getValueForText (juce::String (setting.value));
    }

    // The change is wrapped in a begin and end gesture, as a host's automation would send it. The
    // value is clamped to the range 0 to 1 first.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    parameter->endChangeGesture();
}

juce::MemoryBlock effectStateOf (HostedPlugin& plugin)
{
    if (plugin.kind == PluginFormatKind::vst3)
    {
        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);

        // JUCE's VST3 host saves its state as XML in JUCE's binary XML form. The component's state
        // is base64 text inside the IComponent element.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (xml == nullptr)
            return {};

        const auto* component = xml->getChildByName ("IComponent");

        if (component == nullptr)
            return {};

        juce::MemoryBlock componentState;
        componentState.fromBase64Encoding (component->getAllSubText());
        // The component state is trimmed to the effect block, which drops whatever the wrapper
        // appended after it.
        return leadingEffectBlock (componentState);
    }

    const auto turtle = lv2HostStateText (plugin);
    const auto literal = findLv2StateLiteral (turtle);

    // If the state text has no StateString literal, an empty block is returned, just as for a VST3
    // state that cannot be read.
    if (literal.isEmpty())
        return {};

    juce::MemoryBlock block;
    block.fromBase64Encoding (turtle.substring (literal.getStart(), literal.getEnd()));
    return block;
}

void restoreEffectState (HostedPlugin& plugin, const juce::MemoryBlock& effectState)
{
    if (plugin.kind == PluginFormatKind::vst3)
    {
        // The host state JUCE's VST3 host writes: the component's state, here
        // nothing but the effect block, which the wrapper passes on as it is.
        juce::XmlElement hostState ("VST3PluginState");
        // An IComponent child alone, with no controller state, is enough for the component to
        // restore the effect block.
        hostState.createNewChildElement ("IComponent")->addTextElement (effectState.toBase64Encoding());

        juce::MemoryBlock data;
        juce::AudioProcessor::copyXmlToBinary (hostState, data);
        plugin->setStateInformation (data.getData(), (int) data.getSize());
        return;
    }

    // LV2 hosts keep the effect block as the text of the StateString property;
    // take the instance's own saved state and swap that text.
    auto turtle = lv2HostStateText (plugin);
    const auto literal = findLv2StateLiteral (turtle);

    // If the instance's own state has no literal to replace, nothing is restored, and the caller
    // gets no signal of this.
    if (literal.isEmpty())
        return;

    // Only the base64 text between the quotes changes. The rest of the instance's saved Turtle
    // text is passed back as it was.
    turtle = turtle.replaceSection (literal.getStart(), literal.getLength(), effectState.toBase64Encoding());
    const auto utf8 = turtle.toStdString();
    plugin->setStateInformation (utf8.data(), (int) utf8.size());
}

// Returns an empty string for a well-formed block, otherwise a description of the first rule it
// breaks. The checks run in order: size, magic, length field, closing zero byte, single line,
// header, parse, and then every child element.
juce::String describeEffectStateFault (const juce::MemoryBlock& block)
{
    if (block.getSize() < 10)
        return "block of " + juce::String ((int) block.getSize()) + " bytes is too short";

    if (juce::ByteOrder::littleEndianInt (block.getData()) != effectStateMagic)
        return "block does not start with \"VC2!\"";

    const auto textLength = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (block.begin() + 4);

    // The length field must account for the whole block. For example, a 109-byte block needs a
    // length of 100, so no trailing bytes are allowed.
    if (textLength + 9 != (juce::int64) block.getSize())
        return "length field " + juce::String (textLength) + " is not the block size " + juce::String ((int) block.getSize()) + " minus 9";

    if (block[block.getSize() - 1] != 0)
        return "block does not end with a 0 byte";

    // The text is the bytes between the 8-byte header and the closing zero byte.
    const juce::String text = juce::String::fromUTF8 (block.begin() + 8, (int) textLength);

    if (text.containsChar ('\n') || text.containsChar ('\r'))
        return "XML text is not a single line";

    if (! text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>"))
        return "XML text does not begin with the declaration and <PARAMS>: " + text.substring (0, 60);

    const auto xml = juce::parseXML (text);

    if (xml == nullptr)
        return "XML text does not parse";

    // Each child must be a PARAM element with exactly two attributes, id first and value second.
    // Attribute order counts.
    for (auto* child : xml->getChildIterator())
        if (! child->hasTagName ("PARAM") || child->getNumAttributes() != 2
            || child->getAttributeName (0) != "id" || child->getAttributeName (1) != "value")
            return "unexpected element " + child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    return {};
}

std::vector<std::pair<juce::String, double>> storedValuesOf (const juce::MemoryBlock& block)
{
    std::vector<std::pair<juce::String, double>> values;
    // The block is parsed with JUCE's binary XML reader. A block that cannot be read gives an
    // empty list.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

    if (xml != nullptr)
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
            values.emplace_back (child->getStringAttribute ("id"), child->getDoubleAttribute ("value"));

    return values;
}

std::map<juce::String, double> storedValueMapOf (const juce::MemoryBlock& block)
{
    const auto values = storedValuesOf (block);
    // If an ID appears more than once, the map keeps the value from its first appearance.
    return { values.begin(), values.end() };
}

juce::AudioBuffer<float> makeTestSignal (int numChannels, int numSamples, float peak)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    const double twoPi = juce::MathConstants<double>::twoPi;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = buffer.getWritePointer (ch);
        // Each channel gets different tones. Channel 0 uses 110 Hz and 2750 Hz, and channel 1 uses
        // 220 Hz and 3150 Hz.
        const double f1 = 110.0 * (ch + 1), f2 = 2750.0 + 400.0 * ch;

        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / testSampleRate;
            const double burstPhase = std::fmod (t, 0.05);
            // The burst is a 7 kHz sine that decays with a 5 ms time constant. Its envelope
            // restarts every 50 ms, because the phase is time modulo 0.05 s.
            const double burst = std::exp (-burstPhase * 200.0) * std::sin (twoPi * 7000.0 * t);
            // The weights 0.6, 0.25 and 0.15 add up to 1, so no sample's magnitude exceeds the
            // magnitude of peak.
            const double value = 0.6 * std::sin (twoPi * f1 * t) + 0.25 * std::sin (twoPi * f2 * t + ch) + 0.15 * burst;
            out[i] = (float) (peak * value);
        }
    }

    return buffer;
}

juce::AudioBuffer<float> processInBlocks (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, int blockSize)
{
    // The working block has as many channels as the processor uses. This can differ from the
    // input's channel count.
    const int numChannels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        // The last block holds whatever samples remain. For example, 1000 samples with a block
        // size of 256 give blocks of 256, 256, 256 and 232 samples.
        const int length = juce::jmin (blockSize, input.getNumSamples() - start);
        // The block is resized without reallocating, because the last argument is true, and then
        // cleared. Channels the input lacks therefore reach the processor as silence.
        block.setSize (numChannels, length, false, false, true);
        block.clear();

        for (int ch = 0; ch < juce::jmin (numChannels, input.getNumChannels()); ++ch)
            block.copyFrom (ch, 0, input, ch, start, length);

        midi.clear();
        processor.processBlock (block, midi);

        // Only channels that both the processor and the output have are copied. The output keeps
        // the input's channel count and length.
        for (int ch = 0; ch < juce::jmin (numChannels, output.getNumChannels()); ++ch)
            output.copyFrom (ch, start, block, ch, 0, length);
    }

    return output;
}

float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Buffers with different shapes are reported as infinitely different. Two empty buffers of the
    // same shape give 0.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();

    float worst = 0.0f;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return worst;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    // Returns false at the first NaN or infinity. An empty buffer counts as finite.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}
} // namespace vorlahost
