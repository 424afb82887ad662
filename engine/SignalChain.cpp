/*
 * Runs one oversampled block through the whole effect: the input peak and gain, the input EQ, then
 * the clip and saturation either in place (path A) or through the delta split with its two EQ
 * banks (path B). After that come the output EQ, the output gain with metering and the final clip,
 * the level-change overlay and, while the editor is active, the analyser and scope rings. Controls
 * arrive as one value per tick. The saturation memories, the EQ banks and the level state carry
 * over between blocks. The published records follow the ordering rules of PublishedEngineData.h.
 */
#include "engine/ClipperKernel.h"
#include "engine/VorlaZoralClipperProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using vorla::ControlIndex;

// The tick values the clipper and the saturation stage share.
vorla::SaturationTick makeTick (const std::array<const float*, vorla::numControls>& controls, int t, bool saturationBypass)
{
    // Reads index t of each per-tick control array; saturationBypass goes straight to
    // saturationWeights, which then returns the pass-through blend.
    vorla::SaturationTick tick;
    tick.threshold = vorla::makeThresholdValues (controls[vorla::controlThreshold][t]);
    tick.weights = vorla::saturationWeights (controls[vorla::controlSaturationX][t], controls[vorla::controlSaturationY][t],
                                             controls[vorla::controlLinearOn][t], controls[vorla::controlJfetOn][t],
                                             controls[vorla::controlOpampOn][t], controls[vorla::controlTransformerOn][t],
                                             saturationBypass);
    tick.jfetPolarity = controls[vorla::controlJfetPolarity][t];
    tick.transformerPolarity = controls[vorla::controlTransformerPolarity][t];
    tick.opampRetro = controls[vorla::controlOpampRetro][t];
    return tick;
}

// Whether the tick values may be computed once and reused for the whole
// block: every control they depend on holds from the first to the last tick.
// The controls are linear ramps followed by constants, so equal ends mean
// equal values throughout.
bool tickValuesHold (const std::array<const float*, vorla::numControls>& controls, int ticks)
{
    static constexpr ControlIndex dependencies[] = {
        vorla::controlThreshold, vorla::controlSaturationX, vorla::controlSaturationY,
        vorla::controlLinearOn, vorla::controlJfetOn, vorla::controlOpampOn, vorla::controlTransformerOn,
        vorla::controlJfetPolarity, vorla::controlTransformerPolarity, vorla::controlOpampRetro
    };

    // Only the first and last ticks are compared, and the negated equality treats a NaN end as a
    // change; ticks must be at least 1, which processCore ensures.
    for (auto index : dependencies)
        if (! (controls[index][0] == controls[index][ticks - 1]))
            return false;

    return true;
}

// A published level that is always a finite number.
float publishable (float value) noexcept
{
    // value == value is false only for NaN, which publishes as 0; positive infinity is capped at
    // the largest float.
    return value == value ? std::min (value, std::numeric_limits<float>::max()) : 0.0f;
}

void mixToMono (const juce::AudioBuffer<float>& buffer, int nch, int m, float* destination)
{
    const float* left = buffer.getReadPointer (0);

    // Each channel is added at half gain, so a signal equal in both reads at its own level; a mono
    // block, or a one-channel buffer, copies the left channel.
    if (nch == 2 && buffer.getNumChannels() > 1)
    {
        juce::FloatVectorOperations::multiply (destination, left, 0.5f, m);
        juce::FloatVectorOperations::addWithMultiply (destination, buffer.getReadPointer (1), 0.5f, m);
    }
    else
    {
        juce::FloatVectorOperations::copy (destination, left, m);
    }
}

} // namespace

