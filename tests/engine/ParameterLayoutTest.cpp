/*
 * Pins down the processor's parameter list as a host sees it. It checks 195 parameters in a fixed
 * order, ids unique with version hint 1, band positions and display names that follow a formula,
 * and defaults. It also checks snapping intervals, skewed ranges, automation and meta flags, and
 * choice lists. The fixture gives each test a fresh processor and reaches parameters through its
 * parameter state. Values are set and read through the shared plain-value helpers, so snapping
 * happens as it would for a normal set.
 */
#include "engine/VorlaZoralClipperProcessor.h"
#include "tests/support/PlainValues.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
class ParameterLayoutTest : public ::testing::Test
{
protected:
    VorlaZoralClipperProcessor processor;

    // A missing id is reported with its name.
    juce::RangedAudioParameter& param (const char* id)
    {
        auto* p = processor.parameterState.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Returns an empty string for a parameter without an id, so a wrong position fails as a
    // readable string comparison.
    juce::String idAt (int index)
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        return p != nullptr ? p->paramID : juce::String();
    }

    float plainAfterSetting (const char* id, float plain)
    {
        vorla::test::setPlainValue (param (id), plain);
        return vorla::test::plainValue (param (id));
    }
};
} // namespace

TEST_F (ParameterLayoutTest, PositionsOfTheGroups)
{
    // Asserted first so the indexed lookups below stay inside the list: 11 leading parameters, 3 ×
    // 56 band fields (168), then 16 trailing ones give 195.
    ASSERT_EQ (processor.getParameters().size(), 195);

    // Band fields start at 11 and each strip takes 8 bands × 7 fields = 56. So clipBand0Type is 11
    // + 56 = 67, and outBand7InUse is 11 + 112 + 49 + 6 = 178, with the strip bypasses following
    // at 179.
    const std::pair<int, const char*> positions[] = {
        { 0, "inputGainDb" },    { 4, "oversampling" },     { 10, "oscilloscopeManualInvPeak" }, { 11, "preBand0Type" },
        { 12, "preBand0FreqHz" }, { 17, "preBand0InUse" },  { 66, "preBand7InUse" },             { 67, "clipBand0Type" },
        { 123, "outBand0Type" }, { 178, "outBand7InUse" },  { 179, "preBypass" },                { 182, "eqCurrentTab" },
        { 187, "opampMode" },    { 193, "foldMode" },       { 194, "pluginBypass" },
    };

    for (const auto& [index, id] : positions)
        EXPECT_EQ (idAt (index), juce::String (id)) << "position " << index;
}

TEST_F (ParameterLayoutTest, IdsAreUniqueWithVersionHintOne)
{
    std::set<juce::String> ids;

    for (auto* p : processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getVersionHint(), 1) << withId->paramID;
        EXPECT_TRUE (ids.insert (withId->paramID).second) << withId->paramID;
    }
}

TEST_F (ParameterLayoutTest, BandPositionFormulaAndNames)
{
    const char* words[] = { "Input", "Delta", "Output" };
    const char* endings[] = { " type", " Freq", " dB", " Q", " LP/HP slope", " bypass", " slot active" };

    for (int strip = 0; strip < 3; ++strip)
        for (int band = 0; band < 8; ++band)
            for (int field = 0; field < 7; ++field)
            {
                // Example: strip 1, band 2, field 3 gives 11 + 56 + 14 + 3 = 84. Its name is
                // "Delta band 3 Q", because display numbers are 1-based.
                const int position = 11 + 56 * strip + 7 * band + field;
                auto* p = processor.getParameters()[position];
                EXPECT_EQ (idAt (position), makeBandParameterId (vorla::eqStripPrefixes[strip], band, vorla::bandFieldSuffixes[field]));
                // A length limit of 100 compares the full name rather than an abbreviation.
                EXPECT_EQ (p->getName (100), juce::String (words[strip]) + " band " + juce::String (band + 1) + endings[field]);
            }
}

TEST_F (ParameterLayoutTest, DefaultsOfBands)
{
    const std::pair<const char*, float> defaults[] = {
        { "preBand0FreqHz", 62.0f },   { "preBand3FreqHz", 500.0f }, { "clipBand4FreqHz", 1200.0f }, { "outBand7FreqHz", 14000.0f },
        { "preBand0Q", 0.70710677f },  { "outBand5GainDb", 0.0f },   { "preBand2Bypass", 1.0f },     { "preBand2InUse", 0.0f },
        { "clipBand1SlopeOrder", 0.0f }, { "outBand6Type", 0.0f },
    };

    for (const auto& [id, value] : defaults)
    {
        auto& p = param (id);
        // Both the default and the current value are checked, so a fresh processor must start at
        // its defaults; 1e-3 absorbs the float round trip through the normalised value.
        EXPECT_NEAR (p.convertFrom0to1 (p.getDefaultValue()), value, 1.0e-3f) << id;
        EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), value, 1.0e-3f) << id;
    }

    // Band numbers in display names are one above the index in the id.
    EXPECT_EQ (param ("preBand3FreqHz").getName (100), "Input band 4 Freq");
}

