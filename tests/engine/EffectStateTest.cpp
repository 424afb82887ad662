/*
 * Tests the processor's saved-state format and how setStateInformation restores it. A save is four
 * magic bytes, a little-endian length equal to the block size minus 9, single-line XML whose
 * PARAMS root holds one PARAM element with id and value per parameter in ascending id order, and a
 * final zero byte. The restore tests feed hand-written documents and malformed or randomly mutated
 * blocks. They check that only named parameters change, that out-of-range and non-finite values
 * are clamped or ignored, and that the opamp mode and bypass pair settles within the restore. They
 * also check that the next save writes what the host sees.
 */
#include "engine/EffectState.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "EngineTestSupport.h"
#include "tests/support/PlainValues.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace
{
juce::MemoryBlock saveState (VorlaZoralClipperProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    // Skips the 8 header bytes and drops the final zero byte, so a block of size n yields n - 9
    // characters; it relies on the layout that FreshSaveHasTheDocumentedLayout checks.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

using vorla::test::blockFor;
using vorla::test::document;

// Normalised 0..1 values in getParameters() order, so comparing two of these vectors compares
// every parameter at once.
std::vector<float> normalisedValues (VorlaZoralClipperProcessor& processor)
{
    std::vector<float> values;

    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());

    return values;
}

class EffectStateTest : public ::testing::Test
{
protected:
    VorlaZoralClipperProcessor processor;

    // The id must name a parameter of the processor, since the lookup result is dereferenced
    // directly.
    juce::RangedAudioParameter& param (const juce::String& id) { return *processor.parameterState.getParameter (id); }
    void setPlain (const juce::String& id, float value) { vorla::test::setPlainValue (param (id), value); }
    float plain (const juce::String& id) { return vorla::test::plainValue (param (id)); }

    void restore (const juce::MemoryBlock& block) { processor.setStateInformation (block.getData(), (int) block.getSize()); }

    // Saves, checks that every "PARAM" element for a parameter holds the value
    // the host sees (finite and in range) and returns id -> value.
    std::map<juce::String, double> savedValuesMatchTheHost()
    {
        const auto xml = juce::parseXML (xmlTextOf (saveState (processor)));
        std::map<juce::String, double> values;

        if (xml == nullptr)
        {
            ADD_FAILURE() << "the saved state does not parse";
            return values;
        }

        // The iterator yields only PARAM children; ids that name no parameter are skipped, and
        // emplace keeps the first value if an id repeats.
        for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = child->getStringAttribute ("id");
            auto* parameter = processor.parameterState.getParameter (id);

            if (parameter == nullptr)
                continue;

            const double value = child->getDoubleAttribute ("value");
            const auto& range = parameter->getNormalisableRange();
            EXPECT_TRUE (std::isfinite (value) && value >= range.start && value <= range.end) << id << "=" << value;
            // Compares the saved double, narrowed to float, with the plain value exactly, so a
            // save that rounds differently from the host-facing value fails.
            EXPECT_EQ ((float) value, plain (id)) << id;
            values.emplace (id, value);
        }

        return values;
    }

    // Moves a spread of top-level and band parameters off their defaults, so later checks can tell
    // a kept value from a reset one.
    void setSomeValues()
    {
        setPlain (vorla::ids::threshold, -12.3f);
        setPlain (vorla::ids::delta, 7.5f);
        setPlain (vorla::ids::oversampling, 2.0f);
        setPlain (makeBandParameterId (vorla::ids::preBand, 2, vorla::ids::bandType), 3.0f);
        setPlain (makeBandParameterId (vorla::ids::clipBand, 5, vorla::ids::bandFreqHz), 4321.0f);
        setPlain (makeBandParameterId (vorla::ids::outBand, 7, vorla::ids::bandGainDb), -3.5f);
        setPlain (vorla::ids::saturationX, 0.37f);
        setPlain (vorla::ids::foldMode, 2.0f);
        setPlain (vorla::ids::opampMode, 1.0f);
        setPlain (vorla::ids::eqCurrentTab, 3.0f);
        setPlain (vorla::ids::showScopes, 1.0f);
    }
};
} // namespace

