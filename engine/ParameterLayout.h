#pragma once

#include <JuceHeader.h>

// The effect's 195 parameters, in the order hosts see them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// prefix + band index in decimal + suffix, e.g. ("preBand", 3, "FreqHz") -> "preBand3FreqHz".
juce::String makeBandParameterId (const char* prefix, int bandIndex, const char* suffix);

namespace vorla
{
constexpr int numParameters = 195;
constexpr int numEqStrips = 3;
constexpr int numBandsPerStrip = 8;
constexpr int numBandFields = 7;

// Strip prefixes, in the order of creation and of the processor's band table rows.
inline constexpr const char* eqStripPrefixes[numEqStrips] = { "preBand", "clipBand", "outBand" };
inline constexpr const char* eqStripBypassIds[numEqStrips] = { "preBypass", "clipBypass", "outBypass" };

// Band field suffixes, in the order of creation.
inline constexpr const char* bandFieldSuffixes[numBandFields] = { "Type", "FreqHz", "GainDb", "Q", "SlopeOrder", "Bypass", "InUse" };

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
