/*
 * Builds the effect's parameter layout as one list of ranged parameters: the global gains, meters
 * and scope settings first, then seven parameters per band for each of the three EQ strips, then
 * the strip bypasses, saturation, stage and fold settings. The helpers in the anonymous namespace
 * wrap JUCE constructors so that every id carries version hint 1 and the attributes read alike.
 * The band frequency range comes from a public function so that other code can build the same
 * mapping. Parameters enter the layout in the order they are pushed.
 */
#include "engine/ParameterLayout.h"

namespace vorla
{
// Runs from 1 Hz to 96 kHz in 1 Hz steps. The skew puts 650 Hz at normalised 0.5, so the lower
// half of a control covers 1 to 650 Hz and the upper half covers the rest.
juce::NormalisableRange<float> makeBandFrequencyRange()
{
    juce::NormalisableRange<float> range (1.0f, 96000.0f, 1.0f);
    range.setSkewForCentre (650.0f);
    return range;
}
} // namespace vorla

namespace
{
using Parameters = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

// Every parameter id gets version hint 1.
juce::ParameterID pid (const juce::String& id) { return juce::ParameterID { id, 1 }; }

std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const juce::ParameterID& id, const char* name,
                                                               juce::NormalisableRange<float> range, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (id, name, std::move (range), defaultValue);
}

std::unique_ptr<juce::AudioParameterBool> makeBoolParameter (const juce::ParameterID& id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (id, name, defaultValue);
}

// The label defaults to empty, so a parameter built without a unit shows none.
juce::AudioParameterFloatAttributes floatAttributes (bool automatable, const juce::String& label = {})
{
    return juce::AudioParameterFloatAttributes().withAutomatable (automatable).withLabel (label);
}

juce::AudioParameterBoolAttributes boolAttributes (bool automatable)
{
    return juce::AudioParameterBoolAttributes().withAutomatable (automatable);
}

juce::AudioParameterChoiceAttributes choiceAttributes (bool automatable)
{
    return juce::AudioParameterChoiceAttributes().withAutomatable (automatable);
}

void addGlobalParameters (Parameters& params)
{
    // Input and output gain share this range: -60 to +20 dB in 0.1 dB steps. Each call takes a
    // copy of it.
    const juce::NormalisableRange<float> gainRange (-60.0f, 20.0f, 0.1f);

    params.push_back (makeFloatParameter (pid (vorla::ids::inputGainDb), "Input", gainRange, 0.0f));
    params.push_back (makeFloatParameter (pid (vorla::ids::outputGainDb), "Output", gainRange, 0.0f));
    params.push_back (makeFloatParameter (pid (vorla::ids::threshold), "Threshold", { -48.0f, 0.0f, 0.1f }, 0.0f));
    params.push_back (makeFloatParameter (pid (vorla::ids::delta), "Delta level", { -60.0f, 36.0f, 0.1f }, 0.0f));

    // Index 0 ("1x") is the default. The parameter is not automatable and is flagged as a meta
    // parameter.
    params.push_back (std::make_unique<juce::AudioParameterChoice> (
        pid (vorla::ids::oversampling), "Oversampling", juce::StringArray { "1x", "2x", "4x", "8x" }, 0,
        choiceAttributes (false).withMeta (true)));

    params.push_back (std::make_unique<juce::AudioParameterFloat> (
        pid (vorla::ids::oscilloscopeWindowMs), "Oscilloscope window", juce::NormalisableRange<float> (5.0f, 500.0f, 0.01f), 10.0f,
        floatAttributes (false, "ms")));

    params.push_back (
        std::make_unique<juce::AudioParameterBool> (pid (vorla::ids::showScopes), "Large scopes", false, boolAttributes (false)));

    params.push_back (std::make_unique<juce::AudioParameterChoice> (pid (vorla::ids::scopeDisplayMode), "Scope display",
                                                                    juce::StringArray { "FFT", "OSC", "OSC-A", "Off" }, 0,
                                                                    choiceAttributes (false)));

    params.push_back (
        std::make_unique<juce::AudioParameterBool> (pid (vorla::ids::showTooltips), "Show tooltips", false, boolAttributes (false)));
    params.push_back (std::make_unique<juce::AudioParameterBool> (pid (vorla::ids::oscilloscopeAutoLevel), "Oscilloscope auto level", true,
                                                                  boolAttributes (false)));

    // An interval of 0 makes the range continuous. The skew puts the default of 1.0 at the middle,
    // so 0.00001 to 1 fills the lower half and 1 to 100000 fills the upper.
    juce::NormalisableRange<float> invPeakRange (0.00001f, 100000.0f, 0.0f);
    invPeakRange.setSkewForCentre (1.0f);
    params.push_back (std::make_unique<juce::AudioParameterFloat> (
        pid (vorla::ids::oscilloscopeManualInvPeak), "Oscilloscope manual level zoom", invPeakRange, 1.0f, floatAttributes (false)));
}

