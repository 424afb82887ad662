/*
 * Prepares, resets and runs the clipper's per-block audio path. prepareToPlay sizes every buffer
 * for 8x oversampling of the announced block, builds the 2x, 4x and 8x oversamplers, makes the
 * smoothers ramp over one block and snaps them to the parameters. Each processBlock then refreshes
 * the smoother targets and re-rates the EQ banks, saturation filter and analysis FFT when the
 * oversampling choice has changed. It syncs the four EQ banks from their parameter strips, fills
 * per-sample control buffers from the smoothers, and runs processCore on the host buffer or on the
 * upsampled block. When signalOverflowed is set after processCore, the filter memories are reset.
 */
#include "engine/VorlaZoralClipperProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The float comparison smoothers use to decide whether a target is new:
// within one float epsilon relative (or the smallest normal absolute).
bool approximatelyEqual (float a, float b) noexcept
{
    // Values that are not finite compare exactly, so an infinity equals only itself and a NaN
    // equals nothing; a NaN target is therefore always treated as new.
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    // Example: a = 1, b = 1 + 1e-7 gives a difference below epsilon (about 1.19e-7) times 1, so
    // the two are equal; the absolute floor covers values near zero, where the relative test would
    // demand exact equality.
    const float difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
        || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

// Takes the parameter's value into `current` when it moved by more than the
// larger of `floor` and `relative` times the larger magnitude (so that the
// jitter of a host's normalised round trip rebuilds nothing); returns whether
// it did.
bool takeIfMoved (const ParameterView& parameter, float& current, float floor, float relative) noexcept
{
    // A missing parameter leaves current untouched and reports no change.
    if (! parameter.exists())
        return false;

    const float value = parameter.plain();
    // Example with the frequency settings (floor 0.015, relative 1.25e-4) at 1000 Hz: tolerance =
    // max(0.015, 0.125) = 0.125 Hz, so 1000.1 is ignored and 1000.2 is taken.
    const float tolerance = std::max (floor, relative * std::max (std::abs (value), std::abs (current)));

    // Written as a negated comparison so that a NaN value counts as unmoved and is never taken.
    if (! (std::abs (value - current) > tolerance))
        return false;

    current = value;
    return true;
}

int oversamplingIndexOf (const ParameterView& parameter)
{
    // Clamped to 0..3 so that 1 << index gives factors 1, 2, 4 or 8; without the parameter there
    // is no oversampling.
    return parameter.exists() ? juce::jlimit (0, 3, parameter.index()) : 0;
}
} // namespace

