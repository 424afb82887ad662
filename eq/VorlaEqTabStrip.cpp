/*
 * Builds a tabbed component whose three EQ pages are EqGraphPanel objects sharing one backdrop
 * state and the analyzer, and whose last page is a SaturationPadPanel. A tab click writes
 * eqCurrentTab through currentTabChanged. A parameter change, which may arrive on any thread, is
 * posted through safeThis and selects the tab with syncingFromParameter set, so nothing is written
 * back. Bypass and character parameters only trigger repaints; the look and feel reads
 * isTabBypassed to dim tabs. The right-click menu toggles a tab's bypass or resets its bands or
 * the pad.
 */
#include "eq/VorlaEqTabStrip.h"

#include "editor/EditorPopupMenu.h"
#include "editor/VorlaColours.h"
#include "editor/VorlaLookAndFeel.h"
#include "engine/ParameterLayout.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/EqBandRoutines.h"
#include "eq/EqGraphPanel.h"
#include "eq/SaturationPadPanel.h"

namespace
{
struct TabSpec
{
    const char* name;
    const char* bandPrefix; // nullptr for the saturation tab
    const char* bypassId;
    const char* tooltip;
};

// Rows are in tab order: a row's index is its tab's index. The saturation row must stay at
// saturationTab (3), because isTabBypassed treats every lower index as an EQ strip.
constexpr TabSpec tabSpecs[VorlaEqTabStrip::numTabs] = {
    { "Input", vorla::ids::preBand, vorla::ids::preBypass, "EQ before the clipper. Right-click the tab to bypass or reset." },
    { "Delta", vorla::ids::clipBand, vorla::ids::clipBypass,
      "EQ on the delta - the folded overshoot - before it's mixed back in. Right-click the tab to bypass or reset." },
    { "Output", vorla::ids::outBand, vorla::ids::outBypass, "EQ after the clipper. Right-click the tab to bypass or reset." },
    { "Saturation", nullptr, vorla::ids::saturationBypass,
      "Saturation pad - blend four analog flavours. Right-click the tab to bypass or reset." },
};

// Parameters whose change can change how a tab is drawn.
constexpr const char* repaintIds[] = { vorla::ids::preBypass,        vorla::ids::clipBypass, vorla::ids::outBypass,
                                       vorla::ids::saturationBypass, vorla::ids::linearMute, vorla::ids::jfetMute,
                                       vorla::ids::xfmrMute,         vorla::ids::opampMode,  vorla::ids::opampBypass };

// Every id the strip listens to, in the order it registers them.
constexpr const char* listenedIds[] = { vorla::ids::preBypass,    vorla::ids::clipBypass,       vorla::ids::outBypass,
                                        vorla::ids::eqCurrentTab, vorla::ids::saturationBypass, vorla::ids::linearMute,
                                        vorla::ids::jfetMute,     vorla::ids::xfmrMute,         vorla::ids::opampMode,
                                        vorla::ids::opampBypass };

// Out-of-range indices clamp to the nearest row, so -1 reads Input and 7 reads Saturation.
const TabSpec& specFor (int tabIndex)
{
    return tabSpecs[juce::jlimit (0, VorlaEqTabStrip::numTabs - 1, tabIndex)];
}

bool isOn (const juce::RangedAudioParameter* p)
{
    // Compares the plain value with 0.5, so a boolean that is true, or a choice index of 1 or
    // more, counts as on; a null parameter counts as off.
    return p != nullptr && p->convertFrom0to1 (p->getValue()) >= 0.5f;
}

// Brackets the write in begin and end gesture calls so a host sees one change; a null parameter is
// skipped.
void writePlainInGesture (juce::RangedAudioParameter* p, float plainValue)
{
    if (p == nullptr)
        return;

    p->beginChangeGesture();
    setParameterPlainValue (p, plainValue);
    p->endChangeGesture();
}

} // namespace