void addRemainingParameters (Parameters& params)
{
    params.push_back (makeBoolParameter (pid (vorla::ids::preBypass), "Input EQ strip bypass", false));
    params.push_back (makeBoolParameter (pid (vorla::ids::clipBypass), "Delta EQ strip bypass", false));
    params.push_back (makeBoolParameter (pid (vorla::ids::outBypass), "Output EQ strip bypass", false));

    // An integer from 0 to 3, default 0, that hosts cannot automate.
    params.push_back (std::make_unique<juce::AudioParameterInt> (pid (vorla::ids::eqCurrentTab), "EQ tab", 0, 3, 0,
                                                                 juce::AudioParameterIntAttributes().withAutomatable (false)));

    // Both ranges are continuous from 0 to 1 (interval 0). X starts at 0 and Y at 1.
    params.push_back (makeFloatParameter (pid (vorla::ids::saturationX), "Saturation X", { 0.0f, 1.0f, 0.0f }, 0.0f));
    params.push_back (makeFloatParameter (pid (vorla::ids::saturationY), "Saturation Y", { 0.0f, 1.0f, 0.0f }, 1.0f));

    params.push_back (makeBoolParameter (pid (vorla::ids::linearMute), "Linear bypass", false));
    params.push_back (makeBoolParameter (pid (vorla::ids::jfetMute), "JFET bypass", false));
    // The choice indices match OpampPair.h: 0 is opampModeOn and 2 is opampModeBypass. opampBypass
    // below is the switch the processor keeps in step with this mode.
    params.push_back (std::make_unique<juce::AudioParameterChoice> (pid (vorla::ids::opampMode), "OpAmp mode",
                                                                    juce::StringArray { "On", "Retro", "Bypass" }, 0));
    params.push_back (makeBoolParameter (pid (vorla::ids::opampBypass), "OpAmp bypass", false));
    params.push_back (makeBoolParameter (pid (vorla::ids::xfmrMute), "Transformer bypass", false));
    params.push_back (makeBoolParameter (pid (vorla::ids::jfetFlip), "JFET asymmetry", false));
    params.push_back (makeBoolParameter (pid (vorla::ids::xfmrFlip), "Transformer asymmetry", false));
    params.push_back (makeBoolParameter (pid (vorla::ids::saturationBypass), "Saturation bypass", false));
    params.push_back (std::make_unique<juce::AudioParameterChoice> (pid (vorla::ids::foldMode), "Fold mode",
                                                                    juce::StringArray { "Linear", "Phat 1", "Phat 2" }, 0));
    // Unlike the other bypass switches, this one is built with automation turned off.
    params.push_back (std::make_unique<juce::AudioParameterBool> (pid (vorla::ids::pluginBypass), "Bypass", false, boolAttributes (false)));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Parameters params;
    // Reserving numParameters avoids reallocations as long as that constant matches the number of
    // pushes below.
    params.reserve (vorla::numParameters);

    addGlobalParameters (params);

    // A band's stored type is its index in this list. The slope index i stands for (i + 1) * 6
    // dB/oct, so index 0 is 6 and index 7 is 48.
    const juce::StringArray typeChoices { "Bell", "Low Shelf", "High Shelf", "Low-pass", "High-pass", "Notch", "Band-pass" };
    const juce::StringArray slopeChoices { "6 dB/oct",  "12 dB/oct", "18 dB/oct", "24 dB/oct",
                                           "30 dB/oct", "36 dB/oct", "42 dB/oct", "48 dB/oct" };
    const auto freqRange = vorla::makeBandFrequencyRange();
    const juce::NormalisableRange<float> bandGainRange (-24.0f, 24.0f, 0.02f);
    const juce::NormalisableRange<float> qRange (0.05f, 40.0f, 0.001f);

    auto addEqStripParameters = [&] (const char* prefix, const juce::String& nameWord)
    {
        // For band b, ids come from makeBandParameterId and names count from 1. With prefix
        // "preBand" and b = 3 the id is "preBand3FreqHz" and the name is "Input band 4 Freq". The
        // default tables are indexed by b, so each must hold at least numBandsPerStrip entries.
        for (int b = 0; b < vorla::numBandsPerStrip; ++b)
        {
            const auto name = [&] (const char* ending) { return nameWord + " band " + juce::String (b + 1) + ending; };
            const auto id = [&] (const char* suffix) { return pid (makeBandParameterId (prefix, b, suffix)); };

            params.push_back (std::make_unique<juce::AudioParameterChoice> (id (vorla::ids::bandType), name (" type"), typeChoices, 0));
            params.push_back (std::make_unique<juce::AudioParameterFloat> (id (vorla::ids::bandFreqHz), name (" Freq"), freqRange,
                                                                           vorla::defaultBandFrequenciesHz[b]));
            params.push_back (std::make_unique<juce::AudioParameterFloat> (id (vorla::ids::bandGainDb), name (" dB"), bandGainRange, 0.0f));
            params.push_back (
                std::make_unique<juce::AudioParameterFloat> (id (vorla::ids::bandQ), name (" Q"), qRange, vorla::defaultBandQs[(size_t) b]));
            params.push_back (
                std::make_unique<juce::AudioParameterChoice> (id (vorla::ids::bandSlopeOrder), name (" LP/HP slope"), slopeChoices, 0));
            // Each band starts bypassed and not in use. Hosts cannot automate the in-use flag.
            params.push_back (std::make_unique<juce::AudioParameterBool> (id (vorla::ids::bandBypass), name (" bypass"), true));
            params.push_back (std::make_unique<juce::AudioParameterBool> (id (vorla::ids::bandInUse), name (" slot active"), false,
                                                                          boolAttributes (false)));
        }
    };

    // The three strips differ only in their id prefix and their name word.
    addEqStripParameters (vorla::ids::preBand, "Input");
    addEqStripParameters (vorla::ids::clipBand, "Delta");
    addEqStripParameters (vorla::ids::outBand, "Output");

    addRemainingParameters (params);

    // The range constructor moves each unique_ptr into the layout, in the order they were pushed.
    return { params.begin(), params.end() };
}
