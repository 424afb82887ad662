#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

// The editor's popup menu colours as they show on the screen, for the tests
// that look at menus drawn by the editor or by a hosted plug-in.
namespace vorla::test::menus
{
inline const juce::Colour background { 0xff323234 };

// The highlighted item's fill (the accent at alpha 0.32) over the background.
inline const juce::Colour highlightedRow = background.overlaidWith (juce::Colour (0xff9b6ec6).withAlpha (0.32f));

// Equal within two steps per channel (alpha left out).
inline bool looksLike (juce::Colour seen, juce::Colour expected)
{
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 2; };
    return near (seen.getRed(), expected.getRed()) && near (seen.getGreen(), expected.getGreen())
        && near (seen.getBlue(), expected.getBlue());
}

inline juce::String hex (juce::Colour c)
{
    return "#" + c.toDisplayString (false);
}
} // namespace vorla::test::menus
