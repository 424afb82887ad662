#pragma once

#include <JuceHeader.h>

#include <vector>

// Drawing routines shared by the spectrum and scope panels and the EQ graph:
// the logarithmic frequency axis with its grid, the spectrum curve, and the
// rounded frame with its coloured title. They run on the message thread.
namespace vorla
{
// One coloured piece of a panel title; a title is a vector of runs drawn left
// to right.
struct PanelTitleRun
{
    juce::String text;
    juce::Colour colour;
};

// The frequency axis for a sample rate: ascending frequencies in Hz, a linear
// part from 1 Hz to 10 Hz followed by a logarithmic part (about 1/48 octave
// apart) from 10 Hz to the top (half the rate less 1 Hz, at most 96 kHz).
// 10 Hz appears twice: every position on the axis is an index into this table,
// so the duplicate belongs to the axis geometry (608 points at 48 kHz).
//
// One process-wide table, rebuilt when asked for a rate more than 0.0005 Hz
// away from the one it holds; the reference stays valid until the next call
// with another rate. Message thread only.
const std::vector<float>& frequencyAxisTable (double sampleRate);

// The fractional index of value in an ascending table: 0 below the first entry
// (or with fewer than two entries), size - 1 at or above the last.
float fractionalIndexInSortedTable (const float* begin, const float* end, float value);

// Vertical lines at 10, 20, 100, 1k, 10k and 20k Hz with labels at the bottom
// of labelArea (labelInset pixels up), and fainter lines at 2..9 x each decade.
// Lines sit on table indices spread evenly across the grid area.
void drawFrequencyGrid (juce::Graphics& g, juce::Rectangle<float> area, juce::Rectangle<int> labelArea,
                        const std::vector<float>& table, int labelInset);

// The path of a spectrum curve (see drawSpectrumCurve), built into `path`
// (cleared first). Returns false and leaves the path empty when nothing is to
// be drawn.
bool buildSpectrumCurvePath (juce::Path& path, const std::vector<float>& magnitudes, int fftSize, bool dBScale,
                             juce::Rectangle<float> area, double sampleRate);

// Draws N/2 linear magnitudes of an N-point transform (bin i at i x rate / N
// Hz) over the frequency axis of the rate: at most one point per pixel column
// (the largest bin in it), lightly smoothed across neighbours. Each curve is
// scaled to its own peak: the dB scale shows the 72 dB below it, the linear
// scale runs from the smallest to the largest value.
void drawSpectrumCurve (juce::Graphics& g, const std::vector<float>& magnitudes, int fftSize, juce::Colour colour,
                        bool dBScale, juce::Rectangle<float> area, double sampleRate, float lineWidth);

// Fills and outlines a panel, writes the title strip's area into titleArea and
// returns the plot area below it (less bottomReserve pixels at its bottom),
// filled and outlined as well.
juce::Rectangle<float> drawPanelFrame (juce::Graphics& g, juce::Rectangle<float>& titleArea,
                                       juce::Rectangle<float> bounds, float bottomReserve);

// The title's runs, one character at a time with 1.3 px of extra spacing.
void drawPanelTitle (juce::Graphics& g, const std::vector<PanelTitleRun>& runs, juce::Rectangle<float> area);

// The 1-based count of rebuilds of the axis table so far (for tests).
int frequencyAxisTableBuildCount() noexcept;
} // namespace vorla
