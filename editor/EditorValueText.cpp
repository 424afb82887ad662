/*
 * Parses and prints gain values against the parameter's normalisable range, so typed text ends up
 * clamped and on the legal grid.
 */
#include "editor/EditorValueText.h"

namespace vorla
{
double gainValueFromText (const juce::AudioParameterFloat& parameter, const juce::String& text)
{
    const auto range = parameter.getNormalisableRange();
    auto value = (float) text.trim().getDoubleValue();

    // A NaN would pass through jlimit unchanged, so it becomes 0 before clamping.
    if (std::isnan (value))
        value = 0.0f;

    value = juce::jlimit (range.start, range.end, value);
    return (double) range.snapToLegalValue (value);
}

juce::String formatOneDecimal (const juce::AudioParameterFloat& parameter, double value)
{
    const auto snapped = parameter.getNormalisableRange().snapToLegalValue ((float) value);
    return juce::String::formatted ("%.1f", (double) snapped);
}
} // namespace vorla
