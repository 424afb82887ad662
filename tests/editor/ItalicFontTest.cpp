/*
 * Checks that italicFont turns default, bold and named families into an italic font of the same
 * weight and height, then renders a test string in the original and the italic font and measures
 * each image's slant with textSlant. The italic rendering has to lean clearly further than the
 * upright one, so a face that only sets the italic flag without slanting its glyphs fails.
 */
#include "editor/ItalicFont.h"

#include "tests/support/TextSlant.h"

#include <gtest/gtest.h>

using vorla::test::textSlant;

namespace
{
// Draws white text centred on an opaque black 400 x 80 image, so textSlant sees only the glyphs
// against a uniform background; the final false stops drawText from shortening the string with an
// ellipsis.
juce::Image renderText (const juce::String& text, const juce::Font& font)
{
    juce::Image image (juce::Image::ARGB, 400, 80, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (text, image.getBounds(), juce::Justification::centred, false);
    return image;
}
} // namespace

// Italic text comes out slanted with the installed fonts, in the default
// family and in the families that name their slanted faces "Oblique".
TEST (ItalicFont, DrawsTheSameTextSlanted)
{
    struct Case
    {
        const char* what;
        juce::Font font;
    };

    const Case cases[] = {
        { "default sans-serif", juce::Font (40.0f) },
        { "default sans-serif, bold", juce::Font (40.0f, juce::Font::bold) },
        { "DejaVu Sans", juce::Font ("DejaVu Sans", 40.0f, juce::Font::plain) },
        { "DejaVu Sans, bold", juce::Font ("DejaVu Sans", 40.0f, juce::Font::bold) },
        { "DejaVu Serif (named Italic)", juce::Font ("DejaVu Serif", 40.0f, juce::Font::plain) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto italic = vorla::italicFont (c.font);

        EXPECT_TRUE (italic.isItalic());
        EXPECT_EQ (italic.isBold(), c.font.isBold());
        EXPECT_EQ (italic.getHeight(), c.font.getHeight());

        // The string is made mostly of vertical strokes, so a lean shows up clearly in the
        // measured slant.
        const juce::String text ("Il JFET");
        const auto upright = textSlant (renderText (text, c.font), { 0, 0, 400, 80 });
        const auto slanted = textSlant (renderText (text, italic), { 0, 0, 400, 80 });

        // The test compares the difference rather than the italic slant alone, so a face whose
        // upright glyphs already lean a little must still lean 0.12 further.
        EXPECT_GT (slanted - upright, 0.12) << "the italic text is drawn upright (" << upright << ", " << slanted << ")";
    }
}
