#include "editor/ItalicFont.h"

namespace vorla
{
juce::Font italicFont (juce::Font font)
{
    font.setItalic (true);

    // The family the font resolves to: a placeholder name such as the
    // default sans-serif one stands for a real family of the system.
    const auto typeface = font.getTypefacePtr();

    if (typeface == nullptr)
        return font;

    const auto styles = juce::Font::findAllTypefaceStyles (typeface->getName());

    if (styles.contains (font.getTypefaceStyle()))
        return font;

    const juce::String oblique (font.isBold() ? "Bold Oblique" : "Oblique");

    if (styles.contains (oblique))
        font.setTypefaceStyle (oblique);

    return font;
}
} // namespace vorla