TEST_F (EffectStateTest, FreshSaveHasTheDocumentedLayout)
{
    const auto block = saveState (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // Needs more than the 9 header and trailer bytes, so that there is XML text to read.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length field counts only the XML text: total size minus the 8-byte header and the final
    // zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = xmlTextOf (block);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>"));
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // One PARAM per parameter; later tests expect the same count of 195 after every save.
    EXPECT_EQ (xml->getNumChildElements(), 195);

    juce::String previous;

    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ASSERT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");

        const auto id = child->getStringAttribute ("id");
        // Each id must be strictly greater than the one before it, which also rules out repeats.
        EXPECT_LT (previous.compare (id), 0) << "ids must ascend: " << previous << " then " << id;
        previous = id;

        auto& p = param (id);
        // Each fresh value is the parameter's default converted to its plain range.
        EXPECT_NEAR (child->getDoubleAttribute ("value"), p.convertFrom0to1 (p.getDefaultValue()), 1.0e-4) << id;
    }
}

TEST_F (EffectStateTest, RoundTripIntoNewInstance)
{
    setSomeValues();
    const auto block = saveState (processor);

    VorlaZoralClipperProcessor other;
    other.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (normalisedValues (other), normalisedValues (processor));
    // The restored instance must also save a block that is byte-for-byte the same.
    EXPECT_EQ (saveState (other), block);
}

TEST_F (EffectStateTest, MalformedBlocksAreIgnored)
{
    setSomeValues();
    const auto before = normalisedValues (processor);
    const auto valid = saveState (processor);

    // Each mutation works on its own copy, so every case starts from the valid save.
    auto withBytes = [&] (std::function<void (juce::MemoryBlock&)> change)
    {
        juce::MemoryBlock copy (valid);
        change (copy);
        return copy;
    };

    // Covers a header too short to read, a wrong magic byte, a length field of zero or with its
    // top bit set, text that is not XML, a cut-off document, an unclosed root, and nesting 200000
    // levels deep, closed or not; each must leave every value as it was.
    const struct
    {
        const char* what;
        juce::MemoryBlock block;
    } cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", withBytes ([] (auto& b) { static_cast<char*> (b.getData())[2] = 'X'; }) },
        { "zero length", withBytes ([] (auto& b) { juce::ByteOrder::littleEndianInt (b.getData()); static_cast<juce::uint32*> (b.getData())[1] = 0; }) },
        { "negative length", withBytes ([] (auto& b) { static_cast<juce::uint32*> (b.getData())[1] = 0x80000000u; }) },
        { "not xml", blockFor ("this is not a document") },
        { "truncated xml", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        { "unclosed root", blockFor ("<?xml version=\"1.0\"?> <PARAMS><PARAM id=\"threshold\" value=\"-1\"/>") },
        { "deep nesting", blockFor (juce::String::repeatedString ("<a>", 200000) + juce::String::repeatedString ("</a>", 200000)) },
        { "deep unclosed nesting", blockFor (juce::String::repeatedString ("<a x='>'>", 100000)) },
    };

    for (const auto& c : cases)
    {
        restore (c.block);
        EXPECT_EQ (normalisedValues (processor), before) << c.what;
    }

    // A null pointer with a non-zero size must also be ignored.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (normalisedValues (processor), before);
}

TEST_F (EffectStateTest, LengthFieldLargerThanTheDataReadsWhatIsThere)
{
    // The length field is set far beyond the block; the restore still applies the document text
    // that is present.
    auto block = blockFor (document ("<PARAM id=\"threshold\" value=\"-6\"/>"));
    static_cast<juce::uint32*> (block.getData())[1] = 0x7fffffffu;
    restore (block);
    EXPECT_FLOAT_EQ (plain (vorla::ids::threshold), -6.0f);
}