VorlaEqTabStrip::VorlaEqTabStrip (VorlaZoralClipperProcessor& p, AnalyzerWorker* analyzerToUse)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      processor (p),
      analyzer (analyzerToUse)
{
    safeThis = this;

    auto& tree = processor.parameterState;
    const auto tabColour = vorla::colours::panel.withAlpha (0.4f);

    for (const auto& spec : tabSpecs)
    {
        // Tabs with a band prefix get a graph sharing the backdrop member and the analyzer; the
        // tab without one gets the pad. The true passed to addTab hands the page to the
        // TabbedComponent to delete.
        auto* content = spec.bandPrefix != nullptr
                            ? static_cast<juce::Component*> (new EqGraphPanel (tree, processor, spec.bandPrefix, &backdrop, analyzer))
                            : static_cast<juce::Component*> (new SaturationPadPanel (tree));
        addTab (spec.name, tabColour, content, true);
    }

    // syncingFromParameter starts true, so any currentTabChanged raised while tabs are added and
    // selected here returns without writing the parameter. Clearing the flag afterwards lets
    // clicks write it.
    setCurrentTabIndex (tabIndexFromParameter(), false);
    syncingFromParameter = false;

    for (int i = 0; i < numTabs; ++i)
        if (auto* button = getTabbedButtonBar().getTabButton (i))
            button->setTooltip (tabSpecs[i].tooltip);

    setSize (520, 320);
    setTabBarDepth (32);
    setOutline (0);
    setIndent (0);
    setColour (juce::TabbedComponent::backgroundColourId, vorla::colours::panel.withAlpha (0.95f));
    setColour (juce::TabbedComponent::outlineColourId, vorla::colours::outline.withAlpha (0.35f));

    // Listeners are registered last, so any work they post finds every page and the selected tab
    // already in place.
    for (const char* id : listenedIds)
        tree.addParameterListener (id, this);
}

VorlaEqTabStrip::~VorlaEqTabStrip()
{
    // Unregistering first stops new posts. Posts already queued find safeThis null once the
    // component is deleted.
    for (const char* id : listenedIds)
        processor.parameterState.removeParameterListener (id, this);

    // The pages go while the backdrop state they point to still exists. The
    // tab bar's selection drops to none on the way, which writes nothing.
    syncingFromParameter = true;
    // This must run here: the backdrop member is destroyed before the TabbedComponent base
    // destructor would delete the pages.
    clearTabs();
}

//==============================================================================
void VorlaEqTabStrip::hookEqStripTabLookAndFeel()
{
    // Only a VorlaLookAndFeel takes the query; it replaces any query set before.
    if (auto* vorlaLookAndFeel = dynamic_cast<VorlaLookAndFeel*> (&getLookAndFeel()))
        vorlaLookAndFeel->tabBypassQuery = [strip = this] (int tabIndex) { return strip->isTabBypassed (tabIndex); };
}

void VorlaEqTabStrip::lookAndFeelChanged()
{
    juce::TabbedComponent::lookAndFeelChanged();
    hookEqStripTabLookAndFeel();
}

bool VorlaEqTabStrip::isTabBypassed (int tabIndex) const
{
    auto& tree = processor.parameterState;

    if (tabIndex < saturationTab)
        return isOn (tree.getParameter (specFor (tabIndex).bypassId));

    if (isOn (tree.getParameter (vorla::ids::saturationBypass)))
        return true;

    const auto* mode = tree.getParameter (vorla::ids::opampMode);

    // All four corners are off when the three mutes are on and opampMode is at index 2, which
    // SaturationPadRules names opampBypass. A missing mode parameter leaves the tab undimmed.
    return isOn (tree.getParameter (vorla::ids::linearMute)) && isOn (tree.getParameter (vorla::ids::jfetMute))
        && isOn (tree.getParameter (vorla::ids::xfmrMute)) && mode != nullptr
        && juce::roundToInt (mode->convertFrom0to1 (mode->getValue())) == 2;
}

