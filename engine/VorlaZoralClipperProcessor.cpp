/*
 * Sets up the processor and keeps the "opampMode"/"opampBypass" pair in step. The constructor
 * caches every parameter pointer, wraps them in views for the audio thread, and listens to three
 * ids. A change of either op-amp parameter only records which one moved and marks the mirror
 * pending. The other parameter is then written on the message thread by OpampMirror, either
 * through an async update or on a timer tick. Those writes go through writeOpampPair under
 * opampMirrorLock, and OwnOpampWrite stops their own listener calls from restarting the mirror.
 * Meanwhile effectiveOpampMode lets the audio path use the settled mode before that write lands.
 */
#include "engine/VorlaZoralClipperProcessor.h"

#include "editor/VorlaZoralClipperEditor.h"

// Maps the normalised value back through the parameter's range and rounds it. For a choice with
// range 0..3, a normalised 0.6667 gives plain 2.0 and so index 2.
int choiceIndexOf (const juce::RangedAudioParameter& parameter)
{
    return juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue()));
}

namespace
{
// A change made off the message thread is written at the next timer tick, so roughly within this
// period.
constexpr int opampMirrorPollMs = 40;
} // namespace

// Marks the calling thread as the one writing the op-amp pair for the scope:
// the listener calls these writes cause start no mirror. The writers are
// serialised by opampMirrorLock (the constructor has no other thread yet).
class VorlaZoralClipperProcessor::OwnOpampWrite
{
public:
    // While this id is stored, parameterChanged ignores changes made on this thread, so the
    // processor's own pair writes never mark the mirror pending again.
    explicit OwnOpampWrite (VorlaZoralClipperProcessor& p) : processor (p)
    {
        processor.opampPairWriterThread.store (juce::Thread::getCurrentThreadId());
    }

    ~OwnOpampWrite() { processor.opampPairWriterThread.store (nullptr); }

private:
    VorlaZoralClipperProcessor& processor;
};

VorlaZoralClipperProcessor::VorlaZoralClipperProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, "PARAMS", createParameterLayout())
{
    // Returns null for an id the tree lacks. The pointer is stored as it is, and every later user
    // checks it.
    const auto lookUp = [this] (const juce::String& id) { return parameterState.getParameter (id); };

    inputGainDbParam = lookUp (vorla::ids::inputGainDb);
    outputGainDbParam = lookUp (vorla::ids::outputGainDb);
    thresholdParam = lookUp (vorla::ids::threshold);
    deltaParam = lookUp (vorla::ids::delta);
    oversamplingParam = lookUp (vorla::ids::oversampling);
    oscilloscopeWindowMsParam = lookUp (vorla::ids::oscilloscopeWindowMs);
    oscilloscopeAutoLevelParam = lookUp (vorla::ids::oscilloscopeAutoLevel);
    oscilloscopeManualInvPeakParam = lookUp (vorla::ids::oscilloscopeManualInvPeak);
    showScopesParam = lookUp (vorla::ids::showScopes);
    scopeDisplayModeParam = lookUp (vorla::ids::scopeDisplayMode);
    showTooltipsParam = lookUp (vorla::ids::showTooltips);
    eqCurrentTabParam = lookUp (vorla::ids::eqCurrentTab);
    pluginBypassParam = lookUp (vorla::ids::pluginBypass);
    saturationXParam = lookUp (vorla::ids::saturationX);
    saturationYParam = lookUp (vorla::ids::saturationY);
    linearMuteParam = lookUp (vorla::ids::linearMute);
    jfetMuteParam = lookUp (vorla::ids::jfetMute);
    opampModeParam = lookUp (vorla::ids::opampMode);
    opampBypassParam = lookUp (vorla::ids::opampBypass);
    xfmrMuteParam = lookUp (vorla::ids::xfmrMute);
    jfetFlipParam = lookUp (vorla::ids::jfetFlip);
    xfmrFlipParam = lookUp (vorla::ids::xfmrFlip);
    saturationBypassParam = lookUp (vorla::ids::saturationBypass);
    foldModeParam = lookUp (vorla::ids::foldMode);

    for (int strip = 0; strip < vorla::numEqStrips; ++strip)
    {
        // Slot 0 of each row holds the strip bypass. Band fields start at slot 1, and their ids
        // are built from the strip prefix, band number and field suffix.
        auto& row = bandParamTable[(size_t) strip];
        row[0] = lookUp (vorla::eqStripBypassIds[strip]);

        for (int band = 0; band < vorla::numBandsPerStrip; ++band)
            for (int field = 0; field < vorla::numBandFields; ++field)
                row[(size_t) bandParamIndex (band, field)]
                    = lookUp (makeBandParameterId (vorla::eqStripPrefixes[strip], band, vorla::bandFieldSuffixes[field]));
    }

    // The audio thread reads these views instead of the raw pointers, so they must be built after
    // every pointer above is filled.
    auto& views = audioParameters;
    views.inputGainDb = ParameterView (inputGainDbParam);
    views.outputGainDb = ParameterView (outputGainDbParam);
    views.threshold = ParameterView (thresholdParam);
    views.delta = ParameterView (deltaParam);
    views.oversampling = ParameterView (oversamplingParam);
    views.pluginBypass = ParameterView (pluginBypassParam);
    views.saturationX = ParameterView (saturationXParam);
    views.saturationY = ParameterView (saturationYParam);
    views.linearMute = ParameterView (linearMuteParam);
    views.jfetMute = ParameterView (jfetMuteParam);
    views.opampMode = ParameterView (opampModeParam);
    views.opampBypass = ParameterView (opampBypassParam);
    views.xfmrMute = ParameterView (xfmrMuteParam);
    views.jfetFlip = ParameterView (jfetFlipParam);
    views.xfmrFlip = ParameterView (xfmrFlipParam);
    views.saturationBypass = ParameterView (saturationBypassParam);
    views.foldMode = ParameterView (foldModeParam);

    for (size_t strip = 0; strip < bandParamTable.size(); ++strip)
        for (size_t i = 0; i < bandParamTable[strip].size(); ++i)
            views.bands[strip][i] = ParameterView (bandParamTable[strip][i]);

    // Registered before settleOpampBypassFromMode runs; that call's own bypass write is then
    // filtered out by OwnOpampWrite rather than starting the mirror.
    parameterState.addParameterListener (vorla::ids::oversampling, this);
    parameterState.addParameterListener (vorla::ids::opampMode, this);
    parameterState.addParameterListener (vorla::ids::opampBypass, this);

    // Makes bypass agree with the stored mode from the start, leaving nothing pending.
    settleOpampBypassFromMode();

    // Starts at zero; parameterChanged updates it whenever the oversampling choice changes.
    setLatencySamples (0);
}

