#pragma once

#include <JuceHeader.h>

#include "eq/SaturationPadRules.h"

#include <array>
#include <atomic>

// The "Saturation" tab: an X/Y pad whose node blends the four saturation
// characters at its corners ("Linear" top left, "JFET" top right, "OPAMP"
// bottom left, "TRANSFORMER" bottom right). Clicking a corner's name cycles
// that character's state (right-click or Shift-click the other way); the
// number beside each name is the corner's share of the blend, as the engine
// weights it. The pad only edits parameters and draws.
//
// Every geometry follows from the current size; a component of 52 pixels or
// less in either direction has no pad, draws nothing and ignores the mouse.
class SaturationPadPanel : public juce::Component,
                           public juce::SettableTooltipClient,
                           public juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit SaturationPadPanel (juce::AudioProcessorValueTreeState& parameterState);
    ~SaturationPadPanel() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    juce::String getTooltip() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The pad square in local coordinates; empty when there is none.
    juce::Rectangle<int> padArea() const { return vorla::pad::padArea (getWidth(), getHeight()); }

    // The shares drawn beside the names: Linear, JFET, OpAmp, Transformer.
    std::array<float, vorla::pad::numCorners> cornerShares() const;

    // Sets a float parameter from a value in 0..1 (limited) without a gesture.
    static void setPadParameterNormalised (juce::AudioProcessorValueTreeState&, const juce::String& id, float value);

    // The cached view of the parameters, kept current by parameterChanged
    // (which may run on any thread).
    float cachedX() const noexcept { return padX.load (std::memory_order_relaxed); }
    float cachedY() const noexcept { return padY.load (std::memory_order_relaxed); }
    bool isCornerOff (int corner) const noexcept { return cornerOff[(size_t) corner].load (std::memory_order_relaxed); }
    bool isCornerFlipped (int corner) const noexcept { return cornerFlip[(size_t) corner].load (std::memory_order_relaxed); }
    bool isBypassed() const noexcept { return bypass.load (std::memory_order_relaxed); }
    bool isDraggingNode() const noexcept { return draggingNode; }

private:
    void cycleCorner (int corner, bool forwards);
    void writeNodeFrom (juce::Point<float> position);
    void openXyGestures();
    void closeXyGestures();
    void resetPad();
    int opampModeIndex() const;
    juce::RangedAudioParameter* parameter (const char* id) const;

    juce::AudioProcessorValueTreeState& state;

    std::atomic<float> padX { 0.0f };
    std::atomic<float> padY { 1.0f };
    std::array<std::atomic<bool>, vorla::pad::numCorners> cornerOff {};
    std::array<std::atomic<bool>, vorla::pad::numCorners> cornerFlip {};
    std::atomic<bool> bypass { false };

    bool xyGesturesOpen = false;
    bool draggingNode = false;
    juce::Point<float> lastMousePosition { -1.0f, -1.0f };

    // Made on the message thread so that listener calls on other threads only
    // copy it when they post a repaint.
    juce::Component::SafePointer<SaturationPadPanel> safeThis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaturationPadPanel)
};
