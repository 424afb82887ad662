#pragma once

#include <JuceHeader.h>

// Text conversions of the gain knobs' value boxes.
namespace vorla
{
// The leading number of the trimmed text (0 when there is none), limited to
// the parameter's range and put on its interval grid.
double gainValueFromText (const juce::AudioParameterFloat& parameter, const juce::String& text);

// The value put on the parameter's grid, printed with one decimal place.
juce::String formatOneDecimal (const juce::AudioParameterFloat& parameter, double value);
} // namespace vorla