VorlaZoralClipperProcessor::~VorlaZoralClipperProcessor()
{
    // On the message thread, or inside a lock the caller holds, this returns at once.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        teardownLock.emplace();

    // Listeners go first, so no late change can re-arm the async update after stop() cancels it.
    parameterState.removeParameterListener (vorla::ids::oversampling, this);
    parameterState.removeParameterListener (vorla::ids::opampMode, this);
    parameterState.removeParameterListener (vorla::ids::opampBypass, this);
    opampMirror.stop();
}

void VorlaZoralClipperProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // The new value argument is ignored. The new latency and rate are read back from the parameter
    // itself.
    if (parameterID == vorla::ids::oversampling)
    {
        setLatencySamples (getOversamplingLatencySamples());
        clampEqFrequenciesToNyquist (getOversampledSampleRate());
    }

    // This runs inside the parameter's listener call, holding its locks, on any
    // thread (the audio thread for host automation): writing the other
    // parameter here could take the two parameters' locks in the opposite
    // order to another thread changing that one. Only note the change.
    if (opampPairWriterThread.load() == juce::Thread::getCurrentThreadId() || opampModeParam == nullptr
        || opampBypassParam == nullptr)
        return;

    // The flag passed records which of the two moved, so settledOpampPair can decide which one
    // wins.
    if (parameterID == vorla::ids::opampMode)
        opampMirror.changed (false);
    else if (parameterID == vorla::ids::opampBypass)
        opampMirror.changed (true);
}

//==============================================================================
VorlaZoralClipperProcessor::OpampMirror::OpampMirror (VorlaZoralClipperProcessor& owner) : processor (owner)
{
    // Polls for the whole life of the processor. Each tick costs one atomic exchange when nothing
    // is pending.
    startTimer (opampMirrorPollMs);
}

VorlaZoralClipperProcessor::OpampMirror::~OpampMirror()
{
    stop();
}

