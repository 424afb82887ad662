#pragma once

#include <JuceHeader.h>

#include "eq/EqScopeBackdropState.h"

class VorlaZoralClipperProcessor;
class AnalyzerWorker;

// The tabbed lower part of the editor window: "Input", "Delta" and "Output"
// with the graph of one EQ strip each, and "Saturation" with the saturation
// pad. The selected tab and "eqCurrentTab" follow each other both ways: a
// click on a tab writes the parameter in one change gesture, a host or a
// restored state that changes the parameter selects the tab. A right-click on
// a tab offers "Bypass" and "Reset" for that strip or the pad. Tabs whose
// strip is bypassed (or whose saturation characters are all off) are drawn
// dimmed by the look and feel, through the query the strip hooks into it.
//
// Message thread only, apart from parameterChanged, which may come from any
// thread and only posts work to the message thread.
class VorlaEqTabStrip : public juce::TabbedComponent,
                        public juce::AudioProcessorValueTreeState::Listener
{
public:
    VorlaEqTabStrip (VorlaZoralClipperProcessor&, AnalyzerWorker* analyzer);
    ~VorlaEqTabStrip() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;
    void popupMenuClickOnTab (int tabIndex, const juce::String& tabName) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Lends the window's look and feel the query that dims bypassed tabs.
    void hookEqStripTabLookAndFeel();

    // Tab 0..2: that EQ strip's bypass is on; tab 3 and above: the saturation
    // bypass is on, or every saturation character is switched off.
    bool isTabBypassed (int tabIndex) const;

    // The right-click menu of a tab: "Bypass" (ticked when on) and "Reset".
    juce::PopupMenu tabMenu (int tabIndex) const;

    // Handles a result of the tab menu of this tab (0 when dismissed).
    void resetStripOrPad (int menuResult, int tabIndex);

    // Repaints the tab bar, every tab's content and the strip.
    void repaintTabsAndBar();

    static constexpr int numTabs = 4;
    static constexpr int saturationTab = 3;
    static constexpr int bypassMenuItem = 701;
    static constexpr int resetMenuItem = 702;

private:
    void selectTabFromParameter (int index);
    int tabIndexFromParameter() const;

    VorlaZoralClipperProcessor& processor;
    bool syncingFromParameter = true;
    AnalyzerWorker* analyzer = nullptr;
    EqScopeBackdropState backdrop;

    // Made on the message thread so that listener calls on other threads only
    // copy it when they post their work.
    juce::Component::SafePointer<VorlaEqTabStrip> safeThis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaEqTabStrip)
};
