/*
 * Shared test support for the EQ graph panel. A friend-style accessor opens the panel's private
 * menu handler and node lookup. A recorder turns the host's logged strings into (id, what) events
 * and checks that gestures nest. A fixture owns a processor and a 720 x 300 "preBand" panel, with
 * no analyzer. Its helpers write band parameters, map bands and plot fractions to pixels, and
 * synthesize mouse events whose press position is remembered between calls.
 */
#pragma once

#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/EqBandRoutines.h"
#include "eq/EqGraphPanel.h"
#include "eq/EqGraphPanelSupport.h"
#include "tests/eq/EqPanelTestSupport.h"

#include <gtest/gtest.h>

#include "tests/support/EditorRenderer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// Reaches the EQ graph's private menu handler and node lookup for the tests.
struct EqGraphPanelTestAccess
{
    static void menuResult (EqGraphPanel& panel, int result, int nodeBand, float frequencyHz)
    {
        panel.handleEqPlotMenuResult (result, nodeBand, frequencyHz);
    }

    // The default reach of 121 is a squared distance, an 11 px radius.
    static int nodeAt (EqGraphPanel& panel, juce::Point<float> p, float reach = 121.0f)
    {
        return panel.findNodeAt (p, reach);
    }
};

namespace vorla::test
{
// What a host records of the processor's parameters, as (id, what) pairs in
// order, with checks of the gesture structure.
class HostParameterRecorder : public HostEventRecorder
{
public:
    using HostEventRecorder::HostEventRecorder;

    struct Event
    {
        juce::String id;
        juce::String what; // "begin", "value", "end"
        bool operator== (const Event& o) const { return id == o.id && what == o.what; }
    };

    // Each logged string is "what id": the text before the first space becomes `what`, the rest
    // becomes `id`.
    std::vector<Event> events() const
    {
        std::vector<Event> out;
        for (const auto& e : all())
            out.push_back ({ e.fromFirstOccurrenceOf (" ", false, false), e.upToFirstOccurrenceOf (" ", false, false) });
        return out;
    }

    // The ids in order of their gesture begins.
    std::vector<juce::String> gestureOrder() const
    {
        std::vector<juce::String> ids;
        for (const auto& e : events())
            if (e.what == "begin")
                ids.push_back (e.id);
        return ids;
    }

    // Every value change lies inside an open gesture of its own parameter,
    // and every begun gesture is ended.
    bool everyValueInsideItsGesture() const
    {
        // Counts open gestures per id. `operator[]` creates a zero entry on first sight, so a
        // value for an id never begun fails the `<= 0` test.
        std::map<juce::String, int> open;
        for (const auto& e : events())
        {
            // An "end" that takes a count below zero fails at once. An "end" that stays at zero or
            // above matches neither later branch.
            if (e.what == "begin")
                ++open[e.id];
            else if (e.what == "end" && --open[e.id] < 0)
                return false;
            else if (e.what == "value" && open[e.id] <= 0)
                return false;
        }
        // Any count left above zero means a gesture was begun but never ended.
        for (const auto& [id, count] : open)
            if (count != 0)
                return false;
        return true;
    }

    // The events as text, for failure messages.
    juce::String describe() const { return juce::StringArray (all().data(), (int) all().size()).joinIntoString (", "); }
};

// A processor with one EQ graph ("preBand") sized like an editor's tab page.
class EqGraphFixture : public ::testing::Test
{
protected:
    static constexpr const char* prefix = vorla::ids::preBand;

    VorlaZoralClipperProcessor processor;
    EqScopeBackdropState backdrop;
    std::unique_ptr<EqGraphPanel> panel;

    void SetUp() override
    {
        // No analyzer is passed, so panels from this fixture draw without scope data.
        panel = std::make_unique<EqGraphPanel> (processor.parameterState, processor, prefix, &backdrop, nullptr);
        panel->setBounds (0, 0, 720, 300);
    }

    // The panel is destroyed before the processor it refers to.
    void TearDown() override { panel.reset(); }

    juce::AudioProcessorValueTreeState& state() { return processor.parameterState; }

    juce::RangedAudioParameter& param (int band, const char* suffix)
    {
        // The id is built from the fixture's prefix, band number and suffix. A wrong suffix trips
        // the assertion in debug builds.
        auto* p = state().getParameter (makeBandParameterId (prefix, band, suffix));
        jassert (p != nullptr);
        return *p;
    }

    juce::RangedAudioParameter& param (const juce::String& id) { return *state().getParameter (id); }

    float value (int band, const char* suffix) { return eqgraph::plainValueOf (param (band, suffix)); }
    float value (const juce::String& id) { return eqgraph::plainValueOf (param (id)); }

    // Host automation: a value without a gesture.
    void automate (juce::RangedAudioParameter& p, float plain) { p.setValueNotifyingHost (p.convertTo0to1 (plain)); }

    void setBand (int band, int type, float freq, float gain = 0.0f, float q = vorla::defaultBandQ, int slopeIndex = 0,
                  bool bypass = false)
    {
        EqBandSettings s;
        s.type = type;
        s.freqHz = freq;
        s.gainDb = gain;
        s.q = q;
        s.slopeIndex = slopeIndex;
        s.bypass = bypass;
        // Marked in use so the band takes part in drawing and hit tests.
        s.inUse = true;
        writeBandParameters (state(), prefix, band, s);
    }

    // Rebuilt on each call from the panel's current plot area and dB range, so it follows zoom and
    // resizing.
    EqPlotGeometry geometry() { return eqgraph::makePlotGeometry (panel->getPlotArea(), processor, panel->getDbRange()); }

    juce::Point<float> nodeOf (int band)
    {
        std::array<EqBandSnapshot, 8> bands;
        // Reads the panel's own snapshot of all eight bands and maps the requested one to pixels.
        panel->readBandSnapshots (bands);
        return geometry().nodePosition (bands[(size_t) band]);
    }

    // A point at fractions of the plot.
    juce::Point<float> plotPoint (float fx, float fy)
    {
        const auto plot = panel->getPlotArea();
        return { plot.getX() + fx * plot.getWidth(), plot.getY() + fy * plot.getHeight() };
    }

    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                            int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        // The mouse-down position comes from `pressPosition`, so events from `dragTo` and
        // `release` refer back to the last `press`.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, panel.get(), panel.get(), now, pressPosition, now,
                                 clicks, false);
    }

    void press (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Stored before dispatch so this press event and every later event carry it as their down
        // position.
        pressPosition = p;
        panel->mouseDown (event (p, mods));
    }

    void dragTo (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        panel->mouseDrag (event (p, mods));
    }

    // By default no buttons are held, as on a real release.
    void release (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        panel->mouseUp (event (p, mods));
    }

    // Both clicks of a double-click as JUCE delivers them: press, release,
    // press, release, then the double-click handler.
    void doubleClick (juce::Point<float> p)
    {
        press (p);
        release (p);
        press (p);
        release (p);
        // The final event carries a click count of 2 and no modifiers.
        panel->mouseDoubleClick (event (p, {}, 2));
    }

    void wheel (juce::Point<float> p, float deltaY, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails w {};
        w.deltaY = deltaY;
        panel->mouseWheelMove (event (p, mods), w);
    }

    // Starts at the origin until the first `press`.
    juce::Point<float> pressPosition;
};
} // namespace vorla::test
