#pragma once

#include <JuceHeader.h>

#include <functional>

// The one look and feel of the editor window: LookAndFeel_V4's dark scheme
// with the effect's colours, rounded fields and labels, the main knobs with
// the threshold knob's level-change overlay, the update pill and the EQ tabs
// (dimmed for a bypassed strip).
class VorlaLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VorlaLookAndFeel();
    ~VorlaLookAndFeel() override = default;

    // Answers whether the tab with this index shows a bypassed strip; while
    // empty, every tab is drawn in the normal style.
    std::function<bool (int tabIndex)> tabBypassQuery;

    // The only slider that draws the level-change overlay (not owned).
    juce::Slider* thresholdKnob = nullptr;

    // Copy of the processor's level-change values, dB, written by the editor's timer.
    float overlayBoostDb = 0.0f;
    float overlayCutDb = 0.0f;
    float overlayChangeDb = 0.0f;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    int getTabButtonOverlap (int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void fillTabButtonShape (juce::TabBarButton&, juce::Graphics&, const juce::Path&, bool isMouseOver, bool isMouseDown) override;

    // Whether the query marks the tab of this button as bypassed.
    bool isTabShownBypassed (juce::TabBarButton&) const;

    static constexpr const char* updatePillComponentId = "vorla_update_pill";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaLookAndFeel)
};
