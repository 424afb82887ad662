#pragma once

#include <JuceHeader.h>

#include "engine/BlockRoutines.h"
#include "engine/EqFilterBank.h"
#include "engine/OpampPair.h"
#include "engine/ParameterLayout.h"
#include "engine/ParameterView.h"
#include "engine/PublishedEngineData.h"
#include "engine/SaturationStage.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class VorlaZoralClipperProcessor : public juce::AudioProcessor,
                                   private juce::AudioProcessorValueTreeState::Listener
{
    // Held from the start of the destructor until every member below is gone
    // (it is declared first, so it goes last). The members' timers run their
    // callbacks on the message thread, and stopping a timer does not wait for
    // a callback under way: a host that deletes the effect on a thread of its
    // own (an LV2 host, while the plug-in's message thread runs) would free
    // what the callback still uses. With the lock, no message is being
    // handled while they go.
    std::optional<juce::MessageManagerLock> teardownLock;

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

    // Data published for the editor side (lock-free, see PublishedEngineData.h).
    AnalysisFifo analysisFifo;
    LevelChangeOverlay levelChangeOverlay;
    std::atomic<bool> editorActive { false };
    MeterPeaks meterPeaks;
    ScopeHistory scopeHistory;

private:
    friend struct VorlaZoralClipperProcessorTestAccess;

    // The "opampMode"/"opampBypass" mirror. A change of either, from any
    // thread, only notes which of the two moved last; the other one is written
    // afterwards on the message thread (opampMirror), outside every parameter
    // lock and never on the audio thread. Until it is written the audio path
    // runs with the pair the mirror is heading for (effectiveOpampMode), so the
    // sound never waits for the mirror. State restores settle the pair at once.
    std::atomic<bool> opampBypassChangedLast { false };
    std::atomic<bool> opampMirrorPending { false };

    // EQ strips: input, the delta strip once for the positive and once for the
    // negative part of the delta, output.
    EqFilterBank inputEqBank;
    EqFilterBank deltaPositiveEqBank;
    EqFilterBank deltaNegativeEqBank;
    EqFilterBank outputEqBank;

    // One linear smoother per control value; one step per tick.
    enum SmootherIndex
    {
        smootherInputGain = 0,
        smootherOutputGain,
        smootherDelta,
        smootherThreshold,
        smootherSaturationX,
        smootherSaturationY,
        smootherLinearOn,
        smootherJfetOn,
        smootherOpampOn,
        smootherOpampRetro,
        smootherTransformerOn,
        smootherJfetPolarity,
        smootherTransformerPolarity,
        smootherPhat,
        smootherPhat2,
        numSmoothers
    };

    std::array<vorla::LinearSmoother, numSmoothers> parameterSmoothers;

    // The parameters the audio thread reads, as fast plain-value views of the
    // cached pointers above (same parameters, same layout).
    struct AudioThreadParameters
    {
        ParameterView inputGainDb, outputGainDb, threshold, delta, oversampling, pluginBypass;
        ParameterView saturationX, saturationY, linearMute, jfetMute, opampMode, opampBypass, xfmrMute;
        ParameterView jfetFlip, xfmrFlip, saturationBypass, foldMode;
        std::array<std::array<ParameterView, bandParamTableRowLength>, vorla::numEqStrips> bands;
    };

    AudioThreadParameters audioParameters;

    // Preparation values.
    static constexpr int maxPreparedBlockSize = 65536;
    double preparedSampleRate = 48000.0;
    int preparedBlockSize = 512;
    int currentOversamplingFactor = 0;
    int maxOversampledBlockSize = 512;
    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, 3> oversamplers;
    int oversamplerBlockSize = 0;
    // Channels the oversamplers, filter banks and delta buffers were prepared
    // for (1 or 2); a block never processes more.
    int preparedChannelCount = 2;

    // Per-tick control values of the current block, indexed by vorla::ControlIndex.
    std::array<std::vector<float>, vorla::numControls> controlBuffers;
    // Positive, negative and whole delta of the oversampled block.
    std::array<juce::AudioBuffer<float>, 3> deltaBuffers;

    // Per block: dry and processed mono mix (fed to analysisFifo), the
    // block peaks and the running level change behind levelChangeOverlay.
    std::array<std::vector<float>, 2> analysisBlockBuffers;
    float blockInputPeak = 0.0f;
    float blockOutputPeak = 0.0f;
    struct LevelChangeState
    {
        float maxDb = 0.0f, minDb = 0.0f, meanDb = 0.0f;
    };
    LevelChangeState levelChangeState;

    vorla::SaturationStates saturationStates;

    // Set by the signal chain when a block produced a sample that is not a
    // finite number (an overflow); the filter memories are cleared after it.
    bool signalOverflowed = false;

    // Sets the saturation filter coefficients for the oversampled rate.
    void updateSaturationFilterCoefficients (double oversampledRate);

    // Copies the strip's changed band settings into the bank (strip 0 input,
    // 1 delta, 2 output).
    void syncEqBankFromParameters (EqFilterBank& bank, int strip);

    // The signal chain on one block at the oversampled rate (m samples, nch
    // channels, oversampling index k), in place.
    void processCore (juce::AudioBuffer<float>& buffer, int m, int nch, int k,
                      const std::array<const float*, vorla::numControls>& controls,
                      bool saturationBypass, bool deltaEqInactive);

    void refreshTargetsFromParameters (bool snap);
    void setAnalysisFftSizeForRate (double oversampledRate);
    void zeroPublishedLevels();
    void recoverFromNonFiniteSignal (int k);
    void resetEqBanks();
    bool isDeltaEqInactive() const;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The op-amp mode the audio runs with: that of the pair the mirror settles on.
    int effectiveOpampMode() const noexcept;
    vorla::OpampPair currentOpampPair() const;
    // Writes the parameters of the pair that differ, as the processor's own
    // writes (they do not start the mirror again).
    void writeOpampPair (vorla::OpampPair pair);
    // Writes what the mirror still owes; called on the message thread.
    void settleOpampMirror();
    void settleOpampMirrorLocked();
    void settleOpampBypassFromMode();
    // The mode a restore ends with, from the document's children in order.
    vorla::OpampPair opampPairAfterRestore (const juce::ValueTree& state) const;

    // Writes the mirror's pending change on the message thread: at once for
    // changes made there, within a timer period for changes from other threads
    // (whose only work is to set two atomic flags).
    class OpampMirror : private juce::AsyncUpdater, private juce::Timer
    {
    public:
        explicit OpampMirror (VorlaZoralClipperProcessor& owner);
        ~OpampMirror() override;

        void changed (bool bypassChanged);
        void stop();

    private:
        void handleAsyncUpdate() override { processor.settleOpampMirror(); }
        void timerCallback() override { processor.settleOpampMirror(); }

        VorlaZoralClipperProcessor& processor;
    };

    // Serialises the threads that write the pair (the message thread's mirror
    // and a restore on any thread); always taken before any parameter's lock,
    // never inside a listener call.
    juce::CriticalSection opampMirrorLock;
    // The thread writing the pair, if any (see OwnOpampWrite).
    std::atomic<juce::Thread::ThreadID> opampPairWriterThread { nullptr };
    class OwnOpampWrite;
    OpampMirror opampMirror { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaZoralClipperProcessor)
};

// Choice index of a parameter: its plain value rounded to the nearest integer, ties to even.
int choiceIndexOf (const juce::RangedAudioParameter& parameter);
