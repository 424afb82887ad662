/*
 * Checks that the parameter ids the code names through constants agree with the processor's
 * parameter layout. Each named id must appear among the processor's parameters and in its
 * parameter state, and the named list must have no duplicates. Both lists must hold
 * vorla::numParameters entries. A second test checks that the strip and field lookup tables hold
 * the same strings as the named constants, and how a band id is spelled.
 */
#include "engine/ParameterIds.h"
#include "engine/VorlaZoralClipperProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// A parameter that does not derive from AudioProcessorParameterWithID is skipped, and duplicate
// ids collapse in the set, so either would make the size smaller than numParameters.
std::set<juce::String> layoutIds (juce::AudioProcessor& processor)
{
    std::set<juce::String> ids;

    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.insert (withId->paramID);

    return ids;
}

// Every id the code can name: the fixed ids and each strip, band and field.
std::vector<juce::String> namedIds()
{
    // Appends 3 strips × numBandsPerStrip bands × 7 fields after the fixed ids; order does not
    // matter, because the test only compares sets and counts.
    std::vector<juce::String> ids (std::begin (vorla::ids::fixedIds), std::end (vorla::ids::fixedIds));

    for (const auto* prefix : { vorla::ids::preBand, vorla::ids::clipBand, vorla::ids::outBand })
        for (int band = 0; band < vorla::numBandsPerStrip; ++band)
            for (const auto* suffix : { vorla::ids::bandType, vorla::ids::bandFreqHz, vorla::ids::bandGainDb, vorla::ids::bandQ,
                                        vorla::ids::bandSlopeOrder, vorla::ids::bandBypass, vorla::ids::bandInUse })
                ids.push_back (makeBandParameterId (prefix, band, suffix));

    return ids;
}
} // namespace

TEST (ParameterIds, EveryNamedIdIsInTheLayoutAndTheNamesCoverIt)
{
    VorlaZoralClipperProcessor processor;
    const auto inLayout = layoutIds (processor);
    const auto named = namedIds();

    for (const auto& id : named)
    {
        // A set holds an id at most once, so this checks presence; duplicates are caught by the
        // size checks below.
        EXPECT_EQ (inLayout.count (id), 1u) << id;
        EXPECT_NE (processor.parameterState.getParameter (id), nullptr) << id;
    }

    // No id named twice, and none in the layout left without a name.
    EXPECT_EQ (std::set<juce::String> (named.begin(), named.end()).size(), named.size());
    // Named ids are distinct, each is in the layout, and both sizes equal numParameters, so the
    // two sets are identical.
    EXPECT_EQ (named.size(), (size_t) vorla::numParameters);
    EXPECT_EQ (inLayout.size(), (size_t) vorla::numParameters);
}

TEST (ParameterIds, StripAndFieldTablesUseTheNamedIds)
{
    const char* const prefixes[] = { vorla::ids::preBand, vorla::ids::clipBand, vorla::ids::outBand };
    const char* const bypasses[] = { vorla::ids::preBypass, vorla::ids::clipBypass, vorla::ids::outBypass };

    for (int strip = 0; strip < vorla::numEqStrips; ++strip)
    {
        EXPECT_STREQ (vorla::eqStripPrefixes[strip], prefixes[strip]);
        EXPECT_STREQ (vorla::eqStripBypassIds[strip], bypasses[strip]);
    }

    EXPECT_STREQ (vorla::bandFieldSuffixes[vorla::bandFieldQ], vorla::ids::bandQ);
    EXPECT_STREQ (vorla::bandFieldSuffixes[vorla::bandFieldInUse], vorla::ids::bandInUse);
    // Prefix, the band index as plain digits (0-based, here 7), then the suffix.
    EXPECT_EQ (makeBandParameterId (vorla::ids::outBand, 7, vorla::ids::bandSlopeOrder), "outBand7SlopeOrder");
}
