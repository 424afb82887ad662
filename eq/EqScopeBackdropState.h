#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <vector>

// The spectrum and oscilloscope backdrop state that the three EQ graphs share.
// The EQ tab strip holds it by value and hands each graph its address, so a
// hold, scale, window or level change made on one graph shows on the others.
// Message thread only.
//
// The spectrum copies (the held and the live analyser record) and the scope
// trigger and peak-hold state join this struct together with the analyser and
// scope routines that define their types.
struct EqScopeBackdropState
{
    // The spectrum is frozen on the held record; set by a press in "FFT" mode,
    // cleared by the release.
    bool holding = false;
    // Spectrum on the dB scale (false: linear); a short click flips it.
    bool dBScale = true;
    // juce::Time::getMillisecondCounter at the "FFT" press.
    std::uint32_t pressTimeMs = 0;
    // Mouse position at the "FFT" press.
    juce::Point<float> pressPosition;

    // 131072-sample copies of the scope rings made by the painting.
    std::vector<float> liveLeft, liveRight;
    // 131072-sample copies made at the "OSC" or "OSC-A" press.
    std::vector<float> frozenLeft, frozenRight;
    // Scratch path for the scope trace.
    juce::Path tracePath;

    // Scope window in samples (0 until first set).
    int windowSamples = 0;
    // A scope zoom drag is under way; the frozen copies are shown.
    bool scopeDragging = false;
    juce::Point<float> scopeDragStart;
    int windowAtDragStart = 0;
    float invPeakAtDragStart = 1.0f;
    // Manual scope gain of the backdrop ("OSC" mode); loaded once from the
    // parameter by the painting, changed by the "OSC" drag.
    float manualInvPeak = 1.0f;
    bool manualLevelLoaded = false;
};
