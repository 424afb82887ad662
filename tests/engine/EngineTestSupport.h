#pragma once

#include "engine/VorlaZoralClipperProcessor.h"
#include "tests/support/EditorRenderer.h"
#include "tests/support/HeavySettings.h"
#include "tests/support/ProcessorTestAccess.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

// Helpers for tests that drive the whole processor.
namespace vorla::test
{
// The processor carries its scope rings inline, so it lives on the heap.
inline std::unique_ptr<VorlaZoralClipperProcessor> makeProcessor()
{
    return std::make_unique<VorlaZoralClipperProcessor>();
}

inline void setPlain (VorlaZoralClipperProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.parameterState.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    setPlainValue (*parameter, plainValue);
}

// One band in use and not bypassed, with the given shape.
inline void setBand (VorlaZoralClipperProcessor& processor, const char* prefix, int band, int type, float freqHz,
                     float gainDb, float q = 0.70710677f, int slopeIndex = 0)
{
    setHeavyBand (processor, prefix, band, type, freqHz, gainDb, q, slopeIndex);
}

// A sine burst with a little noise, different per channel.
inline void fillTestSignal (juce::AudioBuffer<float>& buffer, float amplitude, int startSample = 0, double rate = 48000.0)
{
    juce::Random random (1234 + startSample);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* data = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double phase = 2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * channel) * (startSample + i) / rate;
            data[i] = amplitude * (float) std::sin (phase) + 0.05f * amplitude * (random.nextFloat() - 0.5f);
        }
    }
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;

    return true;
}

inline void process (VorlaZoralClipperProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// A state block around any XML text, with a correct length field.
inline juce::MemoryBlock blockFor (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}

inline juce::String document (const juce::String& body, const juce::String& root = "PARAMS")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" + body + "</" + root + ">";
}

inline void restoreState (VorlaZoralClipperProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

inline float plainValueOf (VorlaZoralClipperProcessor& processor, const juce::String& id)
{
    auto& parameter = *processor.parameterState.getParameter (id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

// "opampBypass" is on exactly in the mode "Bypass".
inline bool opampPairInStep (VorlaZoralClipperProcessor& processor)
{
    return (plainValueOf (processor, vorla::ids::opampBypass) >= 0.5f) == (plainValueOf (processor, vorla::ids::opampMode) == 2.0f);
}

// The op-amp mirror writes on the message thread: runs the loop until the two
// parameters agree.
inline bool letOpampMirrorSettle (VorlaZoralClipperProcessor& processor)
{
    return runMessageLoopUntil ([&] { return opampPairInStep (processor); });
}
} // namespace vorla::test
