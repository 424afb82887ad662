#pragma once

#include <JuceHeader.h>

// Pure geometry of the editor window: where its four areas and every child go
// for a given window size, flag state and measured text widths. The editor's
// resized() and paint() call these; tests check them without a window.
namespace vorla
{
constexpr int editorWidthWithScopes = 1080;
constexpr int editorWidthWithoutScopes = 544;
constexpr int editorHeightWithTooltipBar = 750;
constexpr int editorHeightWithoutTooltipBar = 720;
constexpr int tooltipBarHeight = 30;

// Height of the threshold knob's value box, which the delta knob sits above.
constexpr int thresholdTextBoxHeight = 15;

enum EditorArea
{
    editorAreaMainControls = 0,
    editorAreaSpectrum = 1,
    editorAreaEqTabs = 2,
    editorAreaScope = 3
};

// Area `index` (0 controls, 1 spectrum, 2 EQ tabs, 3 scope) of a window of
// the given size; the empty rectangle for the scope areas when large scopes
// are off, and for any other index.
juce::Rectangle<int> computeEditorLayoutArea (int width, int height, bool tooltipBarShown, bool largeScopesShown, int index);

// The threshold knob's size K, the side knobs' size S and the knob row's
// height, searched to fit the body of the controls area.
struct KnobRowSizes
{
    int thresholdSize = 0;
    int sideSize = 0;
    int rowHeight = 0;
};

KnobRowSizes searchKnobRowSizes (int availableWidth, int availableHeight);

// Text widths (rounded up to whole pixels) that the layout depends on, as the
// editor measures them in each child's current font.
struct EditorTextWidths
{
    int title = 0;
    int oversamplingLabel = 0;
    int deltaLabel = 0;
    int updatePill = 0; // in the pill's 12 px bold font
};

struct EditorChildBounds
{
    juce::Rectangle<int> titleLabel, bylineLabel, brandChilli;
    juce::Rectangle<int> oversamplingLabel, oversamplingBox, updatePill;
    juce::Rectangle<int> inputKnob, inputLabel, thresholdKnob, thresholdLabel, outputKnob, outputLabel;
    juce::Rectangle<int> deltaKnob, deltaLabel;
    juce::Rectangle<int> foldModeButton, foldModeLabel;
    juce::Rectangle<int> inputMeter, outputMeter;
    juce::Rectangle<int> spectrumPanel, eqTabStrip, scopePanel, scopeModeButton;

    KnobRowSizes knobs;
    juce::Point<float> deltaKnobCentre, deltaLabelCentre;
};

// Every child's bounds for a window of the given size and flags.
EditorChildBounds computeEditorChildBounds (int width, int height, bool tooltipBarShown, bool largeScopesShown,
                                            const EditorTextWidths& textWidths, bool updatePillVisible);

// The tooltip bar at the bottom of a window of this height: its top edge and height.
struct TooltipBarGeometry
{
    juce::Rectangle<int> separator; // empty when the window is too narrow
    juce::Rectangle<int> textBox;
};

TooltipBarGeometry computeTooltipBarGeometry (int width, int height);
} // namespace vorla
