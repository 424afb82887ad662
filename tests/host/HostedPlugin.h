#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

namespace vorlahost
{
enum class PluginFormatKind
{
    vst3,
    lv2
};

const char* formatName (PluginFormatKind kind);
inline std::ostream& operator<< (std::ostream& os, PluginFormatKind kind) { return os << formatName (kind); }

constexpr double testSampleRate = 48000.0;
constexpr int testBlockSize = 512;

// One plug-in instance loaded from the built bundle through JUCE's hosting
// classes, together with the format object that loaded it.
struct HostedPlugin
{
    PluginFormatKind kind {};
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;

    juce::AudioPluginInstance* operator->() const { return instance.get(); }
    juce::AudioPluginInstance& operator*() const { return *instance; }
    explicit operator bool() const { return instance != nullptr; }
};

// Finds the plug-in in its built bundle and instantiates it; on failure the
// result holds no instance and error says why.
HostedPlugin loadPlugin (PluginFormatKind kind, juce::String& error,
                         double sampleRate = testSampleRate, int blockSize = testBlockSize);

// Runs the message loop for a while so that asynchronous host updates land,
// then delivers everything that is already queued (see deliverPendingMessages).
void pumpMessages (int milliseconds);

// Dispatches until no event source and no posted message is waiting. A host's
// running loop never leaves its own posted callbacks behind while it goes on to
// close a window or delete an editor; a loop that merely runs out of time can:
// an X event handled in its last round may have queued a callback for a
// component that the test deletes next (JUCE's X11 embedding, which its VST3
// and LV2 hosting use for the plug-in's view, queues callbacks that hold a
// plain pointer to itself).
void deliverPendingMessages();

// Lets host-side changes arrive in a prepared plug-in: one silent block and the
// message loop, as a running host does between two looks at the plug-in.
void settle (juce::AudioProcessor& processor);

// Settles again and again until `done` holds, for at most `timeoutMs` (what
// the plug-in hands on through its own threads and timers takes longer on a
// busy machine); returns whether `done` holds.
bool settleUntil (juce::AudioProcessor& processor, const std::function<bool()>& done, int timeoutMs = 20000);

//==============================================================================
// Parameters as the host sees them.

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name);

// A parameter value given the way the effect stores it: the plain value for a
// float parameter, the index for a choice, 0 or 1 for a switch.
struct ParameterSetting
{
    const char* id;
    const char* name;
    double value;
    bool isChoice;
};

// Sets one parameter from the host side (as automation does). Choices and
// switches go by index over the host's step count; numbers by their text, which
// each format converts with its own range.
void setFromHost (juce::AudioProcessor& processor, const ParameterSetting& setting);

//==============================================================================
// The effect's state block ("VC2!", length, XML text, 0) inside each format's
// own host state.

juce::MemoryBlock effectStateOf (HostedPlugin& plugin);
void restoreEffectState (HostedPlugin& plugin, const juce::MemoryBlock& effectState);

// Checks the layout of a state block; returns an empty string when it is valid.
juce::String describeEffectStateFault (const juce::MemoryBlock& effectState);

// Parameter id -> stored value, in the order of the block.
std::vector<std::pair<juce::String, double>> storedValuesOf (const juce::MemoryBlock& effectState);
std::map<juce::String, double> storedValueMapOf (const juce::MemoryBlock& effectState);

//==============================================================================
// Audio.

// A deterministic test signal: two sines and a decaying burst per channel,
// different on each channel, peaking around the given level.
juce::AudioBuffer<float> makeTestSignal (int numChannels, int numSamples, float peak);

// Runs the whole buffer through the plug-in in blocks of at most blockSize.
juce::AudioBuffer<float> processInBlocks (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                          int blockSize = testBlockSize);

float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
bool allFinite (const juce::AudioBuffer<float>& buffer);
} // namespace vorlahost
