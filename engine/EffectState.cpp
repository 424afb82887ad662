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

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356;
const juce::Identifier paramType ("PARAM"), idProperty ("id"), valueProperty ("value");

// The plain value the host sees for a parameter.
float currentPlainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

// The parameter tree writes a value into its own copy only when the parameter
// reports a change; a restored value the parameter limited to its range, or
// one equal to the old value after limiting, would stay in the tree as it was
// read. Every saved value is therefore taken from the parameter itself.
void writeCurrentValues (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : state)
        if (child.hasType (paramType))
            if (auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString()))
                child.setProperty (valueProperty, (double) currentPlainValue (*parameter), nullptr);
}
} // namespace

void VorlaZoralClipperProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameterState.copyState();
    writeCurrentValues (state, parameterState);

    const auto xml = state.createXml();

    if (xml == nullptr)
        return;

    copyXmlToBinary (*xml, destData);
}

namespace
{
// A "PARAM" element naming an attribute twice is ambiguous (which id, which
// value?) and would be written back under one of them: it is malformed and
// sets nothing. A parameter it named keeps its value.
void removeAmbiguousParamElements (juce::XmlElement& root)
{
    std::vector<juce::XmlElement*> ambiguous;

    for (auto* child : root.getChildWithTagNameIterator (paramType.toString()))
    {
        std::set<juce::String> names;

        for (int i = 0; i < child->getNumAttributes(); ++i)
        {
            if (! names.insert (child->getAttributeName (i)).second)
            {
                ambiguous.push_back (child);
                break;
            }
        }
    }

    for (auto* child : ambiguous)
        root.removeChildElement (child, true);
}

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

    auto xml = juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) textLength));

    if (xml != nullptr)
        removeAmbiguousParamElements (*xml);

    return xml;
}

// A "value" that is not a number keeps the parameter's current value rather
// than letting NaN into the engine; an infinite or out-of-range value is
// limited to the range, as the parameter itself would limit it, so that the
// tree holds the value the parameter takes.
void limitValuesToRanges (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : tree)
    {
        if (! child.hasType (paramType) || ! child.hasProperty (valueProperty))
            continue;

        auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString());

        if (parameter == nullptr)
            continue;

        const auto value = (double) child.getProperty (valueProperty);
        const auto& range = parameter->getNormalisableRange();

        if (std::isnan (value))
            child.setProperty (valueProperty, (double) currentPlainValue (*parameter), nullptr);
        else if (value < (double) range.start || value > (double) range.end)
            child.setProperty (valueProperty, (double) (value < (double) range.start ? range.start : range.end), nullptr);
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

    {
        const juce::ScopedLock mirrorLock (opampMirrorLock);

        // A change the mirror still owes is answered first, so that the values
        // kept for parameters the document lacks are settled ones.
        settleOpampMirrorLocked();
        limitValuesToRanges (tree, parameterState);

        // The op-amp pair the restore ends with is the one it would give if
        // each change of one were answered at once by the other, child by child
        // of the document; the parameters are set without that answer and the
        // pair is put right after.
        const auto restoredPair = opampPairAfterRestore (tree);
        appendMissingParameters (tree, *this);

        {
            const ForeignChildrenHidden foreignChildren (tree);
            parameterState.replaceState (tree);
        }

        if (opampModeParam != nullptr && opampBypassParam != nullptr)
        {
            writeOpampPair ({ restoredPair.mode, currentOpampPair().bypass });
            settleOpampBypassFromMode();
        }
    }

    const double rate = getOversampledSampleRate();

    if (rate > 0.0)
        clampEqFrequenciesToNyquist (rate);
}

vorla::OpampPair VorlaZoralClipperProcessor::opampPairAfterRestore (const juce::ValueTree& state) const
{
    if (opampModeParam == nullptr || opampBypassParam == nullptr)
        return {};

    auto pair = currentOpampPair();

    for (const auto& child : state)
    {
        if (! child.hasType (paramType))
            continue;

        const auto id = child.getProperty (idProperty).toString();
        const bool isMode = id == opampModeParam->paramID;

        if (! isMode && id != opampBypassParam->paramID)
            continue;

        auto& parameter = isMode ? *opampModeParam : *opampBypassParam;
        const float plain = child.hasProperty (valueProperty) ? (float) child.getProperty (valueProperty)
                                                              : parameter.convertFrom0to1 (parameter.getDefaultValue());
        const float normalised = parameter.convertTo0to1 (plain);

        if (isMode)
        {
            const int mode = juce::roundToInt (parameter.convertFrom0to1 (normalised));

            if (mode != pair.mode)
                pair = vorla::afterModeChange ({ mode, pair.bypass });
        }
        else
        {
            const bool on = normalised >= 0.5f;

            if (on != pair.bypass)
                pair = vorla::afterBypassChange ({ pair.mode, on });
        }
    }

    return pair;
}
