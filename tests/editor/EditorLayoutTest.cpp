/*
 * Tests the pure layout functions behind the editor, using fixed window sizes and text widths.
 * computeEditorLayoutArea splits the window into four panel areas; the right-hand two are empty
 * without scopes. computeEditorChildBounds places every control inside them, using the knob sizes
 * from searchKnobRowSizes. That search shrinks the knob row until it fits and stops at a floor.
 * computeTooltipBarGeometry places the bar at the window's bottom. The same control positions are
 * expected at all four standard sizes, and tiny windows must never give negative sizes.
 */
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

using juce::Rectangle;

namespace
{
struct WindowSize
{
    int width, height;
    bool tooltips, scopes;
};

// The four sizes the editor gives itself.
const WindowSize standardSizes[] = {
    { 1080, 750, true, true },
    { 1080, 720, false, true },
    { 544, 750, true, false },
    { 544, 720, false, false },
};

// Typical measured widths; the checked bounds below do not depend on them.
const vorla::EditorTextWidths sampleWidths { 130, 80, 42, 100 };

std::string describe (const WindowSize& s)
{
    return std::to_string (s.width) + "x" + std::to_string (s.height);
}
} // namespace

TEST (EditorLayoutTest, AreasAtTheFourWindowSizes)
{
    for (const auto& s : standardSizes)
    {
        SCOPED_TRACE (describe (s));
        const auto area = [&] (int i) { return vorla::computeEditorLayoutArea (s.width, s.height, s.tooltips, s.scopes, i); };

        // The areas are 528 × 289 with 8 px margins and gaps. Area 2 starts at 8 + 289 + 8 = 305
        // and ends at 712 whether or not the tooltip bar is shown.
        EXPECT_EQ (area (0), Rectangle<int> (8, 8, 528, 289));
        EXPECT_EQ (area (2), Rectangle<int> (8, 305, 528, 407));

        if (s.scopes)
        {
            // The right column starts at 8 + 528 + 8 = 544.
            EXPECT_EQ (area (1), Rectangle<int> (544, 8, 528, 289));
            EXPECT_EQ (area (3), Rectangle<int> (544, 305, 528, 407));
        }
        else
        {
            EXPECT_EQ (area (1), Rectangle<int>());
            EXPECT_EQ (area (3), Rectangle<int>());
        }

        // Indices outside 0 to 3 give an empty rectangle.
        EXPECT_EQ (area (4), Rectangle<int>());
        EXPECT_EQ (area (-1), Rectangle<int>());
    }
}

