#pragma once

#include <JuceHeader.h>

// Decisions the editor's 33 ms timer takes on every tick, kept apart from the
// window so they can be checked directly.
namespace vorla
{
constexpr int scopeModeFft = 0;
constexpr int scopeModeOsc = 1;
constexpr int scopeModeOscAuto = 2;
constexpr int scopeModeOff = 3;
constexpr int scopeModeMissing = -1;

struct SignalViewTick
{
    bool analyzerEnabled = false;
    bool repaintLargePanels = false; // the spectrum and scope panels
    bool repaintEqGraph = false;     // the EQ graph shown in the tab strip
};

// What the analyser and the signal views do on a tick: `showing` is whether
// the window is on screen, `largeScopes` whether the large panels are shown,
// `scopeMode` the "scopeDisplayMode" index or scopeModeMissing.
SignalViewTick planSignalViewTick (bool showing, bool largeScopes, int scopeMode);

// The text of the tooltip bar for the component under the mouse: the first
// non-empty tooltip from that component up through its parents to `editor`
// inclusive; empty when the component is null or outside the editor.
juce::String findTooltipBarText (juce::Component* underMouse, juce::Component& editor);

// Whether any of the three level-change values moved by more than 0.02 dB.
bool levelChangeMoved (const float (&shown)[3], const float (&incoming)[3]);
} // namespace vorla
