/*
 * Per-tick rules for the editor timer: which signal views run the analyser and repaint, which
 * tooltip text the bar shows, and whether incoming level-change values moved past a threshold.
 */
#include "editor/EditorTimerRules.h"

#include <cmath>

namespace vorla
{
SignalViewTick planSignalViewTick (bool showing, bool largeScopes, int scopeMode)
{
    SignalViewTick tick;

    if (! showing)
        return tick;

    // Off (3) and missing (-1) modes never ask for an EQ graph repaint.
    const bool backdropMode = scopeMode == scopeModeFft || scopeMode == scopeModeOsc || scopeMode == scopeModeOscAuto;

    if (largeScopes)
    {
        tick.analyzerEnabled = true;
        tick.repaintLargePanels = true;
        tick.repaintEqGraph = backdropMode;
        return tick;
    }

    // With small scopes, only the FFT mode keeps the analyser running, and the large panels are
    // never repainted.
    tick.analyzerEnabled = scopeMode == scopeModeFft;
    tick.repaintEqGraph = backdropMode;
    return tick;
}

juce::String findTooltipBarText (juce::Component* underMouse, juce::Component& editor)
{
    // Rejects components outside the editor, so the walk below never climbs past it.
    if (underMouse == nullptr || (underMouse != &editor && ! editor.isParentOf (underMouse)))
        return {};

    for (auto* c = underMouse; c != nullptr; c = c->getParentComponent())
    {
        if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
        {
            auto text = client->getTooltip();

            if (text.isNotEmpty())
                return text;
        }

        // Stops at the editor, so tooltips of the editor's own parents are never used.
        if (c == &editor)
            break;
    }

    return {};
}

bool levelChangeMoved (const float (&shown)[3], const float (&incoming)[3])
{
    // Example: shown 1.00 and incoming 1.05 counts as moved; incoming 1.01 does not.
    for (int i = 0; i < 3; ++i)
        if (std::abs (incoming[i] - shown[i]) > 0.02f)
            return true;

    return false;
}
} // namespace vorla
