#pragma once

#include <JuceHeader.h>

#include "eq/EqBandRoutines.h"

#include <cmath>

// Small value helpers shared by the EQ graph panel and its text fields.
namespace vorla::eqfield
{
inline float plainValueOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

// One user edit: the plain value (limited to the range) inside a change gesture.
inline void writePlainInGesture (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.beginChangeGesture();
    setParameterPlainValue (&parameter, plainValue);
    parameter.endChangeGesture();
}

inline float limitedToRange (const juce::RangedAudioParameter& parameter, float value)
{
    const auto& range = parameter.getNormalisableRange();
    return value < range.start ? range.start : juce::jmin (range.end, value);
}

// Typed text counts as a number only when it holds a digit: an empty field, a
// lone sign, point or unit is not one.
inline bool holdsDigit (const juce::String& text)
{
    return text.containsAnyOf ("0123456789");
}

// The number at the start of a numeric field's text, or the fallback when the
// text holds none or it is not finite.
inline float typedNumberOr (const juce::String& text, float fallback)
{
    if (! holdsDigit (text))
        return fallback;

    const auto typed = (float) text.getDoubleValue();
    return std::isfinite (typed) ? typed : fallback;
}
} // namespace vorla::eqfield
