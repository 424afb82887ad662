/*
 * Thin helpers that let the EQ graph read and write processor parameters without a null check at
 * each call site. Each helper tests its pointer first, then returns a fallback or does nothing
 * when it is null. The plot geometry is built over the frequency axis table for the oversampled
 * rate. The analyser's spectrum is assigned out under its lock, so the painter works on its own
 * snapshot.
 */
#include "eq/EqGraphPanelSupport.h"

#include "editor/AnalyzerWorker.h"
#include "editor/PlotRoutines.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/EqBandRoutines.h"

namespace vorla::eqgraph
{
EqPlotGeometry makePlotGeometry (juce::Rectangle<float> plotArea, const VorlaZoralClipperProcessor& processor,
                                 float dbRange)
{
    return EqPlotGeometry (plotArea, frequencyAxisTable (displayRate (processor.getOversampledSampleRate())), dbRange);
}

int backdropMode (const VorlaZoralClipperProcessor& processor)
{
    // Without the parameter the backdrop index is 3.
    if (processor.scopeDisplayModeParam == nullptr)
        return 3;

    // The choice arrives as a float, and half-even rounding turns it into an index: 2.0 gives 2,
    // and a stray 2.5 also gives 2.
    return roundHalfEven (plainValueOf (*processor.scopeDisplayModeParam));
}

bool copyPublishedSpectrum (AnalyzerWorker* analyzer, SpectrumSnapshot& out)
{
    if (analyzer == nullptr)
        return false;

    // The lock is held through both the hasData check and the assignment, so the flag and the
    // snapshot are read as one state.
    const juce::ScopedLock lock (analyzer->spectrumLock);

    if (! analyzer->hasData)
        return false;

    out = analyzer->latestSnapshot;
    return true;
}

float floatValueOr (const juce::RangedAudioParameter* parameter, float fallback)
{
    return parameter != nullptr ? plainValueOf (*parameter) : fallback;
}

float limitedToFrequencyRange (const juce::RangedAudioParameter* parameter, float frequencyHz)
{
    if (parameter == nullptr)
        return juce::jlimit (1.0f, 96000.0f, frequencyHz);

    return eqfield::limitedToRange (*parameter, frequencyHz);
}

void beginGesture (juce::RangedAudioParameter* parameter)
{
    if (parameter != nullptr)
        parameter->beginChangeGesture();
}

void endGesture (juce::RangedAudioParameter* parameter)
{
    if (parameter != nullptr)
        parameter->endChangeGesture();
}

void writeInGesture (juce::RangedAudioParameter* parameter, float plainValue)
{
    if (parameter != nullptr)
        eqfield::writePlainInGesture (*parameter, plainValue);
}

void writeChoiceInGesture (juce::RangedAudioParameter* parameter, int index)
{
    // A choice index is written as its plain value, so index 2 is written as 2.0.
    writeInGesture (parameter, (float) index);
}

juce::String stripBypassParameterId (const juce::String& prefix)
{
    if (prefix == vorla::ids::clipBand)
        return vorla::ids::clipBypass;

    if (prefix == vorla::ids::outBand)
        return vorla::ids::outBypass;

    // Any prefix other than the clip and output band prefixes falls to the pre strip's bypass.
    return vorla::ids::preBypass;
}
} // namespace vorla::eqgraph