TEST_F (EffectStateTest, PartialDocumentChangesOnlyWhatItNames)
{
    setSomeValues();
    auto before = normalisedValues (processor);

    restore (blockFor (document ("<PARAM id=\"threshold\" value=\"-6\"/>")));

    EXPECT_FLOAT_EQ (plain (vorla::ids::threshold), -6.0f);
    // Index 2 is where threshold sits in getParameters() order; only that entry is expected to
    // change.
    before[2] = param (vorla::ids::threshold).getValue();
    EXPECT_EQ (normalisedValues (processor), before);

    const auto xml = juce::parseXML (xmlTextOf (saveState (processor)));
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 195);
    // The restored document replaces the saved tree, so its single element comes first and the
    // parameters it lacked follow in ascending order.
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), vorla::ids::threshold);

    juce::String previous;

    for (int i = 1; i < xml->getNumChildElements(); ++i)
    {
        const auto id = xml->getChildElement (i)->getStringAttribute ("id");
        EXPECT_LT (previous.compare (id), 0);
        previous = id;
    }
}

TEST_F (EffectStateTest, MissingValueResetsToDefaultAndBadValuesStayClean)
{
    setPlain (vorla::ids::delta, 12.0f);
    setPlain (vorla::ids::threshold, -20.0f);
    setPlain (vorla::ids::inputGainDb, 5.0f);
    // Each element tests one rule: a missing value resets delta to its default, nan leaves
    // threshold where it was, an infinite or far too large gain is clamped to the top of its
    // range, and an unknown id is ignored.
    restore (blockFor (document ("<PARAM id=\"delta\"/>"
                                 "<PARAM id=\"threshold\" value=\"nan\"/>"
                                 "<PARAM id=\"inputGainDb\" value=\"1e999\"/>"
                                 "<PARAM id=\"outputGainDb\" value=\"1000\"/>"
                                 "<PARAM id=\"noSuchParameter\" value=\"3\"/>")));

    EXPECT_FLOAT_EQ (plain (vorla::ids::delta), 0.0f);
    EXPECT_FLOAT_EQ (plain (vorla::ids::threshold), -20.0f);
    EXPECT_FLOAT_EQ (plain (vorla::ids::inputGainDb), 20.0f);
    EXPECT_FLOAT_EQ (plain (vorla::ids::outputGainDb), 20.0f);

    for (auto* p : processor.getParameters())
        EXPECT_TRUE (std::isfinite (p->getValue()));
}

TEST_F (EffectStateTest, ChildrenOfAnotherTagSetNothingAndAreWrittenBack)
{
    // Counts only the notifications whose details report a latency change.
    struct LatencyCounter : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override { changes += d.latencyChanged ? 1 : 0; }
    } counter;

    // Output band 7 is set to 30000 Hz with oversampling at 1, the setting under which
    // RestoreClampsBandsToTheRestoredRate keeps 30000.
    processor.prepareToPlay (48000.0, 512);
    setPlain (makeBandParameterId (vorla::ids::outBand, 7, vorla::ids::bandFreqHz), 30000.0f);
    setPlain (vorla::ids::oversampling, 1.0f);
    processor.addListener (&counter);
    const int latency = processor.getLatencySamples();

    restore (blockFor (document ("<PARAM id=\"oversampling\" value=\"1\"/>"
                                 "<PARAM id=\"threshold\" value=\"-3\"/>"
                                 "<FOO id=\"threshold\" value=\"-6\" extra=\"x\"/>"
                                 "<FOO id=\"oversampling\" value=\"0\"/>")));

    processor.removeListener (&counter);
    EXPECT_FLOAT_EQ (plain (vorla::ids::threshold), -3.0f);
    EXPECT_FLOAT_EQ (plain (vorla::ids::oversampling), 1.0f);
    EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::outBand, 7, vorla::ids::bandFreqHz)), 30000.0f);
    // Restoring oversampling to the value it already had must not change latency, send a
    // notification or clamp the band frequency.
    EXPECT_EQ (processor.getLatencySamples(), latency);
    EXPECT_EQ (counter.changes, 0);

    const auto text = xmlTextOf (saveState (processor));
    // The FOO elements are written back verbatim and in their order, extra attribute included.
    EXPECT_TRUE (text.contains ("<FOO id=\"threshold\" value=\"-6\" extra=\"x\"/><FOO id=\"oversampling\" value=\"0\"/>")) << text;

    // Saving again after more edits still leaves them alone.
    setPlain (vorla::ids::threshold, -9.0f);
    EXPECT_TRUE (xmlTextOf (saveState (processor)).contains ("<FOO id=\"threshold\" value=\"-6\" extra=\"x\"/>"));
}

