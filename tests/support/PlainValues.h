#pragma once

#include <JuceHeader.h>

// Parameter values in their plain units (dB, Hz, a choice's index), for tests
// and benchmarks that set parameters the way a host's automation does.
namespace vorla::test
{
inline float plainValue (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getValue());
}

// Sets the parameter and notifies the host, without a change gesture.
inline void setPlainValue (juce::RangedAudioParameter& p, float plain)
{
    p.setValueNotifyingHost (p.convertTo0to1 (plain));
}
} // namespace vorla::test