TEST (EditorLayoutTest, ControlsSitAtTheSamePlaceInEverySize)
{
    for (const auto& s : standardSizes)
    {
        SCOPED_TRACE (describe (s));
        // The last argument controls the update pill; with false, the pill gets no room.
        const auto b = vorla::computeEditorChildBounds (s.width, s.height, s.tooltips, s.scopes, sampleWidths, false);

        EXPECT_EQ (b.knobs.thresholdSize, 141);
        EXPECT_EQ (b.knobs.sideSize, 87);
        EXPECT_EQ (b.knobs.rowHeight, 185);

        EXPECT_EQ (b.oversamplingBox, Rectangle<int> (459, 28, 58, 22));
        EXPECT_EQ (b.bylineLabel, Rectangle<int> (27, 59, 490, 14));
        EXPECT_EQ (b.titleLabel, Rectangle<int> (27, 19, 134, 40));
        EXPECT_EQ (b.brandChilli.getY(), 20);
        EXPECT_EQ (b.brandChilli.getWidth(), 44);
        // The title label is 134 wide, 4 more than the measured 130, and the chilli follows it
        // after a 6 px gap, at x = 167.
        EXPECT_EQ (b.brandChilli.getX(), 27 + 134 + 6);

        EXPECT_EQ (b.inputKnob, Rectangle<int> (66, 99, 103, 125));
        EXPECT_EQ (b.inputLabel, Rectangle<int> (66, 75, 103, 18));
        EXPECT_EQ (b.foldModeButton, Rectangle<int> (78, 262, 78, 22));
        EXPECT_EQ (b.foldModeLabel, Rectangle<int> (78, 240, 78, 18));
        EXPECT_EQ (b.thresholdKnob, Rectangle<int> (177, 99, 157, 185));
        EXPECT_EQ (b.thresholdLabel, Rectangle<int> (177, 75, 157, 18));
        EXPECT_EQ (b.outputKnob, Rectangle<int> (374, 99, 103, 125));
        EXPECT_EQ (b.outputLabel, Rectangle<int> (374, 75, 103, 18));

        EXPECT_EQ (b.deltaKnobCentre, juce::Point<float> (360.0f, 243.0f));
        EXPECT_EQ (b.deltaKnob, Rectangle<int> (330, 204, 59, 77));
        EXPECT_NEAR (b.deltaLabelCentre.x, 412.2f, 0.05f);
        EXPECT_FLOAT_EQ (b.deltaLabelCentre.y, 262.75f);
        EXPECT_EQ (b.deltaLabel.getY(), 254);
        // The delta label is the measured 42 plus 12 px.
        EXPECT_EQ (b.deltaLabel.getWidth(), 42 + 12);

        EXPECT_EQ (b.inputMeter, Rectangle<int> (21, 99, 22, 185));
        EXPECT_EQ (b.outputMeter, Rectangle<int> (501, 99, 22, 185));
        EXPECT_EQ (b.scopeModeButton, Rectangle<int> (454, 309, 76, 24));

        EXPECT_EQ (b.eqTabStrip, Rectangle<int> (8, 305, 528, 407));
        // The right-hand panels take areas 1 and 3 only when scopes are on.
        EXPECT_EQ (b.spectrumPanel, s.scopes ? Rectangle<int> (544, 8, 528, 289) : Rectangle<int>());
        EXPECT_EQ (b.scopePanel, s.scopes ? Rectangle<int> (544, 305, 528, 407) : Rectangle<int>());
    }
}

TEST (EditorLayoutTest, OversamplingLabelAndPillFollowTheMeasuredWidths)
{
    const auto b = vorla::computeEditorChildBounds (544, 720, false, false, sampleWidths, true);

    // The label ends 66 px before the row end (517), the box sits in the last 58.
    EXPECT_EQ (b.oversamplingLabel, Rectangle<int> (517 - 80 - 66, 28, 82, 22));

    // The pill is centred between the chilli's reserved span and the label.
    const int chilliEnd = 27 + 134 + 6 + 48;
    // chilliEnd is 27 + 134 + 6 + 48 = 215, so the free span is 371 - 215 = 156. The pill gets
    // min(120, 156) = 120 and sits at 215 + 18 = 233.
    const int freeSpan = (517 - 80 - 66) - chilliEnd;
    const int pillWidth = juce::jmin (100 + 20, freeSpan);
    EXPECT_EQ (b.updatePill, Rectangle<int> (chilliEnd + (freeSpan - pillWidth) / 2, 28, pillWidth, 22));
}

TEST (EditorLayoutTest, PillGetsNoRoomWhenHiddenOrCrowdedOut)
{
    EXPECT_TRUE (vorla::computeEditorChildBounds (544, 720, false, false, sampleWidths, false).updatePill.isEmpty());

    // A long title pushes the chilli's span right up against the oversampling label.
    auto crowded = sampleWidths;
    // A title of 290 puts chilliEnd at 27 + 294 + 6 + 48 = 375, past the label at 371. The span is
    // negative, so the pill gets an empty rectangle.
    crowded.title = 290;
    const auto b = vorla::computeEditorChildBounds (544, 720, false, false, crowded, true);
    EXPECT_EQ (b.updatePill, Rectangle<int>());

    // With a free span of exactly 3 px the pill squeezes into it.
    auto tight = sampleWidths;
    // This title is 283, which puts chilliEnd at 368 and leaves 371 - 368 = 3 px.
    tight.title = 517 - 80 - 66 - 3 - 27 - 6 - 48 - 4;
    const auto t = vorla::computeEditorChildBounds (544, 720, false, false, tight, true);
    EXPECT_EQ (t.updatePill.getWidth(), 3);
}