// With snap (from prepareToPlay) every smoother jumps straight to its value; otherwise only
// targets that differ beyond float rounding are set, so a ramp already in progress toward an
// unchanged value is not restarted.
void VorlaZoralClipperProcessor::refreshTargetsFromParameters (bool snap)
{
    const auto set = [this, snap] (int index, float value)
    {
        auto& smoother = parameterSmoothers[(size_t) index];

        if (snap)
            smoother.setCurrentAndTargetValue (value);
        else if (! approximatelyEqual (value, smoother.getTargetValue()))
            smoother.setTargetValue (value);
    };

    // Saturation amounts are limited to [0, 1] when ramping; a snap takes the raw value.
    const auto unitOrRaw = [snap] (float v) { return snap ? v : juce::jlimit (0.0f, 1.0f, v); };

    const auto& v = audioParameters;

    // Levels are converted from dB to linear gain before smoothing, so each ramp is linear in
    // gain; -100 dB and below gives 0.
    if (v.inputGainDb.exists())
        set (smootherInputGain, vorla::gainFromDecibels (v.inputGainDb.plain()));
    if (v.outputGainDb.exists())
        set (smootherOutputGain, vorla::gainFromDecibels (v.outputGainDb.plain()));
    if (v.delta.exists())
        set (smootherDelta, vorla::gainFromDecibels (v.delta.plain()));
    if (v.threshold.exists())
        set (smootherThreshold, vorla::gainFromDecibels (v.threshold.plain()));
    if (v.saturationX.exists())
        set (smootherSaturationX, unitOrRaw (v.saturationX.plain()));
    if (v.saturationY.exists())
        set (smootherSaturationY, unitOrRaw (v.saturationY.plain()));
    // Each mute becomes an on level of 1 or 0, so toggling it ramps the stage in or out over the
    // smoother's ramp time.
    if (v.linearMute.exists())
        set (smootherLinearOn, v.linearMute.isOn() ? 0.0f : 1.0f);
    if (v.jfetMute.exists())
        set (smootherJfetOn, v.jfetMute.isOn() ? 0.0f : 1.0f);

    if (v.opampMode.exists())
    {
        // Modes 0 and 1 keep the opamp stage on and mode 1 also turns on retro; mode 2 or above
        // turns the stage off.
        const int mode = effectiveOpampMode();
        set (smootherOpampOn, mode < 2 ? 1.0f : 0.0f);
        set (smootherOpampRetro, mode == 1 ? 1.0f : 0.0f);
    }

    if (v.xfmrMute.exists())
        set (smootherTransformerOn, v.xfmrMute.isOn() ? 0.0f : 1.0f);
    // Flips become polarity factors of -1 or 1, so a toggle ramps through 0.
    if (v.jfetFlip.exists())
        set (smootherJfetPolarity, v.jfetFlip.isOn() ? -1.0f : 1.0f);
    if (v.xfmrFlip.exists())
        set (smootherTransformerPolarity, v.xfmrFlip.isOn() ? -1.0f : 1.0f);

    if (v.foldMode.exists())
    {
        // Fold 0 turns both Phat amounts off, 1 turns on Phat only, and 2 turns on both.
        const int fold = v.foldMode.index();
        set (smootherPhat, fold != 0 ? 1.0f : 0.0f);
        set (smootherPhat2, fold == 2 ? 1.0f : 0.0f);
    }
}

void VorlaZoralClipperProcessor::updateSaturationFilterCoefficients (double oversampledRate)
{
    saturationStates.coefficients = vorla::saturationCoefficientsFor (oversampledRate);
}

void VorlaZoralClipperProcessor::setAnalysisFftSizeForRate (double oversampledRate)
{
    // The FFT size follows the oversampled rate; example: 48 kHz at 4x is 192000 Hz, giving 65536
    // points and a read length of 98304.
    const int fftSize = vorla::analysisFftSizeFor (oversampledRate);
    analysisFifo.fftSize.store (fftSize, std::memory_order_relaxed);
    analysisFifo.readLength.store (fftSize + fftSize / 2, std::memory_order_relaxed);
    // A non-positive rate publishes 48000 instead.
    analysisFifo.sampleRate.store (oversampledRate > 0.0 ? oversampledRate : 48000.0, std::memory_order_relaxed);

    // The ring is cleared and the write position zeroed so that the analysis never mixes samples
    // taken at the old rate.
    const int ringSize = analysisFifo.ringSize.load (std::memory_order_relaxed);

    if (ringSize > 0)
    {
        std::fill_n (analysisFifo.dryRing.data(), ringSize, 0.0f);
        std::fill_n (analysisFifo.processedRing.data(), ringSize, 0.0f);
    }

    analysisFifo.writePosition.store (0, std::memory_order_relaxed);
}

void VorlaZoralClipperProcessor::zeroPublishedLevels()
{
    meterPeaks.clear();
    blockInputPeak = 0.0f;
    blockOutputPeak = 0.0f;
    levelChangeState = {};
    levelChangeOverlay.clear();
}

void VorlaZoralClipperProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host that announces no usable rate gets the default one rather than
    // divisions by zero further down.
    if (! (sampleRate > 0.0 && std::isfinite (sampleRate)))
        sampleRate = 48000.0;

    // Stays 0 until the rates below are applied; processBlock compares the factor stored at the
    // end with the parameter to detect a change.
    currentOversamplingFactor = 0;
    preparedSampleRate = sampleRate;
    // Every buffer is sized for this many samples at 8x; an absurd announcement
    // is capped (longer blocks are still served, by growing the buffers).
    preparedBlockSize = juce::jlimit (1, maxPreparedBlockSize, maximumExpectedSamplesPerBlock);
    maxOversampledBlockSize = 8 * preparedBlockSize;

    // At least one channel and at most two, whatever the host announces.
    const int channels = juce::jmax (getTotalNumInputChannels(), 1);
    preparedChannelCount = juce::jmin (channels, 2);

    // k = 1..3 builds the 2x, 4x and 8x oversamplers at index k - 1, with half-band polyphase IIR
    // filters at maximum quality and no rounding to an integer latency.
    for (int k = 1; k <= 3; ++k)
    {
        auto& oversampler = oversamplers[(size_t) (k - 1)];
        oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
            (size_t) preparedChannelCount, (size_t) k,
            juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        oversampler->initProcessing ((size_t) preparedBlockSize);
        oversampler->reset();
    }

    // Records the block length the oversamplers were initialised for; processBlock re-initialises
    // them when a longer block arrives.
    oversamplerBlockSize = preparedBlockSize;

    const int latency = getOversamplingLatencySamples();

    // The host is told only when the latency differs.
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    // Smoothers ramp over one prepared block: 512 samples at 48 kHz is about 10.7 ms.
    const double rampSeconds = sampleRate > 1.0 ? (double) preparedBlockSize / sampleRate : (double) preparedBlockSize;

    for (auto& smoother : parameterSmoothers)
        smoother.reset (sampleRate, rampSeconds);

    // Snapping makes the first block start at the current settings instead of ramping from the
    // smoothers' previous values.
    refreshTargetsFromParameters (true);

    saturationStates.clear();

    // Banks are prepared for up to 8x blocks at the 8x rate; the rate actually in use is set
    // further down.
    for (auto* bank : { &inputEqBank, &deltaPositiveEqBank, &deltaNegativeEqBank, &outputEqBank })
        bank->prepare (preparedChannelCount, 8 * preparedBlockSize, preparedBlockSize, 8.0 * sampleRate, sampleRate);

    const int ringSize = vorla::analysisRingSizeFor (sampleRate);
    analysisFifo.ringSize.store (ringSize, std::memory_order_relaxed);
    // The ring size is a power of two, so the mask wraps positions for writeStereoRing.
    analysisFifo.mask.store (ringSize - 1, std::memory_order_relaxed);
    std::fill (analysisFifo.dryRing.begin(), analysisFifo.dryRing.end(), 0.0f);
    std::fill (analysisFifo.processedRing.begin(), analysisFifo.processedRing.end(), 0.0f);
    analysisFifo.writePosition.store (0, std::memory_order_relaxed);

    const int factor = 1 << oversamplingIndexOf (audioParameters.oversampling);
    const double oversampledRate = factor * sampleRate;
    clampEqFrequenciesToNyquist (oversampledRate);

    setAnalysisFftSizeForRate (oversampledRate);

    for (auto* bank : { &inputEqBank, &deltaPositiveEqBank, &deltaNegativeEqBank, &outputEqBank })
        bank->setSampleRate (oversampledRate);

    updateSaturationFilterCoefficients (oversampledRate);
    // Stored last, after every rate-dependent object has been set for this factor.
    currentOversamplingFactor = factor;

    for (int i = 0; i < vorla::numControls; ++i)
        controlBuffers[(size_t) i].assign ((size_t) preparedBlockSize, vorla::controlFillValues[i]);

    for (auto& deltaBuffer : deltaBuffers)
    {
        deltaBuffer.setSize (preparedChannelCount, maxOversampledBlockSize);
        deltaBuffer.clear();
    }

    for (auto& analysisBuffer : analysisBlockBuffers)
        analysisBuffer.assign ((size_t) maxOversampledBlockSize, 0.0f);

    // Meters and scope start from silence after a new preparation.
    zeroPublishedLevels();
    std::fill (scopeHistory.left.begin(), scopeHistory.left.end(), 0.0f);
    std::fill (scopeHistory.right.begin(), scopeHistory.right.end(), 0.0f);
    scopeHistory.writeIndex.store (0, std::memory_order_relaxed);
}