void VorlaZoralClipperProcessor::OpampMirror::changed (bool bypassChanged)
{
    // This is stored before pending is set, so a settle that claims pending also sees the matching
    // direction.
    processor.opampBypassChangedLast.store (bypassChanged);
    processor.opampMirrorPending.store (true);

    // Posting a message takes the message queue's lock: only the message
    // thread does it; other threads leave the write to the timer.
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void VorlaZoralClipperProcessor::OpampMirror::stop()
{
    // Stops both routes into settleOpampMirror.
    stopTimer();
    cancelPendingUpdate();
}

vorla::OpampPair VorlaZoralClipperProcessor::currentOpampPair() const
{
    // The bypass counts as on from a normalised value of 0.5 upward.
    return { choiceIndexOf (*opampModeParam), opampBypassParam->getValue() >= 0.5f };
}

int VorlaZoralClipperProcessor::effectiveOpampMode() const noexcept
{
    const auto& v = audioParameters;
    // Audio-thread twin of settleOpampMirrorLocked: it computes the mode the mirror will write,
    // using lock-free views and a relaxed load.
    const int mode = v.opampMode.index();

    if (! v.opampBypass.exists())
        return mode;

    const vorla::OpampPair pair { mode, v.opampBypass.isOn() };
    return vorla::settledOpampPair (pair, opampBypassChangedLast.load (std::memory_order_relaxed)).mode;
}

void VorlaZoralClipperProcessor::writeOpampPair (vorla::OpampPair pair)
{
    // Both writes happen under one OwnOpampWrite, so their listener calls are ignored by the
    // mirror.
    const OwnOpampWrite ownWrite (*this);
    const auto current = currentOpampPair();

    // Only a parameter that differs is written, so an already matching pair sends the host
    // nothing.
    if (pair.mode != current.mode)
        opampModeParam->setValueNotifyingHost (opampModeParam->convertTo0to1 ((float) pair.mode));

    if (pair.bypass != current.bypass)
        opampBypassParam->setValueNotifyingHost (pair.bypass ? 1.0f : 0.0f);
}

void VorlaZoralClipperProcessor::settleOpampMirror()
{
    // This lock serialises the mirror with any other thread writing the pair. It is taken before
    // any parameter lock.
    const juce::ScopedLock lock (opampMirrorLock);
    settleOpampMirrorLocked();
}

void VorlaZoralClipperProcessor::settleOpampMirrorLocked()
{
    // The exchange claims the pending change, so an async update and a timer tick arriving
    // together write only once. A change made after the exchange sets pending again and is settled
    // next time.
    if (opampModeParam == nullptr || opampBypassParam == nullptr || ! opampMirrorPending.exchange (false))
        return;

    writeOpampPair (vorla::settledOpampPair (currentOpampPair(), opampBypassChangedLast.load()));
}

void VorlaZoralClipperProcessor::settleOpampBypassFromMode()
{
    if (opampModeParam == nullptr || opampBypassParam == nullptr)
        return;

    // Whatever the mirror still owed is settled here; a change another thread
    // makes from now on marks the mirror pending again.
    opampMirrorPending.store (false);
    opampBypassChangedLast.store (false);

    const OwnOpampWrite ownWrite (*this);
    // The bypass is derived from the mode by afterModeChange and written even when it already
    // matches.
    opampBypassParam->setValueNotifyingHost (vorla::afterModeChange (currentOpampPair()).bypass ? 1.0f : 0.0f);
}

double VorlaZoralClipperProcessor::getOversampledSampleRate() const
{
    double rate = getSampleRate();

    // Falls back to the prepared rate, then to 48 kHz, when the host reports no rate yet.
    if (rate <= 0.0)
        rate = preparedSampleRate > 0.0 ? preparedSampleRate : 48000.0;

    if (oversamplingParam == nullptr)
        return rate;

    // k is clamped to 0..3, giving factors 1, 2, 4 or 8. For example, 44100 Hz with choice 2 gives
    // 176400 Hz.
    const int k = juce::jlimit (0, 3, choiceIndexOf (*oversamplingParam));
    return rate * (double) (1 << k);
}

int VorlaZoralClipperProcessor::getOversamplingLatencySamples() const
{
    if (oversamplingParam == nullptr)
        return 0;

    const int k = choiceIndexOf (*oversamplingParam);

    // Choice 0 means no oversampler; choices 1..3 map to oversamplers[0..2]. A choice not yet
    // built reports 0.
    if (k < 1 || k > 3)
        return 0;

    const auto& oversampler = oversamplers[(size_t) (k - 1)];

    if (oversampler == nullptr)
        return 0;

    return juce::roundToInt (oversampler->getLatencyInSamples());
}

void VorlaZoralClipperProcessor::clampEqFrequenciesToNyquist (double oversampledRate)
{
    // The limit is half the rate minus 1 Hz, so 48000 Hz gives 23999 Hz. For a rate of 1 or below,
    // -0.5 is used, which lowers every frequency above it.
    const float limit = oversampledRate > 1.0 ? (float) (oversampledRate * 0.5 - 1.0) : -0.5f;

    for (auto& row : bandParamTable)
    {
        for (int band = 0; band < vorla::numBandsPerStrip; ++band)
        {
            auto* freq = row[(size_t) bandParamIndex (band, vorla::bandFieldFreqHz)];

            // Bands whose frequency parameter is missing are skipped.
            if (freq == nullptr)
                continue;

            const float current = freq->convertFrom0to1 (freq->getValue());

            if (current > limit)
            {
                const auto& range = freq->getNormalisableRange();
                // snapToLegalValue fits the limit to the parameter's range before it is normalised
                // and written.
                freq->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (limit)));
            }
        }
    }
}

bool VorlaZoralClipperProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& input = layouts.getMainInputChannelSet();
    const auto& output = layouts.getMainOutputChannelSet();

    // Main input and output must carry the same layout, and only mono or stereo is accepted.
    if (output != input)
        return false;

    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* VorlaZoralClipperProcessor::createEditor()
{
    // The caller takes ownership of the returned editor.
    return new VorlaZoralClipperEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Entry point the JUCE plug-in wrappers call to create each instance; the caller owns it.
    return new VorlaZoralClipperProcessor();
}
