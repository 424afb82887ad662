#pragma once

#include <JuceHeader.h>

#include "engine/ParameterLayout.h"

// Every edit of an EQ band goes through the parameter tree by way of these
// routines; the EQ editing side keeps no band values of its own. Message
// thread only. A parameter that is missing, or not of the expected kind, is
// skipped silently; the other writes of the same call still happen.

// One band as the editing code writes it in one go. The flags come in the
// order bypass, then in use.
struct EqBandSettings
{
    int type = vorla::bandTypeBell;          // choice index, 0 "Bell" .. 6 "Band-pass"
    float freqHz = 1000.0f;                  // centre or corner frequency
    float gainDb = 0.0f;
    float q = vorla::defaultBandQ;
    int slopeIndex = 0;                      // 0 = 6 dB/oct .. 7 = 48 dB/oct
    bool bypass = false;
    bool inUse = true;
};

// Writes all seven parameters of one band, each in a change gesture of its own,
// in the order Type, FreqHz, GainDb, Q, SlopeOrder, Bypass, InUse. Indices and
// values are limited to the parameters' ranges. A NaN value leaves its
// parameter as it is.
void writeBandParameters (juce::AudioProcessorValueTreeState& state, const juce::String& prefix, int band,
                          const EqBandSettings& settings);

// Gain to 0 dB, Q to the band's default and, for a low-pass or high-pass band,
// slope to 6 dB/oct, each in a change gesture of its own. Frequency, type,
// bypass and in-use stay as they are.
void resetBandShape (juce::AudioProcessorValueTreeState& state, const juce::String& prefix, int band);

// One user edit of one parameter: begin gesture, set the normalised value
// (notifying the host), end gesture.
void writeInGesture (juce::RangedAudioParameter& parameter, float normalisedValue);

// Sets a parameter from a plain value through its normalisable range (limited
// to the range) and notifies the host. Opens no change gesture: a user edit
// wraps it in begin/endChangeGesture itself. Null parameter or NaN: nothing.
void setParameterPlainValue (juce::RangedAudioParameter* parameter, float plainValue);

// True when the band's slope is "6 dB/oct" (a low-pass or high-pass band then
// has no Q), and also when its "SlopeOrder" parameter is missing.
bool isFirstOrderSlope (juce::AudioProcessorValueTreeState& state, const juce::String& prefix, int band);

// The default Q of a band (the same for all eight).
float defaultBandQFor (int band) noexcept;