//==============================================================================
void VorlaEqTabStrip::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xf22c2c2e));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
}

void VorlaEqTabStrip::paintOverChildren (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    // Only the four corner pieces outside the rounded frame are filled.
    juce::Path corners;
    corners.addRectangle (bounds);
    corners.addRoundedRectangle (bounds, 10.0f);
    // With even-odd filling, the area covered by both the rectangle and the rounded rectangle
    // cancels out. Only the corners remain, painted in the window colour over any child that
    // reaches them.
    corners.setUsingNonZeroWinding (false);
    g.setColour (vorla::colours::window);
    g.fillPath (corners);

    g.setColour (vorla::colours::outline);
    // The rectangle is inset half a pixel so the 1-pixel stroke stays inside the bounds. Width and
    // height clamp at 0 for a component smaller than a pixel.
    g.drawRoundedRectangle (juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                                                    juce::jmax (0.0f, bounds.getHeight() - 1.0f)),
                            10.0f, 1.0f);
}

//==============================================================================
int VorlaEqTabStrip::tabIndexFromParameter() const
{
    auto* tab = processor.eqCurrentTabParam;

    if (tab == nullptr)
        return getCurrentTabIndex();

    // Rounds the plain value and clamps it to 0..3, so 2.6 selects Saturation and 9 is held at 3.
    return juce::jlimit (0, numTabs - 1, juce::roundToInt (tab->convertFrom0to1 (tab->getValue())));
}

void VorlaEqTabStrip::selectTabFromParameter (int index)
{
    // Returning when the tab is already selected also ends the round trip after a click has
    // written the parameter.
    if (index == getTabbedButtonBar().getCurrentTabIndex())
        return;

    // The flag makes the currentTabChanged raised by this call return early, so a change that came
    // from the parameter is not written back in a new gesture.
    syncingFromParameter = true;
    setCurrentTabIndex (index, false);
    syncingFromParameter = false;
}

void VorlaEqTabStrip::currentTabChanged (int newCurrentTabIndex, const juce::String&)
{
    if (syncingFromParameter)
        return;

    if (auto* tab = processor.eqCurrentTabParam)
        writePlainInGesture (tab, (float) juce::jlimit (0, numTabs - 1, newCurrentTabIndex));
}

void VorlaEqTabStrip::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID == vorla::ids::eqCurrentTab)
    {
        if (processor.eqCurrentTabParam == nullptr)
            return;

        // The index is read on the calling thread and copied into the posted call. The tab is
        // selected later on the message thread, and not at all if the strip is gone by then.
        const int index = tabIndexFromParameter();

        juce::MessageManager::callAsync ([strip = safeThis, index]
                                         {
                                             if (strip != nullptr)
                                                 strip->selectTabFromParameter (index);
                                         });
        return;
    }

    // Every other listened id is in repaintIds, and a match only schedules a repaint of the tab
    // bar and the strip.
    for (const char* id : repaintIds)
    {
        if (parameterID == id)
        {
            juce::MessageManager::callAsync ([strip = safeThis]
                                             {
                                                 if (strip != nullptr)
                                                 {
                                                     strip->getTabbedButtonBar().repaint();
                                                     strip->repaint();
                                                 }
                                             });
            return;
        }
    }
}

//==============================================================================
juce::PopupMenu VorlaEqTabStrip::tabMenu (int tabIndex) const
{
    const auto* bypass = processor.parameterState.getParameter (specFor (tabIndex).bypassId);

    juce::PopupMenu menu;
    // The tick shows the tab's current bypass state; for the Saturation tab that is
    // saturationBypass.
    menu.addItem (bypassMenuItem, "Bypass", true, isOn (bypass));
    menu.addSeparator();
    menu.addItem (resetMenuItem, "Reset", true, false);
    return menu;
}

