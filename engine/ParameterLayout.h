#pragma once

#include <JuceHeader.h>

#include "engine/ParameterIds.h"

#include <array>

// The effect's 195 parameters, in the order hosts see them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

namespace vorla
{
constexpr int numParameters = 195;
constexpr int numEqStrips = 3;
constexpr int numBandsPerStrip = 8;
constexpr int numBandFields = 7;

// Strip prefixes, in the order of creation and of the processor's band table rows.
inline constexpr const char* eqStripPrefixes[numEqStrips] = { ids::preBand, ids::clipBand, ids::outBand };
inline constexpr const char* eqStripBypassIds[numEqStrips] = { ids::preBypass, ids::clipBypass, ids::outBypass };

// Band field suffixes, in the order of creation.
inline constexpr const char* bandFieldSuffixes[numBandFields] = { ids::bandType,       ids::bandFreqHz, ids::bandGainDb, ids::bandQ,
                                                                  ids::bandSlopeOrder, ids::bandBypass, ids::bandInUse };

enum BandField
{
    bandFieldType = 0,
    bandFieldFreqHz,
    bandFieldGainDb,
    bandFieldQ,
    bandFieldSlopeOrder,
    bandFieldBypass,
    bandFieldInUse
};

inline constexpr float defaultBandFrequenciesHz[numBandsPerStrip] = { 62.0f, 125.0f, 250.0f, 500.0f, 1200.0f, 3000.0f, 7000.0f, 14000.0f };
inline constexpr float defaultBandQ = 0.70710677f;
inline constexpr std::array<float, numBandsPerStrip> defaultBandQs { defaultBandQ, defaultBandQ, defaultBandQ, defaultBandQ,
                                                                     defaultBandQ, defaultBandQ, defaultBandQ, defaultBandQ };

// Choice indices of an EQ band's "Type".
enum BandType
{
    bandTypeBell = 0,
    bandTypeLowShelf,
    bandTypeHighShelf,
    bandTypeLowPass,
    bandTypeHighPass,
    bandTypeNotch,
    bandTypeBandPass
};

// The band frequency range: 1 Hz to 96 kHz in 1 Hz steps, 650 Hz at the centre.
juce::NormalisableRange<float> makeBandFrequencyRange();
} // namespace vorla
