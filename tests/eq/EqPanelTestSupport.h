#pragma once

#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/EqBandRoutines.h"
#include "eq/EqGraphPanel.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/eq/HostEventRecorder.h"
#include "tests/support/EditorRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace vorla::test
{
// One user edit of one parameter as a host records it.
inline std::vector<juce::String> oneGesture()
{
    return { "begin", "value", "end" };
}

// A mouse event on `component` at `position`, pressed at `downPosition`.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition,
                                 juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now, clicks,
                             false);
}

// A panel of the input strip on a processor of its own, 619 x 220 px.
class EqPanelTest : public ::testing::Test
{
protected:
    VorlaZoralClipperProcessor processor;
    std::unique_ptr<EqGraphPanel> panel;

    void SetUp() override { panel = makePanel(); }

    std::unique_ptr<EqGraphPanel> makePanel (const juce::String& prefix = vorla::ids::preBand)
    {
        auto p = std::make_unique<EqGraphPanel> (processor.parameterState, processor, prefix, nullptr, nullptr);
        p->setSize (619, 220);
        return p;
    }

    juce::RangedAudioParameter& band (int b, const char* suffix)
    {
        return *processor.parameterState.getParameter (makeBandParameterId (vorla::ids::preBand, b, suffix));
    }

    float value (int b, const char* suffix) { return plainValue (band (b, suffix)); }

    juce::String id (int b, const char* suffix) const { return makeBandParameterId (vorla::ids::preBand, b, suffix); }

    // Sets up a band as automation would (no gestures, so no Q correction).
    void setBand (int b, int type, float freqHz, float gainDb, float q, int slopeIndex, bool inUse = true)
    {
        setPlainValue (band (b, vorla::ids::bandType), (float) type);
        setPlainValue (band (b, vorla::ids::bandFreqHz), freqHz);
        setPlainValue (band (b, vorla::ids::bandGainDb), gainDb);
        setPlainValue (band (b, vorla::ids::bandQ), q);
        setPlainValue (band (b, vorla::ids::bandSlopeOrder), (float) slopeIndex);
        setPlainValue (band (b, vorla::ids::bandBypass), 0.0f);
        setPlainValue (band (b, vorla::ids::bandInUse), inUse ? 1.0f : 0.0f);
    }

    void select (int b)
    {
        panel->setSelectedBand (b);
        panel->refreshSelectedBandWidgets();
    }

    // Lets posted messages (field commits, the panel's refresh) arrive.
    static void settle() { runMessageLoopFor (40); }
};
} // namespace vorla::test