TEST_F (EffectStateTest, OpampSettlesInFavourOfTheMode)
{
    // Documents list their ids in ascending order, as every save does.
    restore (blockFor (document ("<PARAM id=\"opampBypass\" value=\"0\"/><PARAM id=\"opampMode\" value=\"2\"/>")));
    // Bypass 0 followed by mode 2 ends with mode 2 and bypass 1, because the later element wins
    // and the bypass follows it.
    EXPECT_FLOAT_EQ (plain (vorla::ids::opampMode), 2.0f);
    EXPECT_FLOAT_EQ (plain (vorla::ids::opampBypass), 1.0f);

    restore (blockFor (document ("<PARAM id=\"opampBypass\" value=\"1\"/><PARAM id=\"opampMode\" value=\"0\"/>")));
    // Here mode 0 comes last, so the bypass follows it down to 0.
    EXPECT_FLOAT_EQ (plain (vorla::ids::opampMode), 0.0f);
    EXPECT_FLOAT_EQ (plain (vorla::ids::opampBypass), 0.0f);
}

// A restore settles the pair before it returns, as if each change of one had
// been answered at once by the other, in document order; the message loop has
// nothing left to change afterwards.
TEST_F (EffectStateTest, OpampPairSettlesInDocumentOrder)
{
    // Each case first restores a start mode, with bypass reading 1 exactly when mode is 2, then
    // the body. The expected results apply the elements in order, each moving the other switch:
    // bypass 1 sets mode 2, bypass 0 takes mode 2 to mode 0, mode 2 sets bypass 1 and any other
    // mode sets bypass 0. For example, bypass inf is clamped to 1 and gives mode 2, then mode 1
    // brings bypass back to 0.
    const struct
    {
        int startMode;
        const char* body;
        float mode, bypass;
    } cases[] = {
        { 2, "<PARAM id=\"opampBypass\" value=\"0\"/><PARAM id=\"opampMode\" value=\"2\"/>", 2.0f, 1.0f },
        { 1, "<PARAM id=\"opampBypass\" value=\"1\"/><PARAM id=\"opampMode\" value=\"1\"/>", 1.0f, 0.0f },
        { 0, "<PARAM id=\"opampMode\" value=\"1\"/><PARAM id=\"opampBypass\" value=\"1\"/>", 2.0f, 1.0f },
        { 0, "<PARAM id=\"opampMode\" value=\"2\"/><PARAM id=\"opampBypass\" value=\"0\"/>", 0.0f, 0.0f },
        { 1, "<PARAM id=\"opampBypass\" value=\"1\"/>", 2.0f, 1.0f },
        { 2, "<PARAM id=\"opampMode\" value=\"1\"/>", 1.0f, 0.0f },
        { 0, "<PARAM id=\"opampMode\" value=\"2\"/>", 2.0f, 1.0f }, // the switch the document lacks follows
        { 2, "<PARAM id=\"opampBypass\" value=\"0\"/>", 0.0f, 0.0f },
        { 1, "<PARAM id=\"opampBypass\" value=\"inf\"/><PARAM id=\"opampMode\" value=\"1\"/>", 1.0f, 0.0f },
        { 0, "<PARAM id=\"opampBypass\"/><PARAM id=\"opampMode\" value=\"7\"/>", 2.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        restore (blockFor (document ("<PARAM id=\"opampMode\" value=\"" + juce::String (c.startMode) + "\"/>")));
        ASSERT_FLOAT_EQ (plain (vorla::ids::opampMode), (float) c.startMode);
        ASSERT_EQ (plain (vorla::ids::opampBypass), c.startMode == 2 ? 1.0f : 0.0f);

        restore (blockFor (document (c.body)));
        EXPECT_FLOAT_EQ (plain (vorla::ids::opampMode), c.mode) << c.startMode << " " << c.body;
        EXPECT_FLOAT_EQ (plain (vorla::ids::opampBypass), c.bypass) << c.startMode << " " << c.body;

        // Runs the message loop for a while to show that no deferred answer is still pending to
        // change the pair later.
        vorla::test::runMessageLoopFor (60);
        EXPECT_FLOAT_EQ (plain (vorla::ids::opampMode), c.mode) << c.startMode << " " << c.body;
        EXPECT_FLOAT_EQ (plain (vorla::ids::opampBypass), c.bypass) << c.startMode << " " << c.body;
    }
}

// A change that the mirror has not answered yet when the state is restored is
// answered first, as it would have been by then.
TEST_F (EffectStateTest, RestoreAnswersAPendingMirrorFirst)
{
    setPlain (vorla::ids::opampMode, 1.0f);
    // The mirror must first settle on mode 1, so the only pending change is the bypass set next.
    ASSERT_TRUE (vorla::test::letOpampMirrorSettle (processor));

    setPlain (vorla::ids::opampBypass, 1.0f); // the mode would follow to "Bypass"
    restore (blockFor (document ("<PARAM id=\"threshold\" value=\"-3\"/>")));

    // The pending bypass of 1 has been answered with mode 2 by the time the restore returns,
    // though the document named neither switch.
    EXPECT_FLOAT_EQ (plain (vorla::ids::opampMode), 2.0f);
    EXPECT_FLOAT_EQ (plain (vorla::ids::opampBypass), 1.0f);
}

// Every saved value is finite, within its range and the value the host sees,
// also when the restored value was out of range and the parameter already sat
// at the limit it was brought to (the parameter then reports no change).
TEST_F (EffectStateTest, RestoreThenSaveWritesWhatTheHostSees)
{
    const struct
    {
        juce::String id;
        const char* value;
        float expected;
    } cases[] = {
        { makeBandParameterId (vorla::ids::clipBand, 0, vorla::ids::bandBypass), "inf", 1.0f },
        { makeBandParameterId (vorla::ids::clipBand, 0, vorla::ids::bandBypass), "-inf", 0.0f },
        { vorla::ids::threshold, "1e6", 0.0f },
        { vorla::ids::threshold, "-1e999", -48.0f },
        { vorla::ids::inputGainDb, "-1e9", -60.0f },
        { vorla::ids::outputGainDb, "1e999", 20.0f },
        { vorla::ids::delta, "36.04", 36.0f },
        { vorla::ids::foldMode, "7", 2.0f },
        { vorla::ids::oversampling, "-2", 0.0f },
        { vorla::ids::eqCurrentTab, "99", 3.0f },
        { makeBandParameterId (vorla::ids::preBand, 3, vorla::ids::bandQ), "1e30",
          param (makeBandParameterId (vorla::ids::preBand, 3, vorla::ids::bandQ)).getNormalisableRange().end },
        { makeBandParameterId (vorla::ids::outBand, 5, vorla::ids::bandFreqHz), "-5", 1.0f },
    };

    // Each case restores one element whose value is non-finite, out of range or between steps. For
    // example, delta 36.04 is expected as 36 and an output band frequency of -5 as 1.
    for (const auto& c : cases)
    {
        const auto block = blockFor (document ("<PARAM id=\"" + juce::String (c.id) + "\" value=\"" + c.value + "\"/>"));

        // Twice: the first restore brings the parameter to the limit, the second finds it there.
        for (int round = 0; round < 2; ++round)
        {
            restore (block);
            EXPECT_FLOAT_EQ (plain (c.id), c.expected) << c.id << "=" << c.value;

            const auto saved = savedValuesMatchTheHost();
            // Exactly one saved PARAM for the id, holding the expected value in both rounds.
            ASSERT_EQ (saved.count (c.id), 1u) << c.id;
            EXPECT_FLOAT_EQ ((float) saved.at (c.id), c.expected) << c.id << "=" << c.value << " round " << round;
        }
    }
}

// A "PARAM" element naming "id" (or "value") twice is ambiguous: it sets
// nothing, and the next save keeps every parameter it named under its own id.
TEST_F (EffectStateTest, ParamElementWithRepeatedAttributeSetsNothing)
{
    const char* bodies[] = {
        "<PARAM id=\"threshold\" id=\"delta\" value=\"-6\"/>",
        "<PARAM id=\"delta\" id=\"threshold\" value=\"-6\"/>",
        "<PARAM id=\"threshold\" value=\"-6\" value=\"-3\"/>",
        "<PARAM id=\"threshold\" value=\"-6\" id=\"delta\" value=\"-3\"/>",
    };

    for (const char* body : bodies)
    {
        setPlain (vorla::ids::threshold, -12.0f);
        setPlain (vorla::ids::delta, 5.0f);

        // A valid element follows the ambiguous one, to show that the rest of the document is
        // still applied.
        restore (blockFor (document (juce::String (body) + "<PARAM id=\"saturationX\" value=\"0.25\"/>")));
        EXPECT_FLOAT_EQ (plain (vorla::ids::threshold), -12.0f) << body;
        EXPECT_FLOAT_EQ (plain (vorla::ids::delta), 5.0f) << body;
        EXPECT_FLOAT_EQ (plain (vorla::ids::saturationX), 0.25f) << body;

        const auto saved = savedValuesMatchTheHost();
        // All 195 parameters are still saved, each once, even though the restored document named
        // some of them only inside the ambiguous element.
        ASSERT_EQ (saved.size(), 195u) << body;
        EXPECT_FLOAT_EQ ((float) saved.at (vorla::ids::threshold), -12.0f) << body;
        EXPECT_FLOAT_EQ ((float) saved.at (vorla::ids::delta), 5.0f) << body;
    }
}

TEST_F (EffectStateTest, RestoreClampsBandsToTheRestoredRate)
{
    // Sets a rate of 44100 Hz without preparing. With oversampling 0 a 30000 Hz band is expected
    // at 22049, one below half that rate; with oversampling 1 it keeps 30000.
    processor.setRateAndBufferSizeDetails (44100.0, 512);

    restore (blockFor (document ("<PARAM id=\"oversampling\" value=\"0\"/><PARAM id=\"outBand4FreqHz\" value=\"30000\"/>")));
    EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::outBand, 4, vorla::ids::bandFreqHz)), 22049.0f);

    restore (blockFor (document ("<PARAM id=\"oversampling\" value=\"1\"/><PARAM id=\"outBand4FreqHz\" value=\"30000\"/>")));
    EXPECT_FLOAT_EQ (plain (makeBandParameterId (vorla::ids::outBand, 4, vorla::ids::bandFreqHz)), 30000.0f);
}

