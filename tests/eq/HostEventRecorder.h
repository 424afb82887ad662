#pragma once

#include <JuceHeader.h>

#include <mutex>
#include <vector>

namespace vorla::test
{
// What a host hears from the processor: change gestures and value changes of
// every parameter, in order, as "begin <id>", "<id>=<plain value>", "end <id>".
class HostEventRecorder : private juce::AudioProcessorListener
{
public:
    explicit HostEventRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostEventRecorder() override { processor.removeListener (this); }

    std::vector<juce::String> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto result = std::move (events);
        events.clear();
        return result;
    }

    // The recorded events of the given parameters only.
    std::vector<juce::String> takeFor (const juce::StringArray& ids)
    {
        std::vector<juce::String> result;

        for (auto& e : take())
            if (ids.contains (e.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf ("=", false, false))
                || ids.contains (e.upToFirstOccurrenceOf ("=", false, false)))
                result.push_back (e);

        return result;
    }

private:
    juce::String idOf (int index) const
    {
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return p->paramID;

        return juce::String (index);
    }

    void add (juce::String event)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.push_back (std::move (event));
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float normalised) override
    {
        auto text = idOf (index) + "=";

        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
            text << juce::String (p->convertFrom0to1 (normalised), 3);
        else
            text << juce::String (normalised, 3);

        add (text);
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ("begin " + idOf (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ("end " + idOf (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::mutex mutex;
    std::vector<juce::String> events;
};

// Mouse and key input through a window's peer, as the framework delivers
// what the windowing system reports. Times advance by the given gap per
// click, so single clicks are not taken for double-clicks.
class PeerInput
{
public:
    PeerInput (juce::Component& topLevel) : window (topLevel) {}

    juce::ComponentPeer* peer() const { return window.getPeer(); }

    juce::Point<float> inWindow (juce::Component& c, juce::Point<float> local) const
    {
        return window.getLocalPoint (&c, local);
    }

    void move (juce::Component& c, juce::Point<float> at) { send (c, at, {}); }

    void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        send (c, at, mods);
    }

    void drag (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        send (c, at, mods);
    }

    void release (juce::Component& c, juce::Point<float> at, juce::ModifierKeys keys = {}) { send (c, at, keys); }

    // Press and release, then a pause longer than any double-click time.
    void click (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        press (c, at, mods);
        release (c, at, mods.withoutMouseButtons());
        time += 2000;
    }

    void doubleClick (juce::Component& c, juce::Point<float> at)
    {
        press (c, at);
        release (c, at);
        press (c, at);
        release (c, at);
        time += 2000;
    }

private:
    void send (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods)
    {
        time += 20;

        // Components read the keyboard modifiers from the process-wide state,
        // which the windowing system's key events keep current.
        juce::ModifierKeys::currentModifiers = mods;

        if (auto* p = peer())
            p->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow (c, at), mods, 1.0f, 0.0f, time);
    }

    juce::Component& window;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace vorla::test