TEST (EditorLayoutTest, TooltipBarGeometry)
{
    const auto bar = vorla::computeTooltipBarGeometry (1080, 750);
    // The separator is the full width less 8 px on each side, at y 720 in a 750-high window. The
    // text box is inset a further 2 px.
    EXPECT_EQ (bar.separator, Rectangle<int> (8, 720, 1064, 1));
    EXPECT_EQ (bar.textBox, Rectangle<int> (10, 722, 1060, 26));

    const auto tiny = vorla::computeTooltipBarGeometry (16, 20);
    EXPECT_TRUE (tiny.separator.isEmpty());
    // In a 16 × 20 window, the text box's width is clamped to 0 instead of going negative.
    EXPECT_EQ (tiny.textBox, Rectangle<int> (10, 2, 0, 16));

    // Without the bar, area 2 still ends at y 712 in a 720-high window.
    EXPECT_EQ (vorla::computeEditorLayoutArea (544, 720, false, false, 2).getBottom(), 712);
}

TEST (EditorLayoutTest, KnobSearchShrinksToFitAndStopsAtItsFloor)
{
    // Room for the standard row: accepted at once.
    const auto standard = vorla::searchKnobRowSizes (448, 185);
    EXPECT_EQ (standard.thresholdSize, 141);

    // Narrow body: K shrinks in steps of 2 until the row fits.
    const auto narrow = vorla::searchKnobRowSizes (300, 185);
    // The fitting rule is that the threshold knob, two side knobs and 96 px of gaps must fit the
    // width.
    EXPECT_LE (narrow.thresholdSize + 2 * narrow.sideSize + 96, 300);
    EXPECT_LE (narrow.rowHeight, 185);
    // The next size up, K + 2 with its side size S = min(max(26, K * 62 / 100), max(26, K - 6)),
    // must not fit. This proves the search stops at the first size that fits. For K = 141 the
    // formula gives S = min(87, 135) = 87, the standard side size.
    EXPECT_GT (narrow.thresholdSize + 2 + 2 * juce::jmin (juce::jmax (26, (narrow.thresholdSize + 2) * 62 / 100),
                                                             juce::jmax (26, narrow.thresholdSize - 6))
                   + 96,
               300);

    // Nothing fits: the floor K = 32, S = 26 is taken after the 120 tries.
    const auto floor = vorla::searchKnobRowSizes (10, 10);
    EXPECT_EQ (floor.thresholdSize, 32);
    EXPECT_EQ (floor.sideSize, 26);
    // At the floor of K = 32, the formula gives S = min(max(26, 19), max(26, 26)) = 26.
    EXPECT_EQ (floor.rowHeight, 76);
}

TEST (EditorLayoutTest, TinyWindowsGiveNoNegativeSizes)
{
    const int sizes[][2] = { { 0, 0 }, { 10, 10 }, { 60, 40 }, { 200, 120 }, { 544, 100 } };

    for (const auto& size : sizes)
    {
        for (const bool tooltips : { false, true })
        {
            for (const bool scopes : { false, true })
            {
                SCOPED_TRACE (std::to_string (size[0]) + "x" + std::to_string (size[1]));
                // Every combination of flags is tried with the pill shown, at sizes down to zero.
                const auto b = vorla::computeEditorChildBounds (size[0], size[1], tooltips, scopes, sampleWidths, true);

                for (const auto& r : { b.titleLabel, b.bylineLabel, b.brandChilli, b.oversamplingLabel, b.oversamplingBox,
                                       b.updatePill, b.inputKnob, b.thresholdKnob, b.outputKnob, b.deltaKnob, b.foldModeButton,
                                       b.inputMeter, b.outputMeter, b.eqTabStrip, b.spectrumPanel, b.scopePanel })
                {
                    EXPECT_GE (r.getWidth(), 0);
                    EXPECT_GE (r.getHeight(), 0);
                }

                // Even the smallest window keeps the knob search's floor.
                EXPECT_GE (b.knobs.thresholdSize, 32);
                EXPECT_GE (b.knobs.sideSize, 26);
            }
        }
    }
}
