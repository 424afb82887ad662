/*
 * Gives tests direct access to a processor's private state and to two of its private methods,
 * through static functions that name those members directly. Each accessor returns a reference
 * into the processor it is given, so a test can read or overwrite values in place. Such references
 * stay valid only while that processor is alive. Writes go straight into the processor, with no
 * checks.
 */
#pragma once

#include "engine/VorlaZoralClipperProcessor.h"

// The tests' one way into the processor's inner state: its banks, smoothers,
// buffers, oversamplers, preparation values and the signal chain itself.
struct VorlaZoralClipperProcessorTestAccess
{
    using Processor = VorlaZoralClipperProcessor;

    // Copies of the processor's constants, so tests can use them in constant expressions.
    static constexpr int maxPreparedBlockSize = Processor::maxPreparedBlockSize;
    static constexpr int smootherInputGain = Processor::smootherInputGain;
    static constexpr int smootherThreshold = Processor::smootherThreshold;

    static EqFilterBank& inputEqBank (Processor& p) { return p.inputEqBank; }
    static EqFilterBank& deltaPositiveEqBank (Processor& p) { return p.deltaPositiveEqBank; }
    static EqFilterBank& deltaNegativeEqBank (Processor& p) { return p.deltaNegativeEqBank; }
    // auto& returns whatever type the member has, so these accessors follow any change to that
    // type without being edited.
    static auto& parameterSmoothers (Processor& p) { return p.parameterSmoothers; }
    static double& preparedSampleRate (Processor& p) { return p.preparedSampleRate; }
    static int& preparedBlockSize (Processor& p) { return p.preparedBlockSize; }
    static int& currentOversamplingFactor (Processor& p) { return p.currentOversamplingFactor; }
    static auto& oversamplers (Processor& p) { return p.oversamplers; }
    static int& oversamplerBlockSize (Processor& p) { return p.oversamplerBlockSize; }
    static int& preparedChannelCount (Processor& p) { return p.preparedChannelCount; }
    static auto& controlBuffers (Processor& p) { return p.controlBuffers; }
    static auto& deltaBuffers (Processor& p) { return p.deltaBuffers; }
    static auto& analysisBlockBuffers (Processor& p) { return p.analysisBlockBuffers; }
    static float& blockInputPeak (Processor& p) { return p.blockInputPeak; }
    static float& blockOutputPeak (Processor& p) { return p.blockOutputPeak; }
    static auto& levelChangeState (Processor& p) { return p.levelChangeState; }
    static vorla::SaturationStates& saturationStates (Processor& p) { return p.saturationStates; }

    // Passes the bank and strip straight through to the processor's own method.
    static void syncEqBankFromParameters (Processor& p, EqFilterBank& bank, int strip) { p.syncEqBankFromParameters (bank, strip); }

    static void processCore (Processor& p, juce::AudioBuffer<float>& buffer, int m, int nch, int k,
                             const std::array<const float*, vorla::numControls>& controls,
                             bool saturationBypass, bool deltaEqInactive)
    {
        // The arguments reach processCore unchanged and in the same order, with one control
        // pointer for each of vorla::numControls.
        p.processCore (buffer, m, nch, k, controls, saturationBypass, deltaEqInactive);
    }
};

using EngineAccess = VorlaZoralClipperProcessorTestAccess;