void VorlaZoralClipperProcessor::processCore (juce::AudioBuffer<float>& buffer, int m, int nch, int k,
                                              const std::array<const float*, vorla::numControls>& controls,
                                              bool saturationBypass, bool deltaEqInactive)
{
    // A tick spans factor = 2^k samples: with k 2 and m 512, factor is 4 and there are 128 ticks,
    // tick t covering samples 4t to 4t+3. With k 0 every sample is a tick.
    const int factor = 1 << k;
    const int ticks = k > 0 ? m / factor : m;

    // An empty block, one shorter than a tick, or no channel updates nothing, meters included; the
    // check also keeps index ticks − 1 valid below.
    if (m <= 0 || ticks <= 0 || nch < 1)
        return;

    // The share of a 300 ms one-pole step that this block covers.
    const float levelCoefficient = 1.0f - std::exp ((float) (-(double) m / ((double) factor * preparedSampleRate * 0.3)));

    const bool markedClear = buffer.hasBeenCleared();
    float* const* channels = buffer.getArrayOfWritePointers();

    // Peak before the input gain (a buffer marked clear counts 0), the gain
    // (one multiplication when it holds over the block), the input meters.
    const float* inputGain = controls[vorla::controlInputGain];
    const bool inputGainHolds = inputGain[0] == inputGain[ticks - 1];
    float inputPeak = 0.0f;
    float inputMeter[2] = {};

    for (int channel = 0; channel < nch; ++channel)
    {
        float* samples = channels[channel];

        // The raw peak before gain feeds the level-change ratio; a buffer marked clear counts as
        // silent without being read.
        if (! markedClear)
            inputPeak = std::max (inputPeak, vorla::peakMagnitude (samples, m));

        // Equal end values mean a constant gain over the block, so one scale-and-peak pass serves;
        // otherwise the gain goes on per tick and the peak is taken afterwards.
        if (inputGainHolds)
        {
            inputMeter[channel] = vorla::scaleAndMeasure (samples, m, inputGain[0]);
        }
        else
        {
            vorla::applyHeldGains (samples, m, k, inputGain);
            inputMeter[channel] = vorla::peakMagnitude (samples, m);
        }
    }

    blockInputPeak = inputPeak;
    meterPeaks.inputLeft.store (publishable (inputMeter[0]), std::memory_order_relaxed);
    // A mono block shows its one meter on both sides.
    meterPeaks.inputRight.store (publishable (nch > 1 ? inputMeter[1] : inputMeter[0]), std::memory_order_relaxed);

    const auto runBank = [ticks, factor] (EqFilterBank& bank, float* const* data, int numChannels, int numSamples)
    {
        // Coefficients are refreshed when dirty even while the strip is bypassed, so a strip that
        // is switched back on starts with current settings.
        if (bank.dirty)
            bank.updateCoefficients();

        if (! bank.stripBypassed)
            bank.process (data, numChannels, numSamples, ticks, factor);
    };

    runBank (inputEqBank, channels, nch, m);

    const bool feedEditor = editorActive.load (std::memory_order_relaxed);
    auto& dryMix = analysisBlockBuffers[0];
    auto& processedMix = analysisBlockBuffers[1];
    const bool analysisBuffersFit = dryMix.size() >= (size_t) m && processedMix.size() >= (size_t) m;

    // The dry tap is taken after the input gain and input EQ, before clipping. It is taken only
    // while the editor is active and the block buffers hold m samples.
    if (feedEditor && analysisBuffersFit)
        mixToMono (buffer, nch, m, dryMix.data());

    // Clip stage and saturation. When no control moves over the block, the
    // whole block is one run of constant values; otherwise each tick is.
    const bool reuseTickValues = tickValuesHold (controls, ticks);
    const float* deltaGain = controls[vorla::controlDelta];
    const float* phat = controls[vorla::controlPhat];
    const float* phat2 = controls[vorla::controlPhat2];
    // A single run also needs delta, phat and phat2 to hold, since segmentForTick refreshes those
    // on every tick even when the tick itself is reused.
    const bool oneRun = reuseTickValues && deltaGain[0] == deltaGain[ticks - 1]
                        && phat[0] == phat[ticks - 1] && phat2[0] == phat2[ticks - 1];

    vorla::ClipSegment segment;
    // Tick 0 is built once; while reuseTickValues holds it serves every tick.
    segment.tick = makeTick (controls, 0, saturationBypass);

    // Returns the one shared segment, so each call overwrites what the previous call returned; the
    // caller uses it before asking for the next tick.
    const auto segmentForTick = [&] (int t) -> const vorla::ClipSegment&
    {
        if (! reuseTickValues && t > 0)
            segment.tick = makeTick (controls, t, saturationBypass);

        segment.delta = deltaGain[t];
        segment.phat = phat[t];
        segment.phat2 = phat2[t];
        return segment;
    };

    // Path A clips and saturates in place. Path B first splits the signal through the delta pass
    // into positive, negative and whole buffers, equalises the two signed parts, then clips using
    // them.
    if (deltaEqInactive)
    {
        if (oneRun)
            vorla::runClipPathA (channels, nch, 0, m, segmentForTick (0), saturationStates);
        else
            for (int t = 0; t < ticks; ++t)
                vorla::runClipPathAPerSample (channels, nch, t * factor, factor, segmentForTick (t), saturationStates);
    }
    else
    {
        float* const* positive = deltaBuffers[0].getArrayOfWritePointers();
        float* const* negative = deltaBuffers[1].getArrayOfWritePointers();
        float* const* whole = deltaBuffers[2].getArrayOfWritePointers();

        if (oneRun)
        {
            vorla::runDeltaPass (channels, nch, 0, m, segment.tick.threshold, phat[0], positive, negative, whole);
        }
        else
        {
            // The delta pass takes only the threshold and phat, so the threshold is the only tick
            // value rebuilt here.
            auto threshold = segment.tick.threshold;

            for (int t = 0; t < ticks; ++t)
            {
                if (! reuseTickValues && t > 0)
                    threshold = vorla::makeThresholdValues (controls[vorla::controlThreshold][t]);

                vorla::runDeltaPassPerSample (channels, nch, t * factor, factor, threshold, phat[t], positive, negative, whole);
            }
        }

        // The two delta banks share their settings: they run side by side.
        if (! deltaPositiveEqBank.stripBypassed && ! deltaNegativeEqBank.stripBypassed)
        {
            // processTogether does not go through runBank, so dirty coefficients are refreshed
            // here first.
            for (auto* bank : { &deltaPositiveEqBank, &deltaNegativeEqBank })
                if (bank->dirty)
                    bank->updateCoefficients();

            EqFilterBank::processTogether (deltaPositiveEqBank, positive, deltaNegativeEqBank, negative, nch, m, ticks, factor);
        }
        else
        {
            runBank (deltaPositiveEqBank, positive, nch, m);
            runBank (deltaNegativeEqBank, negative, nch, m);
        }

        if (oneRun)
            vorla::runClipPathB (channels, nch, 0, m, segmentForTick (0), positive, negative, whole, saturationStates);
        else
            for (int t = 0; t < ticks; ++t)
                vorla::runClipPathBPerSample (channels, nch, t * factor, factor, segmentForTick (t),
                                              positive, negative, whole, saturationStates);
    }

    runBank (outputEqBank, channels, nch, m);

    // Output gain, output meters and the final clip to [-1, 1] in one pass
    // (the meters see the signal before the clip).
    const float* outputGain = controls[vorla::controlOutputGain];
    const bool outputGainHolds = outputGain[0] == outputGain[ticks - 1];
    float outputMeter[2] = {};
    bool overflowed = false;

    for (int channel = 0; channel < nch; ++channel)
    {
        float* samples = channels[channel];

        // A moving gain is applied per tick here, and the pass below then scales by 1; a held gain
        // is folded into that pass.
        if (! outputGainHolds)
            vorla::applyHeldGains (samples, m, k, outputGain);

        // The call sits left of || so it runs for every channel; with overflowed first, the
        // channels after an overflow would skip their gain, meter and clip.
        overflowed = vorla::scaleMeasureAndClip (samples, m, outputGainHolds ? outputGain[0] : 1.0f, outputMeter[channel])
                     || overflowed;
    }

    const float outputLeft = outputMeter[0];
    const float outputRight = nch > 1 ? outputMeter[1] : outputLeft;
    meterPeaks.outputLeft.store (publishable (outputLeft), std::memory_order_relaxed);
    meterPeaks.outputRight.store (publishable (outputRight), std::memory_order_relaxed);
    blockOutputPeak = std::max (outputLeft, outputRight);

    // Level change: held extremes and a smoothed mean of the block's output to
    // input peak ratio. Peaks that are not finite (an overflow) count as silence.
    auto& level = levelChangeState;
    const bool peaksUsable = std::isfinite (blockInputPeak) && std::isfinite (blockOutputPeak);
    float nextMax, nextMin, nextMean;

    // Example: an output peak of 0.5 against an input peak of 1 gives about −6.02 dB. A min above
    // that snaps to it, while the max and the mean move by levelCoefficient. With m 512, factor 4
    // and preparedSampleRate 48000, that is 1 − e^(−512/57600) ≈ 0.00885.
    if (peaksUsable && blockInputPeak > 1.0e-8f)
    {
        // The 1e-12 terms keep the logarithm finite, and the ±24 dB limit bounds the overlay.
        const float ratioDb = juce::jlimit (-24.0f, 24.0f,
                                            20.0f * std::log10 ((blockOutputPeak + 1.0e-12f) / (blockInputPeak + 1.0e-12f)));
        nextMax = ratioDb > level.maxDb ? ratioDb : level.maxDb + (0.0f - level.maxDb) * levelCoefficient;
        nextMin = ratioDb < level.minDb ? ratioDb : level.minDb + (0.0f - level.minDb) * levelCoefficient;
        nextMean = level.meanDb + (ratioDb - level.meanDb) * levelCoefficient;
    }
    else
    {
        // A silent or non-finite block lets all three values decay toward 0 dB instead of
        // freezing.
        nextMax = level.maxDb + (0.0f - level.maxDb) * levelCoefficient;
        nextMin = level.minDb + (0.0f - level.minDb) * levelCoefficient;
        nextMean = level.meanDb + (0.0f - level.meanDb) * levelCoefficient;
    }

    // The held max stays at 0 or above and the held min at 0 or below, as LevelChangeOverlay
    // describes.
    level.maxDb = nextMax > 0.0f ? nextMax : 0.0f;
    level.minDb = nextMin < 0.0f ? nextMin : 0.0f;
    level.meanDb = nextMean;
    levelChangeOverlay.publish (level.maxDb, level.minDb, level.meanDb);

    // Without this, the saturation memories would carry non-finite values into the next block;
    // this method sets signalOverflowed and never clears it.
    if (overflowed)
    {
        saturationStates.clearNonFinite();
        signalOverflowed = true;

        // Whatever overflowed before the final clip may sit in the dry tap too.
        if (feedEditor && analysisBuffersFit)
            vorla::zeroNonFinite (dryMix.data(), m);
    }

    if (feedEditor)
    {
        if (analysisBuffersFit)
            mixToMono (buffer, nch, m, processedMix.data());

        // ringSize and mask are reloaded every block since a re-preparation may change them; the
        // ring storage itself never moves.
        const int ringSize = analysisFifo.ringSize.load (std::memory_order_relaxed);
        const int mask = analysisFifo.mask.load (std::memory_order_relaxed);
        const int position = vorla::writeStereoRing (analysisFifo.dryRing.data(), analysisFifo.processedRing.data(),
                                                     analysisFifo.writePosition.load (std::memory_order_relaxed),
                                                     ringSize, mask, analysisBuffersFit ? dryMix.data() : nullptr,
                                                     analysisBuffersFit ? processedMix.data() : nullptr, m);
        // Release order publishes the position only after its samples are written, so a reader
        // that loads it with acquire sees them.
        analysisFifo.writePosition.store (position, std::memory_order_release);

        // The scope takes the final clipped output; a mono block writes its one channel into both
        // rings.
        const int scopePosition = vorla::writeStereoRing (scopeHistory.left.data(), scopeHistory.right.data(),
                                                          scopeHistory.writeIndex.load (std::memory_order_relaxed),
                                                          ScopeHistory::ringSize, ScopeHistory::ringMask,
                                                          channels[0], nch > 1 ? channels[1] : channels[0], m);
        scopeHistory.writeIndex.store (scopePosition, std::memory_order_release);
    }
}
