#pragma once

#include <JuceHeader.h>

#include "editor/AnalyzerWorker.h"

#include <cstdint>
#include <utility>
#include <vector>

class VorlaZoralClipperProcessor;

// The large spectrum view: the dry and processed spectra the analyser
// publishes, over the logarithmic frequency axis. Holding the left button
// freezes the picture; a short click also flips the scale between dB and
// linear. Message thread only.
class SpectrumPanel : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    SpectrumPanel (VorlaZoralClipperProcessor& processor, AnalyzerWorker* worker);
    ~SpectrumPanel() override = default;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The release at an explicit time of the millisecond counter: ends the
    // hold, and a press of at most 250 ms and 4 px flips the scale.
    void releaseAt (juce::Point<float> position, uint32_t nowMs);

    // The areas inside the plot: the dB label column at the left, the frequency
    // label strip at the bottom, the curves, and the grid (the curve area
    // reaching down over the label strip).
    struct Layout
    {
        juce::Rectangle<float> inner, labelColumn, curve, grid;
    };

    static Layout layoutFor (juce::Rectangle<float> plot);

    // The dB marks drawn beside a curve area: (level in dB, y) pairs, top down.
    static std::vector<std::pair<int, int>> dbLabelRows (juce::Rectangle<float> curve, float labelColumnWidth, bool dBScale);

    AnalyzerWorker* worker = nullptr;
    bool holding = false;
    bool dBScale = true;
    uint32_t pressTimeMs = 0;
    juce::Point<float> pressPosition;
    SpectrumSnapshot holdSnapshot;
    SpectrumSnapshot liveSnapshot;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumPanel)
};

// Copies the worker's latest snapshot into out (vectors by value, reusing
// their capacity); false, leaving out untouched, while it has none.
bool copyLatestSpectrum (AnalyzerWorker& worker, SpectrumSnapshot& out);
