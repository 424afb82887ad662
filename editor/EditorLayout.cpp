/*
 * Computes the pixel rectangles of the editor's children from the window size alone, with no state
 * between calls. computeEditorLayoutArea splits the window, minus an optional tooltip bar, into a
 * top and a bottom row, each split into two columns when large scopes are shown.
 * computeEditorChildBounds places the header, the knob row and the meters inside the main-controls
 * area, using measured text widths and a knob size from searchKnobRowSizes, then fetches the panel
 * areas. computeTooltipBarGeometry places the bar's separator and text at the bottom of the
 * window.
 */
#include "editor/EditorLayout.h"

#include <cmath>

namespace vorla
{
namespace
{
// Nearest integer, halves to even (the default floating-point rounding mode).
int roundHalfToEven (float value)
{
    // Uses the current rounding mode, so 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (value);
}

// Windows far below the standard sizes would give negative extents.
juce::Rectangle<int> area (int x, int y, int w, int h)
{
    // Only width and height are clamped; positions may still lie outside the window.
    return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
}
} // namespace

juce::Rectangle<int> computeEditorLayoutArea (int width, int height, bool tooltipBarShown, bool largeScopesShown, int index)
{
    // The bar takes at most the whole height.
    const int usableHeight = tooltipBarShown ? height - juce::jmin (tooltipBarHeight, height) : height;
    // 8 px margins on every side.
    const int contentWidth = juce::jmax (0, width - 16);
    const int contentHeight = juce::jmax (0, usableHeight - 16);

    // An 8 px gap between the rows; the top gets 41.5 %: contentHeight 600 gives 246 above and 346
    // below.
    const int topHeight = roundHalfToEven ((float) (contentHeight - 8) * 0.415f);
    const int bottomHeight = (contentHeight - 8) - topHeight;

    if (largeScopesShown)
    {
        // Two columns with an 8 px gap; an odd leftover pixel stays unused. contentWidth 1000
        // gives 496 each, the right column at x 512.
        const int half = (contentWidth - 8) / 2;

        switch (index)
        {
            case editorAreaMainControls: return area (8, 8, half, topHeight);
            case editorAreaSpectrum:     return area (half + 16, 8, half, topHeight);
            case editorAreaEqTabs:       return area (8, topHeight + 16, half, bottomHeight);
            case editorAreaScope:        return area (half + 16, topHeight + 16, half, bottomHeight);
            // Any other index, and in the plain layout the spectrum and scope, yields an empty
            // rectangle.
            default:                     return {};
        }
    }

    switch (index)
    {
        case editorAreaMainControls: return area (8, 8, contentWidth, topHeight);
        case editorAreaEqTabs:       return area (8, topHeight + 16, contentWidth, bottomHeight);
        default:                     return {};
    }
}

KnobRowSizes searchKnobRowSizes (int availableWidth, int availableHeight)
{
    // Starts at 198 px, or a third of a narrow width, leaving 44 px of height for the knob's text.
    int k = juce::jmin (availableHeight - 44, availableWidth > 240 ? 198 : availableWidth / 3);
    int s = 0;
    int rowHeight = 0;

    const auto sizesFor = [&] (int candidate)
    {
        // Side knobs are 62 % of the threshold knob, at least 26 px and at most 8 px smaller
        // unless that is under 26: 198 gives 122 and a row height of 242.
        s = juce::jmin (juce::jmax (26, candidate * 62 / 100), juce::jmax (26, candidate - 8));
        rowHeight = juce::jmax (s + 38, candidate + 44);
    };

    for (int attempt = 0; attempt < 120; ++attempt)
    {
        sizesFor (k);

        // The row spans the threshold knob, two side knobs and 96 px of gaps and text margins (s +
        // 24, k + 56, s + 16), so 198 needs 538 px.
        if (k + 2 * s + 96 <= availableWidth && rowHeight <= availableHeight)
            return { k, s, rowHeight };

        // Steps of 2 px down to 32; from 198 that takes 83 steps, well within the 120 attempts.
        k = juce::jmax (32, k - 2);
    }

    // No size fitted: take the one reached after the last decrease as it is.
    sizesFor (k);
    return { k, s, rowHeight };
}

EditorChildBounds computeEditorChildBounds (int width, int height, bool tooltipBarShown, bool largeScopesShown,
                                            const EditorTextWidths& text, bool updatePillVisible)
{
    EditorChildBounds b;

    const auto area0 = computeEditorLayoutArea (width, height, tooltipBarShown, largeScopesShown, editorAreaMainControls);
    const int x0 = area0.getX(), y0 = area0.getY(), w0 = area0.getWidth(), h0 = area0.getHeight();

    // Header: title, chilli, update pill, oversampling choice, byline.
    const int ix = x0 + 13, iy = y0 + 13;
    const int iw = juce::jmax (0, w0 - 26), ih = juce::jmax (0, h0 - 26);

    // A 54 px header, 14 of it for the byline, both shrinking with a small area.
    const int headerH = juce::jmin (54, ih);
    const int bodyTop = iy + headerH;
    const int bylineH = juce::jmin (14, ih);
    const int titleH = headerH - bylineH;

    const int rowX = x0 + 19;
    const int rowW = juce::jmax (0, iw - 12);
    const int rowEnd = rowX + rowW;

    const int titleW = juce::jmin (text.title + 4, rowW);
    b.titleLabel = { rowX, y0 + 11, titleW, titleH };

    const int chilliSide = juce::jmax (headerH - 10, 32);
    const int chilliGap = juce::jmin (6, rowW - titleW);
    const int chilliX = rowX + titleW + chilliGap;
    b.brandChilli = { chilliX, iy + titleH / 2 - chilliSide / 2 + 1, chilliSide, chilliSide };
    // The chilli reserves at least 40 px, or its side plus 4, but never beyond the row's end.
    const int chilliEnd = chilliX + juce::jmin (juce::jmax (chilliSide + 4, 40), rowW - titleW - chilliGap);

    const int rowY = iy + titleH / 2 - 13;
    const int oversamplingW = text.oversamplingLabel;
    // The choice box takes the last 58 px; its label ends 6 px before it.
    b.oversamplingLabel = { rowEnd - oversamplingW - 66, rowY, oversamplingW + 2, 22 };
    b.oversamplingBox = { rowEnd - 58, rowY, 58, 22 };

    // The pill is centred in the gap between chilli and oversampling label, clipped to it, and
    // placed only when that gap exceeds 2 px.
    const int freeSpan = (rowEnd - oversamplingW - 66) - chilliEnd;

    if (freeSpan > 2 && updatePillVisible)
    {
        const int pillW = juce::jmin (text.updatePill + 20, freeSpan);
        b.updatePill = { chilliEnd + juce::jmax (0, (freeSpan - pillW) / 2), rowY, pillW, 22 };
    }

    b.bylineLabel = { rowX, bodyTop - bylineH - 2, rowW, bylineH };

    // Body: meter columns at both sides, the knob row between them.
    const int m1 = juce::jmin (22, iw);
    // Each meter and gap is clipped to what remains, so availW never goes below zero.
    const int g1 = juce::jmin (5, iw - m1);
    const int m2 = juce::jmin (22, iw - m1 - g1);
    const int g2 = juce::jmin (5, iw - m1 - g1 - m2);
    const int availW = iw - m1 - g1 - m2 - g2;
    // 24 px below the header hold the knob labels, which are 18 px high.
    const int availH = ih - headerH - 24;

    b.knobs = searchKnobRowSizes (availW, availH);
    const int k = b.knobs.thresholdSize, s = b.knobs.sideSize, rowH = b.knobs.rowHeight;

    const int spare = availW - (k + 2 * s + 96);
    // A negative spare, from the fallback size, starts the row at the left meter instead of
    // centring it.
    const int startX = ix + m1 + g1 + juce::jmax (0, spare / 2);
    const int knobsY = bodyTop + 24 + (availH - rowH) / 2;

    b.inputKnob = { startX, knobsY, s + 16, s + 38 };
    b.inputLabel = { startX, bodyTop, s + 16, 18 };

    // Side knobs up to 57 px get a 16 px button; larger ones a third of their height, at most 22
    // px, at the row's bottom.
    const int foldH = s + 38 <= 95 ? 16 : juce::jmin (22, (s + 38) / 3);
    const int foldW = juce::jmin (78, s + 12);
    const int foldX = startX + (s + 16 - foldW) / 2;
    const int foldY = knobsY + rowH - foldH;
    b.foldModeButton = { foldX, foldY, foldW, foldH };
    b.foldModeLabel = { foldX, foldY - 22, foldW, 18 };

    const int thresholdX = startX + s + 24;
    b.thresholdKnob = { thresholdX, knobsY, k + 16, k + 44 };
    b.thresholdLabel = { thresholdX, bodyTop, k + 16, 18 };

    const int outputX = thresholdX + k + 56;
    b.outputKnob = { outputX, knobsY, s + 16, s + 38 };
    b.outputLabel = { outputX, bodyTop, s + 16, 18 };

    // The delta knob sits between the threshold and output knobs, level with
    // the bottom of the threshold knob's body.
    const int d = juce::jmax (24, s / 2);
    const float deltaW = (float) (d + 16);
    const float deltaH = (float) (d + 34);
    const float thresholdCentreX = (float) (thresholdX + (k + 16) / 2);
    const float outputCentreX = (float) (outputX + (s + 16) / 2);
    const float nearThreshold = thresholdCentreX + 30.0f;
    const float betweenKnobs = (thresholdCentreX + outputCentreX) * 0.5f + 20.0f;
    // 30 px right of the threshold centre, or the midpoint plus 20 when that lies further right,
    // but no closer than 22 px to the output centre: centres 300 and 480 give 410.
    const float deltaCx = nearThreshold > betweenKnobs ? nearThreshold : juce::jmin (outputCentreX - 22.0f, betweenKnobs);
    const float thresholdBodyBottom = (float) (b.thresholdKnob.getBottom() - thresholdTextBoxHeight);
    const float deltaCy = thresholdBodyBottom - 26.0f;

    b.deltaKnobCentre = { deltaCx, deltaCy };
    b.deltaKnob = { roundHalfToEven (deltaCx - deltaW * 0.5f), roundHalfToEven (deltaCy - deltaH * 0.5f), (int) deltaW, (int) deltaH };

    // Its label 30 degrees below the horizontal, a little further right.
    const float labelRadius = deltaW * 0.5f + 10.0f;
    // The cosine and sine of 30 degrees place the label centre on that angle.
    const float labelCx = deltaCx + 0.8660254f * labelRadius + 18.0f;
    const float labelCy = deltaCy + 0.5f * labelRadius;
    const float labelW = (float) (text.deltaLabel + 12);
    b.deltaLabelCentre = { labelCx, labelCy };
    b.deltaLabel = { roundHalfToEven (labelCx - labelW * 0.5f), roundHalfToEven (labelCy - 9.0f), (int) labelW, 18 };

    b.inputMeter = { ix, knobsY, m1, rowH };
    b.outputMeter = { ix + iw - m2, knobsY, m2, rowH };

    // Panels.
    b.spectrumPanel = computeEditorLayoutArea (width, height, tooltipBarShown, largeScopesShown, editorAreaSpectrum);
    b.eqTabStrip = computeEditorLayoutArea (width, height, tooltipBarShown, largeScopesShown, editorAreaEqTabs);
    b.scopePanel = computeEditorLayoutArea (width, height, tooltipBarShown, largeScopesShown, editorAreaScope);
    // In the top right corner of the EQ tab strip, 6 px in from its right edge.
    b.scopeModeButton = { b.eqTabStrip.getRight() - 82, b.eqTabStrip.getY() + 4, 76, 24 };

    return b;
}

TooltipBarGeometry computeTooltipBarGeometry (int width, int height)
{
    const int barH = juce::jmin (tooltipBarHeight, height);
    const int barTop = height - barH;

    TooltipBarGeometry g;

    // A separator is drawn only in windows wider than 16 px.
    if (width - 8 > 8)
        g.separator = { 8, barTop, width - 16, 1 };

    g.textBox = { 10, barTop + 2, juce::jmax (0, width - 20), juce::jmax (0, barH - 4) };
    return g;
}
} // namespace vorla
