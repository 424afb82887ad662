#pragma once

#include <JuceHeader.h>

#include "engine/ParameterLayout.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class VorlaZoralClipperProcessor : public juce::AudioProcessor,
                                   private juce::AudioProcessorValueTreeState::Listener
{
public:
    VorlaZoralClipperProcessor();
    ~VorlaZoralClipperProcessor() override;

    const juce::String getName() const override { return "Vorla's Zoral"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    void reset() override;

    juce::AudioProcessorParameter* getBypassParameter() const override { return pluginBypassParam; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The rate the signal chain runs at for the current "oversampling" choice.
    double getOversampledSampleRate() const;
    // Latency, in base-rate samples, of the oversampler the current choice selects.
    int getOversamplingLatencySamples() const;
    // Lowers every band frequency above rate * 0.5 - 1 Hz to that limit.
    void clampEqFrequenciesToNyquist (double oversampledRate);

    juce::AudioProcessorValueTreeState parameterState;

    bool opampSyncGuard = false;

    // Cached parameter pointers (null when the tree lacks the id).
    juce::RangedAudioParameter* inputGainDbParam = nullptr;
    juce::RangedAudioParameter* outputGainDbParam = nullptr;
    juce::RangedAudioParameter* thresholdParam = nullptr;
    juce::RangedAudioParameter* deltaParam = nullptr;
    juce::RangedAudioParameter* oversamplingParam = nullptr;
    juce::RangedAudioParameter* oscilloscopeWindowMsParam = nullptr;
    juce::RangedAudioParameter* oscilloscopeAutoLevelParam = nullptr;
    juce::RangedAudioParameter* oscilloscopeManualInvPeakParam = nullptr;
    juce::RangedAudioParameter* showScopesParam = nullptr;
    juce::RangedAudioParameter* scopeDisplayModeParam = nullptr;
    juce::RangedAudioParameter* showTooltipsParam = nullptr;
    juce::RangedAudioParameter* eqCurrentTabParam = nullptr;
    juce::RangedAudioParameter* pluginBypassParam = nullptr;
    juce::RangedAudioParameter* saturationXParam = nullptr;
    juce::RangedAudioParameter* saturationYParam = nullptr;
    juce::RangedAudioParameter* linearMuteParam = nullptr;
    juce::RangedAudioParameter* jfetMuteParam = nullptr;
    juce::RangedAudioParameter* opampModeParam = nullptr;
    juce::RangedAudioParameter* opampBypassParam = nullptr;
    juce::RangedAudioParameter* xfmrMuteParam = nullptr;
    juce::RangedAudioParameter* jfetFlipParam = nullptr;
    juce::RangedAudioParameter* xfmrFlipParam = nullptr;
    juce::RangedAudioParameter* saturationBypassParam = nullptr;
    juce::RangedAudioParameter* foldModeParam = nullptr;

    // Per strip row: the strip bypass, then for bands 0..7 the fields
    // Type, FreqHz, GainDb, Q, SlopeOrder, Bypass, InUse.
    static constexpr int bandParamTableRowLength = 1 + vorla::numBandsPerStrip * vorla::numBandFields;
    std::array<std::array<juce::RangedAudioParameter*, bandParamTableRowLength>, vorla::numEqStrips> bandParamTable {};

    static constexpr int bandParamIndex (int band, int field) { return 1 + band * vorla::numBandFields + field; }

    // Preparation values.
    double preparedSampleRate = 48000.0;
    int maxBlockSize = 512;
    int currentOversamplingFactor = 0;
    int maxOversampledBlockSize = 512;
    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, 3> oversamplers;
    int oversamplersPreparedBlockSize = 0;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void settleOpampBypassFromMode();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaZoralClipperProcessor)
};

// Choice index of a parameter: its plain value rounded to the nearest integer, ties to even.
int choiceIndexOf (const juce::RangedAudioParameter& parameter);
