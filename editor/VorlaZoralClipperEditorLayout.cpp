/*
 * Places the window's children and paints its own backdrop. Both resized and editorLayoutArea take
 * their geometry from the vorla layout functions, passing the window size and the tooltipBarShown
 * and largeScopesShown flags. Those flags must therefore be current before a layout or repaint, or
 * the result will not match. resized measures the label and pill texts first, so the layout can
 * size their boxes to fit.
 */
#include "editor/VorlaZoralClipperEditor.h"

#include "editor/EditorLayout.h"
#include "editor/VorlaColours.h"

#include <cmath>

// Where the window's children go, and what the window paints itself: the
// background, the main panel and the tooltip bar.

namespace
{
// Rounds up, so a width of 57.2 becomes 58 and the last glyph is not cut off by a fraction of a
// pixel.
int measuredWidth (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}
} // namespace

juce::Rectangle<int> VorlaZoralClipperEditor::editorLayoutArea (int index) const
{
    return vorla::computeEditorLayoutArea (getWidth(), getHeight(), tooltipBarShown, largeScopesShown, index);
}

void VorlaZoralClipperEditor::resized()
{
    vorla::EditorTextWidths widths;
    widths.title = measuredWidth (titleLabel.getFont(), titleLabel.getText());
    widths.oversamplingLabel = measuredWidth (oversamplingLabel.getFont(), oversamplingLabel.getText());
    widths.deltaLabel = measuredWidth (deltaLabel.getFont(), deltaLabel.getText());
    // The pill's width is measured with a fixed 12-point bold font; getStringWidth already returns
    // an int.
    widths.updatePill = juce::Font (12.0f, juce::Font::bold).getStringWidth (updatePill.getButtonText());

    // The pill's visibility is passed in, so the header leaves room for the pill only while it is
    // shown.
    const auto b = vorla::computeEditorChildBounds (getWidth(), getHeight(), tooltipBarShown, largeScopesShown,
                                                    widths, updatePill.isVisible());

    titleLabel.setBounds (b.titleLabel);

    if (brandChilli != nullptr)
        brandChilli->setBounds (b.brandChilli);

    oversamplingLabel.setBounds (b.oversamplingLabel);
    oversamplingBox.setBounds (b.oversamplingBox);
    updatePill.setBounds (b.updatePill);
    bylineLabel.setBounds (b.bylineLabel);

    // The knobs are used without null checks, so they must exist before the first layout.
    inputKnob->setBounds (b.inputKnob);
    inputLabel.setBounds (b.inputLabel);
    foldModeButton.setBounds (b.foldModeButton);
    foldModeLabel.setBounds (b.foldModeLabel);
    thresholdKnob->setBounds (b.thresholdKnob);
    thresholdLabel.setBounds (b.thresholdLabel);
    outputKnob->setBounds (b.outputKnob);
    outputLabel.setBounds (b.outputLabel);
    deltaKnob->setBounds (b.deltaKnob);

    deltaLabel.setJustificationType (juce::Justification::centred);
    deltaLabel.setBounds (b.deltaLabel);

    // The meters and panels are optional and keep their old state when absent.
    if (inputMeter != nullptr)
        inputMeter->setBounds (b.inputMeter);

    if (outputMeter != nullptr)
        outputMeter->setBounds (b.outputMeter);

    if (spectrumPanel != nullptr)
        spectrumPanel->setBounds (b.spectrumPanel);

    if (eqTabStrip != nullptr)
        eqTabStrip->setBounds (b.eqTabStrip);

    if (scopePanel != nullptr)
        scopePanel->setBounds (b.scopePanel);

    scopeModeButton.setBounds (b.scopeModeButton);
    // Keeps the mode button drawn above any sibling that covers it; false means it does not take
    // keyboard focus.
    scopeModeButton.toFront (false);
}

void VorlaZoralClipperEditor::paint (juce::Graphics& g)
{
    g.fillAll (vorla::colours::window);

    const auto area = editorLayoutArea (vorla::editorAreaMainControls).toFloat();
    g.setColour (vorla::colours::panel);
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (vorla::colours::outline);
    // A half-pixel inset puts the 1-pixel outline on whole pixels inside the panel; for example, a
    // 500-wide area gets a 499-wide outline starting at x + 0.5. The clamp keeps the size from
    // going negative in a tiny window.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                            juce::jmax (0.0f, area.getHeight() - 1.0f), 10.0f, 1.0f);

    if (! tooltipBarShown)
        return;

    const auto bar = vorla::computeTooltipBarGeometry (getWidth(), getHeight());

    // The separator may be empty, so it is drawn only when it has area.
    if (! bar.separator.isEmpty())
    {
        g.setColour (vorla::colours::outline.withAlpha (0.4f));
        g.fillRect (bar.separator);
    }

    if (tooltipBarText.isNotEmpty())
    {
        g.setColour (vorla::colours::secondaryText);
        g.setFont (juce::Font (11.0f));
        // Allows at most two lines, and a minimum scale of 1.0 means the text is never squeezed;
        // text that does not fit is cut short instead.
        g.drawFittedText (tooltipBarText, bar.textBox, juce::Justification::centredLeft, 2, 1.0f);
    }
}
