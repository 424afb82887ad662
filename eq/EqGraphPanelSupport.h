#pragma once

#include <JuceHeader.h>

#include "eq/EqFieldValues.h"
#include "eq/EqPlotGeometry.h"

class VorlaZoralClipperProcessor;
class AnalyzerWorker;
struct SpectrumSnapshot;

// Small helpers shared by the EQ graph's painting and mouse handling: the
// plot geometry of the current rate, the backdrop mode, parameter reads with
// fallbacks and writes inside change gestures. Message thread only.
namespace vorla::eqgraph
{
// The oversampled rate, or 48 kHz when it is not above 0.
inline double displayRate (double oversampledRate) noexcept { return oversampledRate > 0.0 ? oversampledRate : 48000.0; }

// The plot geometry over the frequency axis of the processor's oversampled rate.
EqPlotGeometry makePlotGeometry (juce::Rectangle<float> plotArea, const VorlaZoralClipperProcessor& processor,
                                 float dbRange);

// The "scopeDisplayMode" index (0 "FFT", 1 "OSC", 2 "OSC-A", 3 "Off"); 3
// when the processor has no such parameter.
int backdropMode (const VorlaZoralClipperProcessor& processor);

// Copies the analyser's published spectrum into `out` under its lock when it
// has one. Returns false (and leaves `out` alone) without a worker or data.
bool copyPublishedSpectrum (AnalyzerWorker* analyzer, SpectrumSnapshot& out);

using vorla::eqfield::plainValueOf;

// The plain value, or the fallback for a missing parameter.
float floatValueOr (const juce::RangedAudioParameter* parameter, float fallback);
// A frequency limited to the parameter's range (1 Hz .. 96 kHz without one).
float limitedToFrequencyRange (const juce::RangedAudioParameter* parameter, float frequencyHz);

// Gesture steps and one-parameter edits (begin, set, end); a missing
// parameter is skipped.
void beginGesture (juce::RangedAudioParameter* parameter);
void endGesture (juce::RangedAudioParameter* parameter);
void writeInGesture (juce::RangedAudioParameter* parameter, float plainValue);
void writeChoiceInGesture (juce::RangedAudioParameter* parameter, int index);

// The strip bypass id for a band prefix ("preBypass" for an unknown prefix).
juce::String stripBypassParameterId (const juce::String& prefix);
} // namespace vorla::eqgraph
