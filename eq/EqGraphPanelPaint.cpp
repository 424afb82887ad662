#include "eq/EqGraphPanel.h"

// Painting of the plot.

void EqGraphPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2c2c2e));
}

void EqGraphPanel::paintOverChildren (juce::Graphics&) {}
