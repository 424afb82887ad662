#pragma once

#include <JuceHeader.h>

class VorlaZoralClipperProcessor;

// The large rotary knob of the input gain, output gain, threshold and delta.
// It writes its parameter directly (inside one change gesture) on a
// double-click and on the wheel, and for a bipolar range that straddles 0 it
// maps the negative and positive halves onto separate parts of the travel so
// that 0 sits straight up.
class VorlaMainKnobSlider : public juce::Slider
{
public:
    VorlaMainKnobSlider (VorlaZoralClipperProcessor& processor, const juce::String& parameterId, bool bipolar);
    ~VorlaMainKnobSlider() override = default;

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

    // The wheel handling at an explicit time on the millisecond counter;
    // mouseWheelMove calls it with the current time.
    void mouseWheelMoveAt (double nowMs, const juce::MouseEvent&, const juce::MouseWheelDetails&);

    const juce::String& getParameterId() const noexcept { return parameterId; }
    bool isBipolar() const noexcept { return bipolar; }

private:
    juce::AudioParameterFloat* findFloatParameter() const;
    bool usesSplitMapping() const;

    VorlaZoralClipperProcessor& processor;
    juce::String parameterId;
    bool bipolar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaMainKnobSlider)
};

// Rotary vertical drag with an editable 50 x 13 value box below; changes only
// what differs from the slider's current setting.
void configureMainKnob (juce::Slider& knob);

namespace vorla
{
// The split mapping of a bipolar knob over [start, end] with start < 0 < end:
// the proportion knobTopProportion of the travel lands on 0.
double bipolarValueToProportion (double value, double start, double end);
double bipolarProportionToValue (double proportion, double start, double end);

// A plain value put on the range's interval grid (when it has one) and
// limited to the range, as the knobs write it.
float snapKnobValue (const juce::NormalisableRange<float>& range, float value);
} // namespace vorla
