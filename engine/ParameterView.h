#pragma once

#include <JuceHeader.h>

#include <cmath>

// Read access to one parameter for the audio thread: the plain value straight
// from the concrete JUCE parameter (no normalised round trip, no virtual
// call), always a finite number. A value that is not a number (a host can push
// NaN through the normalised interface) reads as the parameter's default.
class ParameterView
{
public:
    ParameterView() = default;

    explicit ParameterView (juce::RangedAudioParameter* parameter) : generic (parameter)
    {
        if (parameter == nullptr)
            return;

        asFloat = dynamic_cast<juce::AudioParameterFloat*> (parameter);
        asChoice = dynamic_cast<juce::AudioParameterChoice*> (parameter);
        asBool = dynamic_cast<juce::AudioParameterBool*> (parameter);
        lastChoice = asChoice != nullptr ? asChoice->choices.size() - 1 : 0;
        defaultPlain = parameter->convertFrom0to1 (parameter->getDefaultValue());

        if (! std::isfinite (defaultPlain))
            defaultPlain = 0.0f;
    }

    bool exists() const noexcept { return generic != nullptr; }

    // The plain value (a choice parameter's index, a boolean's 0 or 1).
    float plain() const noexcept
    {
        float value;

        if (asFloat != nullptr)
            value = asFloat->get();
        else if (asChoice != nullptr)
            return (float) index();
        else if (asBool != nullptr)
            return asBool->get() ? 1.0f : 0.0f;
        else
            value = generic->convertFrom0to1 (generic->getValue());

        return std::isfinite (value) ? value : defaultPlain;
    }

    bool isOn() const noexcept { return plain() >= 0.5f; }

    // The value rounded to the nearest integer, ties to even.
    int index() const noexcept
    {
        if (asChoice != nullptr)
            return juce::jlimit (0, lastChoice, asChoice->getIndex());

        return juce::roundToInt (plain());
    }

private:
    juce::RangedAudioParameter* generic = nullptr;
    juce::AudioParameterFloat* asFloat = nullptr;
    juce::AudioParameterChoice* asChoice = nullptr;
    juce::AudioParameterBool* asBool = nullptr;
    int lastChoice = 0;
    float defaultPlain = 0.0f;
};