TEST_F (EffectStateTest, OtherRootTagReplacesTheTreeButNoValue)
{
    setSomeValues();
    const auto before = normalisedValues (processor);

    // With SOMETHING as the root, no value changes, yet the next save keeps that root and still
    // holds an element for every parameter.
    restore (blockFor (document ("", "SOMETHING")));
    EXPECT_EQ (normalisedValues (processor), before);

    const auto xml = juce::parseXML (xmlTextOf (saveState (processor)));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "SOMETHING");
    EXPECT_EQ (xml->getNumChildElements(), 195);
}

TEST_F (EffectStateTest, RandomAndMutatedBlocksNeverBreakTheProcessor)
{
    setSomeValues();
    const auto valid = saveState (processor);
    std::mt19937 random (1234);

    // Values 0 to 255 are narrowed to char; where char is signed the upper half comes out
    // negative, but the stored bytes are the same.
    const auto randomByte = [&] { return (char) std::uniform_int_distribution<int> (0, 255) (random); };

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock block;

        // Five kinds of damage in turn, 600 rounds each.
        switch (round % 5)
        {
            case 0: // pure noise, sometimes with the right magic
            {
                block.setSize ((size_t) std::uniform_int_distribution<int> (0, 600) (random));
                for (size_t i = 0; i < block.getSize(); ++i)
                    static_cast<char*> (block.getData())[i] = randomByte();
                // On rounds divisible by 10 the noise starts with the proper four magic bytes, so
                // the length and text checks are reached.
                if (block.getSize() >= 4 && round % 2 == 0)
                    block.copyFrom ("VC2!", 0, 4);
                break;
            }
            case 1: // byte flips
            {
                block = valid;
                for (int flips = std::uniform_int_distribution<int> (1, 20) (random); flips > 0; --flips)
                    static_cast<char*> (block.getData())[std::uniform_int_distribution<size_t> (0, block.getSize() - 1) (random)] = randomByte();
                break;
            }
            case 2: // truncation
                block = juce::MemoryBlock (valid.getData(), std::uniform_int_distribution<size_t> (0, valid.getSize()) (random));
                break;
            case 3: // lying length field
                block = valid;
                // Overwrites the length field with any 32-bit value, including 0 and values with
                // the top bit set.
                static_cast<juce::uint32*> (block.getData())[1] = (juce::uint32) random();
                break;
            default: // spliced halves of the text
            {
                const auto text = xmlTextOf (valid);
                const int a = std::uniform_int_distribution<int> (0, text.length()) (random);
                const int b = std::uniform_int_distribution<int> (0, text.length()) (random);
                // Joins a prefix and a suffix of the text at independent cut points, so parts can
                // be lost or repeated.
                block = blockFor (text.substring (0, a) + text.substring (b));
                break;
            }
        }

        processor.setStateInformation (block.getData(), (int) block.getSize());

        for (auto* p : processor.getParameters())
        {
            const float v = p->getValue();
            // Every normalised value must stay finite and within 0..1, whatever was fed in.
            ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << "round " << round;
        }

        // Every tenth round also checks that a save matches the host; HasFailure stops the loop at
        // the first round that broke it.
        if (round % 10 == 0)
        {
            savedValuesMatchTheHost();
            ASSERT_FALSE (HasFailure()) << "round " << round;
        }
    }

    // Whatever happened, a valid state still restores every value.
    VorlaZoralClipperProcessor reference;
    // A fresh instance restored from the same block is the reference, so any state left over from
    // the damaged rounds shows up as a difference.
    reference.setStateInformation (valid.getData(), (int) valid.getSize());
    restore (valid);
    EXPECT_EQ (normalisedValues (processor), normalisedValues (reference));
}

