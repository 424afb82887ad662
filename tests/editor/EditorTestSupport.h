/*
 * Lets editor tests call mouse handlers directly, with no real pointer, by building mouse events
 * and wheel details by hand. ParameterEventRecorder records a parameter's listener callbacks so a
 * test can assert the order of gestures and value changes.
 */
#pragma once

#include "tests/support/PlainValues.h"

#include <JuceHeader.h>

#include <vector>

namespace vorla::test
{
// A mouse event on `component` at its centre, as the framework would deliver it.
inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::ModifierKeys mods = {}, int clicks = 1,
                                        juce::Component* originator = nullptr)
{
    // Position and mouse-down position are both the centre in the component's local coordinates,
    // and both times are the same instant, so the event reads as a press that has not moved.
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();

    // The event's component is `component`, and a null originator falls back to it too, so
    // handlers comparing the two see a direct hit.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component,
                             originator != nullptr ? originator : &component, now, centre, now, clicks, false);
}

inline juce::MouseWheelDetails makeWheel (float deltaY, float deltaX = 0.0f, bool isSmooth = false)
{
    // Reversed and inertial are always false; only the two deltas and smoothness vary.
    juce::MouseWheelDetails wheel;
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    wheel.isReversed = false;
    wheel.isSmooth = isSmooth;
    wheel.isInertial = false;
    return wheel;
}

// Records a parameter's gestures and value changes in order: "begin", "value", "end".
class ParameterEventRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    // Registers on construction and removes itself on destruction, so the recorder must not
    // outlive the parameter it refers to.
    explicit ParameterEventRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterEventRecorder() override { parameter.removeListener (this); }

    std::vector<juce::String> events;

private:
    // Only the fact of a change is kept, not the new value, so tests compare sequences such as
    // begin, value, end.
    void parameterValueChanged (int, float) override { events.push_back ("value"); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
};

} // namespace vorla::test
