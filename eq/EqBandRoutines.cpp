#include "eq/EqBandRoutines.h"

#include <array>
#include <cmath>

namespace
{
constexpr std::array<float, vorla::numBandsPerStrip> defaultBandQs {
    vorla::defaultBandQ, vorla::defaultBandQ, vorla::defaultBandQ, vorla::defaultBandQ,
    vorla::defaultBandQ, vorla::defaultBandQ, vorla::defaultBandQ, vorla::defaultBandQ
};

constexpr int numTypeChoices = 7;
constexpr int numSlopeChoices = 8;

template <typename ParameterType>
ParameterType* findParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    return dynamic_cast<ParameterType*> (state.getParameter (id));
}

void writeChoiceIndex (juce::AudioProcessorValueTreeState& state, const juce::String& id, int index, int numChoices)
{
    if (auto* choice = findParameter<juce::AudioParameterChoice> (state, id))
    {
        const auto limited = juce::jlimit (0, numChoices - 1, index);
        writeInGesture (*choice, choice->getNormalisableRange().convertTo0to1 ((float) limited));
    }
}

void writeFloatLimited (juce::AudioProcessorValueTreeState& state, const juce::String& id, float plainValue)
{
    if (std::isnan (plainValue))
        return;

    if (auto* floatParameter = findParameter<juce::AudioParameterFloat> (state, id))
    {
        const auto& range = floatParameter->getNormalisableRange();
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
    return defaultBandQs[(size_t) juce::jlimit (0, vorla::numBandsPerStrip - 1, band)];
}

juce::String makeBandParameterId (const juce::String& prefix, int band, const juce::String& suffix)
{
    return prefix + juce::String (band) + suffix;
}

void writeBandParameters (juce::AudioProcessorValueTreeState& state, const juce::String& prefix, int band,
                          const EqBandSettings& settings)
{
    const auto base = prefix + juce::String (band);

    writeChoiceIndex (state, base + "Type", settings.type, numTypeChoices);
    writeFloatLimited (state, base + "FreqHz", settings.freqHz);
    writeFloatLimited (state, base + "GainDb", settings.gainDb);
    writeFloatLimited (state, base + "Q", settings.q);
    writeChoiceIndex (state, base + "SlopeOrder", settings.slopeIndex, numSlopeChoices);
    writeBool (state, base + "Bypass", settings.bypass);
    writeBool (state, base + "InUse", settings.inUse);
}

void resetBandShape (juce::AudioProcessorValueTreeState& state, const juce::String& prefix, int band)
{
    const auto base = prefix + juce::String (band);

    if (auto* gain = findParameter<juce::AudioParameterFloat> (state, base + "GainDb"))
        writeInGesture (*gain, gain->getNormalisableRange().convertTo0to1 (0.0f));

    if (auto* q = findParameter<juce::AudioParameterFloat> (state, base + "Q"))
        writeInGesture (*q, q->getNormalisableRange().convertTo0to1 (defaultBandQFor (band)));

    if (auto* type = findParameter<juce::AudioParameterChoice> (state, base + "Type"))
    {
        const auto typeIndex = type->getIndex();

        if (typeIndex == vorla::bandTypeLowPass || typeIndex == vorla::bandTypeHighPass)
            if (auto* slope = findParameter<juce::AudioParameterChoice> (state, base + "SlopeOrder"))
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

    parameter->setValueNotifyingHost (parameter->getNormalisableRange().convertTo0to1 (plainValue));
}

bool isFirstOrderSlope (juce::AudioProcessorValueTreeState& state, const juce::String& prefix, int band)
{
    if (auto* slope = findParameter<juce::AudioParameterChoice> (state, makeBandParameterId (prefix, band, "SlopeOrder")))
        return slope->getIndex() < 1;

    return true;
}
