/*
 * Writes and resets EQ band parameters through the parameter tree, and reads back a band's slope.
 * Every lookup goes by id with a dynamic_cast to the expected kind, so a missing or mismatched
 * parameter just skips that write. Each value is limited to its range or choice count and set
 * inside its own begin/end change gesture.
 */
#include "eq/EqBandRoutines.h"

#include <array>
#include <cmath>

namespace
{
// These counts limit written indices and must match the choice lists in the layout.
constexpr int numTypeChoices = 7;
constexpr int numSlopeChoices = 8;

template <typename ParameterType>
ParameterType* findParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    // Yields null both for an unknown id and for a parameter of another kind.
    return dynamic_cast<ParameterType*> (state.getParameter (id));
}

void writeChoiceIndex (juce::AudioProcessorValueTreeState& state, const juce::String& id, int index, int numChoices)
{
    if (auto* choice = findParameter<juce::AudioParameterChoice> (state, id))
    {
        // An index outside the choices is clamped, so 9 with seven choices writes choice 6.
        const auto limited = juce::jlimit (0, numChoices - 1, index);
        writeInGesture (*choice, choice->getNormalisableRange().convertTo0to1 ((float) limited));
    }
}

void writeFloatLimited (juce::AudioProcessorValueTreeState& state, const juce::String& id, float plainValue)
{
    // Checked first because NaN fails both comparisons below and would otherwise be written as the
    // range end.
    if (std::isnan (plainValue))
        return;

    if (auto* floatParameter = findParameter<juce::AudioParameterFloat> (state, id))
    {
        const auto& range = floatParameter->getNormalisableRange();
        // Clamped by hand to the range: with 20..20000, a value of 30000 writes 20000 and a value
        // of 5 writes 20.
        const auto limited = plainValue < range.start ? range.start : juce::jmin (range.end, plainValue);
        writeInGesture (*floatParameter, range.convertTo0to1 (limited));
    }
}

void writeBool (juce::AudioProcessorValueTreeState& state, const juce::String& id, bool on)
{
    if (auto* boolParameter = findParameter<juce::AudioParameterBool> (state, id))
        writeInGesture (*boolParameter, on ? 1.0f : 0.0f);
}
} // namespace

float defaultBandQFor (int band) noexcept
{
    // Out-of-range bands are clamped, so -1 reads band 0's Q and 12 reads the last band's.
    return vorla::defaultBandQs[(size_t) juce::jlimit (0, vorla::numBandsPerStrip - 1, band)];
}

void writeBandParameters (juce::AudioProcessorValueTreeState& state, const juce::String& prefix, int band,
                          const EqBandSettings& settings)
{
    // The band number is appended to the prefix, and each field's suffix follows.
    const auto base = prefix + juce::String (band);

    writeChoiceIndex (state, base + vorla::ids::bandType, settings.type, numTypeChoices);
    writeFloatLimited (state, base + vorla::ids::bandFreqHz, settings.freqHz);
    writeFloatLimited (state, base + vorla::ids::bandGainDb, settings.gainDb);
    writeFloatLimited (state, base + vorla::ids::bandQ, settings.q);
    writeChoiceIndex (state, base + vorla::ids::bandSlopeOrder, settings.slopeIndex, numSlopeChoices);
    writeBool (state, base + vorla::ids::bandBypass, settings.bypass);
    writeBool (state, base + vorla::ids::bandInUse, settings.inUse);
}

void resetBandShape (juce::AudioProcessorValueTreeState& state, const juce::String& prefix, int band)
{
    const auto base = prefix + juce::String (band);

    if (auto* gain = findParameter<juce::AudioParameterFloat> (state, base + vorla::ids::bandGainDb))
        writeInGesture (*gain, gain->getNormalisableRange().convertTo0to1 (0.0f));

    if (auto* q = findParameter<juce::AudioParameterFloat> (state, base + vorla::ids::bandQ))
        writeInGesture (*q, q->getNormalisableRange().convertTo0to1 (defaultBandQFor (band)));

    if (auto* type = findParameter<juce::AudioParameterChoice> (state, base + vorla::ids::bandType))
    {
        // Only low-pass and high-pass bands have their slope reset. Normalised 0 is choice 0, the
        // first slope.
        const auto typeIndex = type->getIndex();

        if (typeIndex == vorla::bandTypeLowPass || typeIndex == vorla::bandTypeHighPass)
            if (auto* slope = findParameter<juce::AudioParameterChoice> (state, base + vorla::ids::bandSlopeOrder))
                writeInGesture (*slope, 0.0f);
    }
}

void writeInGesture (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

void setParameterPlainValue (juce::RangedAudioParameter* parameter, float plainValue)
{
    if (parameter == nullptr || std::isnan (plainValue))
        return;

    // No gesture is opened here; the range does the normalising.
    parameter->setValueNotifyingHost (parameter->getNormalisableRange().convertTo0to1 (plainValue));
}

bool isFirstOrderSlope (juce::AudioProcessorValueTreeState& state, const juce::String& prefix, int band)
{
    if (auto* slope = findParameter<juce::AudioParameterChoice> (state, makeBandParameterId (prefix, band, vorla::ids::bandSlopeOrder)))
        return slope->getIndex() < 1;

    // A missing or non-choice slope parameter counts as first order.
    return true;
}