TEST_F (EffectStateTest, HugeDocumentIsHandled)
{
    juce::MemoryOutputStream body;

    // 150000 unknown ids come before the one known element; each is skipped and the final
    // threshold is still applied.
    for (int i = 0; i < 150000; ++i)
        body << "<PARAM id=\"junk" << i << "\" value=\"" << i << "\"/>";

    body << "<PARAM id=\"threshold\" value=\"-9\"/>";
    restore (blockFor (document (body.toString())));
    EXPECT_FLOAT_EQ (plain (vorla::ids::threshold), -9.0f);
}

TEST (XmlNestingScan, CountsElementDepth)
{
    const struct
    {
        const char* text;
        int limit;
        bool within;
    } cases[] = {
        { "<?xml version=\"1.0\"?> <A><B/><B/></A>", 1, true },
        { "<A><B><C/></B></A>", 2, true },
        { "<A><B><C></C></B></A>", 2, false },
        { "<A x='<<<'><B y=\">\"/></A>", 1, true },
        { "<A><!-- <B><C><D> --></A>", 1, true },
        { "", 0, true },
    };

    // Each case gives a depth limit and whether the text stays within it. Self-closing elements
    // add no level, so an A holding self-closing children has depth 1. A C opened and closed
    // inside B makes depth 3 and fails a limit of 2. Angle brackets inside quoted attribute values
    // or comments are not counted, and empty text is within a limit of 0.
    for (const auto& c : cases)
        EXPECT_EQ (vorla::xmlNestingWithinLimit (c.text, std::strlen (c.text), c.limit), c.within) << c.text;
}