TEST_F (ParameterLayoutTest, ValuesSnapToTheirIntervals)
{
    // The expected values show the snapping: 99.6 Hz lands on 100, 1.011 dB on 1.02, Q 0.7071 on
    // 0.707 and -6.04 on -6.0. The pad coordinates keep their values to within 1e-5.
    EXPECT_FLOAT_EQ (plainAfterSetting ("preBand1FreqHz", 99.6f), 100.0f);
    EXPECT_NEAR (plainAfterSetting ("preBand1GainDb", 1.011f), 1.02f, 1.0e-5f);
    EXPECT_NEAR (plainAfterSetting ("preBand1Q", 0.7071f), 0.707f, 1.0e-5f);
    EXPECT_NEAR (plainAfterSetting ("threshold", -6.04f), -6.0f, 1.0e-5f);
    EXPECT_NEAR (plainAfterSetting ("saturationX", 0.123456f), 0.123456f, 1.0e-5f);
    EXPECT_NEAR (plainAfterSetting ("saturationY", 0.987654f), 0.987654f, 1.0e-5f);
}

TEST_F (ParameterLayoutTest, SkewedRangesPutTheirCentreAtHalf)
{
    // The centre value maps to exactly half of the normalised range. The skew figures are pinned,
    // so any change to these ranges fails here.
    EXPECT_NEAR (param ("outBand2FreqHz").convertTo0to1 (650.0f), 0.5f, 1.0e-4f);
    EXPECT_NEAR (param ("oscilloscopeManualInvPeak").convertTo0to1 (1.0f), 0.5f, 1.0e-4f);
    EXPECT_NEAR (param ("outBand2FreqHz").getNormalisableRange().skew, 0.13872209f, 1.0e-6f);
    EXPECT_NEAR (param ("oscilloscopeManualInvPeak").getNormalisableRange().skew, 0.060205948f, 1.0e-6f);
}

TEST_F (ParameterLayoutTest, DefaultPadPositionIsTheLinearCorner)
{
    // A fresh processor's pad sits at x = 0, y = 1.
    EXPECT_FLOAT_EQ (param ("saturationX").convertFrom0to1 (param ("saturationX").getValue()), 0.0f);
    EXPECT_FLOAT_EQ (param ("saturationY").convertFrom0to1 (param ("saturationY").getValue()), 1.0f);
}

TEST_F (ParameterLayoutTest, AutomationAndMetaFlags)
{
    const std::set<juce::String> notAutomatable = { "oversampling",      "oscilloscopeWindowMs",  "showScopes",
                                                    "scopeDisplayMode",  "showTooltips",          "oscilloscopeAutoLevel",
                                                    "oscilloscopeManualInvPeak", "eqCurrentTab",  "pluginBypass" };

    for (auto* p : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID;
        // The expected flag follows from the list plus one rule: every band "InUse" field is
        // hidden from automation. Only oversampling is a meta parameter.
        const bool expectedAutomatable = notAutomatable.count (id) == 0 && ! id.endsWith ("InUse");
        EXPECT_EQ (p->isAutomatable(), expectedAutomatable) << id;
        EXPECT_EQ (p->isMetaParameter(), id == "oversampling") << id;
    }

    EXPECT_EQ (param ("oscilloscopeWindowMs").getLabel(), "ms");
}

TEST_F (ParameterLayoutTest, ChoiceLists)
{
    const std::pair<const char*, juce::StringArray> choices[] = {
        { "oversampling", { "1x", "2x", "4x", "8x" } },
        { "scopeDisplayMode", { "FFT", "OSC", "OSC-A", "Off" } },
        { "preBand0Type", { "Bell", "Low Shelf", "High Shelf", "Low-pass", "High-pass", "Notch", "Band-pass" } },
        { "outBand7SlopeOrder", { "6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "30 dB/oct", "36 dB/oct", "42 dB/oct", "48 dB/oct" } },
        { "opampMode", { "On", "Retro", "Bypass" } },
        { "foldMode", { "Linear", "Phat 1", "Phat 2" } },
    };

    for (const auto& [id, list] : choices)
    {
        // The cast checks the concrete parameter type as well as its list; the ASSERT stops before
        // a null would be dereferenced.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param (id));
        ASSERT_NE (choice, nullptr) << id;
        EXPECT_EQ (choice->choices, list) << id;
    }

    // The tab is an integer parameter spanning 0 to 3 inclusive.
    auto* tab = dynamic_cast<juce::AudioParameterInt*> (&param ("eqCurrentTab"));
    ASSERT_NE (tab, nullptr);
    EXPECT_EQ (tab->getRange().getStart(), 0);
    EXPECT_EQ (tab->getRange().getEnd(), 3);
}