// Only filter state is cleared here; allocations stay for the next prepareToPlay.
void VorlaZoralClipperProcessor::releaseResources()
{
    for (auto& oversampler : oversamplers)
        if (oversampler != nullptr)
            oversampler->reset();

    saturationStates.clear();
}

// A reset stops the banks' glides where they are; marking them dirty lets the
// next block glide on to the bands' settings instead of staying half way.
void VorlaZoralClipperProcessor::resetEqBanks()
{
    for (auto* bank : { &inputEqBank, &deltaPositiveEqBank, &deltaNegativeEqBank, &outputEqBank })
    {
        bank->reset();
        bank->dirty = true;
    }
}

// Clears all signal memories and meters without touching allocations or the oversampling factor.
void VorlaZoralClipperProcessor::reset()
{
    saturationStates.clear();

    resetEqBanks();

    for (auto& oversampler : oversamplers)
        if (oversampler != nullptr)
            oversampler->reset();

    zeroPublishedLevels();
}

void VorlaZoralClipperProcessor::recoverFromNonFiniteSignal (int k)
{
    saturationStates.clear();

    resetEqBanks();

    // k is the oversampling index: k - 1 picks the oversampler in use, and k = 0 has none to
    // reset.
    if (k > 0 && oversamplers[(size_t) (k - 1)] != nullptr)
        oversamplers[(size_t) (k - 1)]->reset();

    // Cleared so the next block runs normally.
    signalOverflowed = false;
}

// Strip 0 feeds the input bank, 1 both delta banks and 2 the output bank; field 0 of a row is the
// strip bypass.
void VorlaZoralClipperProcessor::syncEqBankFromParameters (EqFilterBank& bank, int strip)
{
    const auto& row = audioParameters.bands[(size_t) strip];

    if (row[0].exists())
        bank.stripBypassed = row[0].isOn();

    for (int b = 0; b < vorla::numBandsPerStrip; ++b)
    {
        const auto parameter = [&row, b] (int field) -> const ParameterView& { return row[(size_t) bandParamIndex (b, field)]; };
        auto& band = bank.bands[(size_t) b];

        const auto& inUse = parameter (vorla::bandFieldInUse);
        const auto& bypass = parameter (vorla::bandFieldBypass);

        if (inUse.exists() && bypass.exists())
        {
            // A band is off when it is not in use or is bypassed; active sections are rebuilt only
            // when that state flips.
            const bool off = ! inUse.isOn() || bypass.isOn();

            if (off != bank.bandOff[(size_t) b])
            {
                bank.bandOff[(size_t) b] = off;
                bank.rebuildActiveSections();
            }
        }

        if (const auto& typeParameter = parameter (vorla::bandFieldType); typeParameter.exists())
        {
            // Types are clamped to 0..6; a type change marks the band's structure as changed as
            // well as the bank as dirty.
            const int type = juce::jlimit (0, 6, typeParameter.index());

            if (type != band.type)
            {
                band.type = type;
                bank.structureChanged[(size_t) b] = true;
                bank.dirty = true;
            }
        }

        if (takeIfMoved (parameter (vorla::bandFieldFreqHz), band.freqHz, 0.015f, 1.25e-4f))
            bank.dirty = true;

        if (const auto& gainParameter = parameter (vorla::bandFieldGainDb); gainParameter.exists())
        {
            const float gain = gainParameter.plain();

            // Gain uses a fixed 1e-4 dB tolerance instead of takeIfMoved.
            if (std::abs (gain - band.gainDb) >= 1.0e-4f)
            {
                band.gainDb = gain;
                bank.dirty = true;
            }
        }

        if (takeIfMoved (parameter (vorla::bandFieldQ), band.q, 0.00125f, 1.5e-4f))
            bank.dirty = true;

        if (const auto& slopeParameter = parameter (vorla::bandFieldSlopeOrder); slopeParameter.exists())
        {
            // The slope index counts from 0, so index 0 means order 1; orders are clamped to 1..8,
            // and only low and high passes treat a new order as a change of structure.
            const int order = juce::jlimit (1, 8, slopeParameter.index() + 1);

            if (order != band.slopeOrder)
            {
                band.slopeOrder = order;
                bank.dirty = true;

                if (band.type == vorla::bandTypeLowPass || band.type == vorla::bandTypeHighPass)
                    bank.structureChanged[(size_t) b] = true;
            }
        }
    }
}

