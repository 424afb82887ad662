#include "engine/EffectState.h"
#include "engine/VorlaZoralClipperProcessor.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace vorla
{
bool xmlNestingWithinLimit (const char* text, size_t numBytes, int maxDepth)
{
    int depth = 0;
    size_t i = 0;

    while (i < numBytes && text[i] != 0)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        // Comments and character data may hold anything up to their terminator.
        const auto skipPast = [&] (const char* opener, const char* terminator)
        {
            const size_t openerLength = std::strlen (opener);

            if (i + openerLength > numBytes || std::memcmp (text + i, opener, openerLength) != 0)
                return false;

            const size_t terminatorLength = std::strlen (terminator);
            size_t j = i + openerLength;

            while (j + terminatorLength <= numBytes && std::memcmp (text + j, terminator, terminatorLength) != 0)
                ++j;

            i = j + terminatorLength;
            return true;
        };

        if (skipPast ("<!--", "-->") || skipPast ("<![CDATA[", "]]>"))
            continue;

        const char next = i + 1 < numBytes ? text[i + 1] : 0;
        const bool closing = next == '/';
        const bool special = next == '?' || next == '!';

        // Walk to the end of the tag, skipping quoted attribute values.
        char quote = 0;
        char previous = 0;
        size_t j = i + 1;

        for (; j < numBytes && text[j] != 0; ++j)
        {
            const char c = text[j];

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                break;
            }

            previous = c;
        }

        if (closing)
            depth = depth > 0 ? depth - 1 : 0;
        else if (! special && previous != '/')
            ++depth;

        if (depth > maxDepth)
            return false;

        i = j + 1;
    }

    return true;
}
} // namespace vorla

void VorlaZoralClipperProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameterState.copyState();
    const auto xml = state.createXml();

    if (xml == nullptr)
        return;

    copyXmlToBinary (*xml, destData);
}

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356;
const juce::Identifier paramType ("PARAM"), idProperty ("id"), valueProperty ("value");

// Parses the XML text of a state block; null for anything that is not a usable document.
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    const auto declaredLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (declaredLength < 1)
        return {};

    const auto textLength = (size_t) juce::jmin (declaredLength, sizeInBytes - 8);

    if (! vorla::xmlNestingWithinLimit (bytes + 8, textLength, vorla::maxStateXmlDepth))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) textLength));
}

// A "value" that is not a number keeps the parameter's current value rather
// than letting NaN into the engine (infinities are limited to the range by the
// parameter itself).
void replaceNanValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : tree)
    {
        if (! child.hasType (paramType) || ! child.hasProperty (valueProperty))
            continue;

        if (! std::isnan ((double) child.getProperty (valueProperty)))
            continue;

        if (auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString()))
            child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
    }
}

// Children of another tag stay in the tree but set nothing. The parameter tree
// binds every child whose "id" names a parameter, whatever its tag, so their
// properties are taken off while the tree is replaced and put back after.
class ForeignChildrenHidden
{
public:
    explicit ForeignChildrenHidden (juce::ValueTree& tree)
    {
        for (auto child : tree)
        {
            if (child.hasType (paramType) || ! child.hasProperty (idProperty))
                continue;

            juce::ValueTree properties (child.getType());
            properties.copyPropertiesFrom (child, nullptr);
            hidden.push_back ({ child, properties });
            child.removeAllProperties (nullptr);
        }
    }

    ~ForeignChildrenHidden()
    {
        for (auto& [child, properties] : hidden)
            child.copyPropertiesFrom (properties, nullptr);
    }

private:
    std::vector<std::pair<juce::ValueTree, juce::ValueTree>> hidden;
};

// A parameter the document lacks keeps its current value: it gets a "PARAM"
// child holding that value, appended in ascending order of id.
void appendMissingParameters (juce::ValueTree& tree, juce::AudioProcessor& processor)
{
    std::vector<juce::AudioProcessorParameterWithID*> parameters;

    for (auto* p : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            parameters.push_back (withId);

    std::sort (parameters.begin(), parameters.end(), [] (auto* a, auto* b) { return a->paramID < b->paramID; });

    std::set<juce::String> present;

    for (const auto& child : tree)
        if (child.hasType (paramType))
            present.insert (child.getProperty (idProperty).toString());

    for (auto* p : parameters)
    {
        if (present.count (p->paramID) != 0)
            continue;

        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        juce::ValueTree child (paramType);
        child.setProperty (idProperty, p->paramID, nullptr);
        child.setProperty (valueProperty, ranged != nullptr ? ranged->convertFrom0to1 (p->getValue()) : p->getValue(), nullptr);
        tree.appendChild (child, nullptr);
    }
}
} // namespace

void VorlaZoralClipperProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlock (data, sizeInBytes);

    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return;

    replaceNanValues (tree, parameterState);
    appendMissingParameters (tree, *this);

    {
        const ForeignChildrenHidden foreignChildren (tree);
        parameterState.replaceState (tree);
    }

    settleOpampBypassFromMode();

    const double rate = getOversampledSampleRate();

    if (rate > 0.0)
        clampEqFrequenciesToNyquist (rate);
}
