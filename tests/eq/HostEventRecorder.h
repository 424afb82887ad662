#pragma once

#include <JuceHeader.h>

#include <mutex>
#include <vector>

namespace vorla::test
{
// What a host hears from the processor: change gestures and value changes of
// every parameter, in order. take() and takeFor() hand them out with values as
// "begin <id>", "<id>=<plain value>", "end <id>"; all() and of() keep them as
// "begin <id>", "value <id>", "end <id>".
class HostEventRecorder : private juce::AudioProcessorListener
{
public:
    explicit HostEventRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostEventRecorder() override { processor.removeListener (this); }

    // The events with values, emptying the record.
    std::vector<juce::String> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<juce::String> result;

        for (const auto& e : events)
            result.push_back (e.kind == "value" ? e.id + "=" + e.value : e.kind + " " + e.id);

        events.clear();
        return result;
    }

    // The recorded events of the given parameters only, emptying the record.
    std::vector<juce::String> takeFor (const juce::StringArray& ids)
    {
        std::vector<juce::String> result;

        for (auto& e : take())
            if (ids.contains (e.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf ("=", false, false))
                || ids.contains (e.upToFirstOccurrenceOf ("=", false, false)))
                result.push_back (e);

        return result;
    }

    // The events without values, as "begin <id>", "value <id>", "end <id>".
    std::vector<juce::String> all() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<juce::String> result;

        for (const auto& e : events)
            result.push_back (e.kind + " " + e.id);

        return result;
    }

    // The events of one parameter, without its id.
    std::vector<juce::String> of (const juce::String& id) const
    {
        std::vector<juce::String> result;

        for (const auto& e : all())
            if (e.fromFirstOccurrenceOf (" ", false, false) == id)
                result.push_back (e.upToFirstOccurrenceOf (" ", false, false));

        return result;
    }

    // Every parameter that got any event.
    juce::StringArray touchedIds() const
    {
        juce::StringArray ids;

        for (const auto& e : all())
            ids.addIfNotAlreadyThere (e.fromFirstOccurrenceOf (" ", false, false));

        return ids;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.clear();
    }

private:
    struct Event
    {
        juce::String kind; // "begin", "value", "end"
        juce::String id;
        juce::String value; // the plain value of a "value" event
    };

    juce::String idOf (int index) const
    {
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return p->paramID;

        return juce::String (index);
    }

    void add (Event event)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.push_back (std::move (event));
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float normalised) override
    {
        juce::String text;

        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
            text = juce::String (p->convertFrom0to1 (normalised), 3);
        else
            text = juce::String (normalised, 3);

        add ({ "value", idOf (index), text });
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ({ "begin", idOf (index), {} }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ({ "end", idOf (index), {} }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    mutable std::mutex mutex;
    std::vector<Event> events;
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

    // One notch of a mouse wheel (not a track pad) over `at`: up for a
    // positive delta, as the windowing system reports it.
    void wheel (juce::Component& c, juce::Point<float> at, float deltaY)
    {
        time += 20;
        juce::ModifierKeys::currentModifiers = {};
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;

        if (auto* p = peer())
            p->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inWindow (c, at), time, details);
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