// Inactive when the delta strip is bypassed or no band is both in use and not bypassed; a missing
// in-use flag counts as unused, and a missing bypass as not bypassed.
bool VorlaZoralClipperProcessor::isDeltaEqInactive() const
{
    const auto& row = audioParameters.bands[1];

    if (row[0].exists() && row[0].isOn())
        return true;

    for (int b = 0; b < vorla::numBandsPerStrip; ++b)
    {
        const auto& inUse = row[(size_t) bandParamIndex (b, vorla::bandFieldInUse)];
        const auto& bypass = row[(size_t) bandParamIndex (b, vorla::bandFieldBypass)];

        if (inUse.exists() && inUse.isOn() && ! (bypass.exists() && bypass.isOn()))
            return false;
    }

    return true;
}

void VorlaZoralClipperProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    midiMessages.clear();

    // The audio passes untouched; the level-change overlay decays by 10 % per block, e.g. 6 dB
    // becomes 5.4 dB, then about 2.1 dB after ten blocks.
    if (audioParameters.pluginBypass.exists() && audioParameters.pluginBypass.isOn())
    {
        blockInputPeak = 0.0f;
        blockOutputPeak = 0.0f;
        levelChangeState.maxDb *= 0.9f;
        levelChangeState.minDb *= 0.9f;
        levelChangeState.meanDb *= 0.9f;
        levelChangeOverlay.publish (levelChangeState.maxDb, levelChangeState.minDb, levelChangeState.meanDb);
        return;
    }

    refreshTargetsFromParameters (false);

    const int k = oversamplingIndexOf (audioParameters.oversampling);
    const int factor = 1 << k;

    // The factor can change between blocks; the banks, saturation filter and analysis follow it
    // before any audio runs.
    if (factor != currentOversamplingFactor)
    {
        const double oversampledRate = factor * preparedSampleRate;

        for (auto* bank : { &inputEqBank, &deltaPositiveEqBank, &deltaNegativeEqBank, &outputEqBank })
            bank->setSampleRate (oversampledRate);

        updateSaturationFilterCoefficients (oversampledRate);
        currentOversamplingFactor = factor;
        setAnalysisFftSizeForRate (oversampledRate);
    }

    // Both delta banks read strip 1.
    syncEqBankFromParameters (inputEqBank, 0);
    syncEqBankFromParameters (deltaPositiveEqBank, 1);
    syncEqBankFromParameters (deltaNegativeEqBank, 1);
    syncEqBankFromParameters (outputEqBank, 2);

    const int n = buffer.getNumSamples();

    // Nothing to do for an empty block, a buffer without channels, or (against
    // a host that skips preparation) before the first prepareToPlay.
    if (n <= 0 || buffer.getNumChannels() < 1 || oversamplers[0] == nullptr)
        return;

    // A block whose oversampled length would not fit an int is left as it is.
    if (n > std::numeric_limits<int>::max() / 8)
        return;

    // Limited to the prepared channel count: a stereo buffer after a mono preparation processes
    // the left channel only.
    const int nch = juce::jmin (juce::jlimit (1, 2, buffer.getNumChannels()), preparedChannelCount);

    // Channels beyond those processed are silenced.
    if (! buffer.hasBeenCleared())
        for (int channel = nch; channel < buffer.getNumChannels(); ++channel)
            buffer.clear (channel, 0, n);

    // Samples that are not finite numbers would poison every filter memory
    // downstream; they enter the chain as silence.
    for (int channel = 0; channel < nch; ++channel)
        if (vorla::containsNonFinite (buffer.getReadPointer (channel), n))
            vorla::zeroNonFinite (buffer.getWritePointer (channel), n);

    // A block longer than prepared grows the control buffers; new elements take the fill values.
    if (controlBuffers[0].size() < (size_t) n)
        for (int i = 0; i < vorla::numControls; ++i)
            controlBuffers[(size_t) i].resize ((size_t) n, vorla::controlFillValues[i]);

    // Maps each control index to the smoother that feeds it.
    static constexpr int smootherForControl[vorla::numControls] = {
        smootherThreshold, smootherInputGain, smootherOutputGain, smootherDelta,
        smootherSaturationX, smootherSaturationY, smootherLinearOn, smootherJfetOn,
        smootherOpampOn, smootherTransformerOn, smootherJfetPolarity, smootherTransformerPolarity,
        smootherOpampRetro, smootherPhat, smootherPhat2
    };

    std::array<const float*, vorla::numControls> controls {};

    for (int i = 0; i < vorla::numControls; ++i)
    {
        auto& values = controlBuffers[(size_t) i];
        // One value per host sample is filled even when oversampling, so control buffers hold n
        // values, not m.
        vorla::fillSmoothedValues (parameterSmoothers[(size_t) smootherForControl[i]], n, values.data());
        controls[(size_t) i] = values.data();
    }

    const bool deltaEqInactive = isDeltaEqInactive();
    const bool saturationBypass = audioParameters.saturationBypass.exists() && audioParameters.saturationBypass.isOn();

    // Example: 512 host samples at 8x gives 4096 oversampled samples.
    const int m = n * factor;

    if (deltaBuffers[0].getNumSamples() < m)
        for (auto& deltaBuffer : deltaBuffers)
            deltaBuffer.setSize (preparedChannelCount, m);

    for (auto& analysisBuffer : analysisBlockBuffers)
        if (analysisBuffer.size() < (size_t) m)
            analysisBuffer.resize ((size_t) m, 0.0f);

    if (k == 0)
    {
        processCore (buffer, n, nch, 0, controls, saturationBypass, deltaEqInactive);
    }
    else
    {
        // Every oversampler is re-initialised for the longer block; the reset loses their filter
        // state once.
        if (oversamplerBlockSize < n)
        {
            for (auto& oversampler : oversamplers)
            {
                oversampler->initProcessing ((size_t) n);
                oversampler->reset();
            }

            oversamplerBlockSize = n;
        }

        auto& oversampler = *oversamplers[(size_t) (k - 1)];
        // Wraps only the processed channels of the host buffer.
        juce::dsp::AudioBlock<float> hostBlock (buffer.getArrayOfWritePointers(), (size_t) nch, (size_t) n);
        auto upsampled = oversampler.processSamplesUp (hostBlock);

        // For mono the second pointer is null; the view refers to the upsampled channels without
        // copying them.
        float* channels[2] = { upsampled.getChannelPointer (0), nch > 1 ? upsampled.getChannelPointer (1) : nullptr };
        juce::AudioBuffer<float> view (channels, nch, m);
        processCore (view, m, nch, k, controls, saturationBypass, deltaEqInactive);

        // Downsamples back into the host buffer in place.
        oversampler.processSamplesDown (hostBlock);
    }

    if (signalOverflowed)
        recoverFromNonFiniteSignal (k);
}