void VorlaEqTabStrip::popupMenuClickOnTab (int tabIndex, const juce::String&)
{
    auto& bar = getTabbedButtonBar();
    const auto* button = bar.getTabButton (tabIndex);
    const auto anchor = button != nullptr ? button->getScreenBounds() : bar.getScreenBounds();
    // The menu targets a one-pixel-high strip under the clicked tab's button, or under the whole
    // bar when no button exists at that index, at least one pixel wide.
    const juce::Rectangle<int> target (anchor.getX(), anchor.getBottom(), juce::jmax (1, anchor.getWidth()), 1);

    // The options carry a deletion check on the strip, and the callback reaches it only through
    // safeThis. resetStripOrPad ignores any result other than the two item ids, such as 0 for a
    // dismissed menu.
    vorla::showEditorMenu (*this, tabMenu (tabIndex),
                           juce::PopupMenu::Options().withDeletionCheck (*this).withTargetScreenArea (target),
                           [strip = safeThis, tabIndex] (int result)
                           {
                               if (strip != nullptr)
                                   strip->resetStripOrPad (result, tabIndex);
                           });
}

void VorlaEqTabStrip::resetStripOrPad (int menuResult, int tabIndex)
{
    auto& tree = processor.parameterState;
    const auto& spec = specFor (tabIndex);

    if (menuResult == bypassMenuItem)
    {
        auto* bypass = tree.getParameter (spec.bypassId);

        if (bypass == nullptr)
            return;

        // Toggles: an on bypass is written as 0, an off one as 1.
        writePlainInGesture (bypass, isOn (bypass) ? 0.0f : 1.0f);
        repaintTabsAndBar();
        return;
    }

    if (menuResult != resetMenuItem)
        return;

    if (spec.bandPrefix != nullptr)
    {
        // Each band returns to an unused, bypassed bell at its default frequency and Q, with 0 dB
        // gain and slope index 0.
        for (int band = 0; band < vorla::numBandsPerStrip; ++band)
        {
            EqBandSettings settings;
            settings.type = vorla::bandTypeBell;
            settings.freqHz = vorla::defaultBandFrequenciesHz[band];
            settings.gainDb = 0.0f;
            settings.q = vorla::defaultBandQ;
            settings.slopeIndex = 0;
            settings.bypass = true;
            settings.inUse = false;
            writeBandParameters (tree, spec.bandPrefix, band, settings);
        }

        // The graph's selection moves to a band in use, band 0 when none is.
        if (auto* graph = dynamic_cast<EqGraphPanel*> (getTabContentComponent (tabIndex)))
        {
            if (! graph->isBandInUse (graph->getSelectedBand()))
            {
                int firstInUse = 0;

                for (int band = 0; band < EqGraphPanel::numBands; ++band)
                {
                    if (graph->isBandInUse (band))
                    {
                        firstInUse = band;
                        break;
                    }
                }

                graph->setSelectedBand (firstInUse);
            }

            graph->refreshSelectedBandWidgets();
            graph->repaint();
        }
    }
    else
    {
        // The node to the "Linear" corner, every character on, the pad active.
        writePlainInGesture (tree.getParameter (vorla::ids::saturationX), 0.0f);
        writePlainInGesture (tree.getParameter (vorla::ids::saturationY), 1.0f);

        for (const char* id : { vorla::ids::saturationBypass, vorla::ids::linearMute, vorla::ids::jfetMute, vorla::ids::xfmrMute,
                                vorla::ids::jfetFlip, vorla::ids::xfmrFlip })
            writePlainInGesture (tree.getParameter (id), 0.0f);

        // Index 0 of opampMode is opampOn.
        writePlainInGesture (tree.getParameter (vorla::ids::opampMode), 0.0f);

        if (auto* pad = getTabContentComponent (saturationTab))
            pad->repaint();
    }

    repaintTabsAndBar();
}

void VorlaEqTabStrip::repaintTabsAndBar()
{
    auto& bar = getTabbedButtonBar();
    bar.repaint();

    // Every page is repainted, not only the visible one.
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* content = getTabContentComponent (i))
            content->repaint();

    repaint();
}
