#pragma once

#include <JuceHeader.h>

namespace vorla
{
// `font` made italic so that it really comes out slanted. On Linux the
// framework asks for a face named "Italic" or "Bold Italic" and, when the
// family has none, draws the upright face; families such as DejaVu Sans name
// their slanted faces "Oblique" and "Bold Oblique", which are taken instead.
// A family with neither keeps the italic style (and draws upright).
juce::Font italicFont (juce::Font font);
} // namespace vorla
