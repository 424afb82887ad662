/*
 * Implements the main knob: a slider that looks up its float parameter by id on each use and
 * writes double-click resets and wheel steps through writeInGesture. For bipolar ranges it swaps
 * the slider's linear proportion mapping for a split one that puts value 0 at knobTopProportion.
 * The split mapping and grid snapping are free functions, and configureMainKnob applies the shared
 * slider style.
 */
#include "editor/MainKnob.h"

#include "editor/KnobPainting.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/EqBandRoutines.h"
#include "eq/ValueEntry.h"

#include <cmath>

namespace vorla
{
double bipolarValueToProportion (double value, double start, double end)
{
    // Negative half: start maps to 0 and 0 maps to knobTopProportion. With range -24..12, a value
    // of -12 gives 0.5 * 0.757 = 0.379, and +6 gives 0.5 * 0.243 + 0.757 = 0.879.
    if (value <= 0.0)
        return (value - start) / (0.0 - start) * knobTopProportion;

    return value / end * (1.0 - knobTopProportion) + knobTopProportion;
}

double bipolarProportionToValue (double proportion, double start, double end)
{
    // Proportions outside 0..1 pin to the range ends; the two halves below undo
    // bipolarValueToProportion.
    if (proportion < 0.0)
        return start;

    if (proportion > 1.0)
        return end;

    if (proportion <= knobTopProportion)
        return start + (0.0 - start) * (proportion / knobTopProportion);

    return end * (proportion - knobTopProportion) / (1.0 - knobTopProportion);
}

float snapKnobValue (const juce::NormalisableRange<float>& range, float value)
{
    // Grid steps count from range.start: with start -24 and interval 0.1, the value 3.04 gives -24
    // + 0.1 * 270, about 3.0, which is then clamped.
    if (range.interval > 0.0f)
        value = range.start + range.interval * std::round ((value - range.start) / range.interval);

    return juce::jlimit (range.start, range.end, value);
}
} // namespace vorla

VorlaMainKnobSlider::VorlaMainKnobSlider (VorlaZoralClipperProcessor& p, const juce::String& id, bool isBipolarKnob)
    : processor (p), parameterId (id), bipolar (isBipolarKnob)
{
}

juce::AudioParameterFloat* VorlaMainKnobSlider::findFloatParameter() const
{
    // Looked up on every call, so a missing or non-float parameter gives null and the handlers
    // fall back to plain Slider behaviour.
    return dynamic_cast<juce::AudioParameterFloat*> (processor.parameterState.getParameter (parameterId));
}

void VorlaMainKnobSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* parameter = findFloatParameter();

    // With double-click return off, or no float parameter, the slider's own handling runs.
    if (! isDoubleClickReturnEnabled() || parameter == nullptr)
    {
        juce::Slider::mouseDoubleClick (e);
        return;
    }

    // The return value is snapped and written straight to the parameter rather than through the
    // slider's value.
    const float v = vorla::snapKnobValue (parameter->range, (float) getDoubleClickReturnValue());
    writeInGesture (*parameter, parameter->convertTo0to1 (v));
}

void VorlaMainKnobSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    mouseWheelMoveAt (juce::Time::getMillisecondCounterHiRes(), e, wheel);
}

void VorlaMainKnobSlider::mouseWheelMoveAt (double nowMs, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // An event with no movement on either axis is dropped before any parameter lookup.
    if (wheel.deltaX == 0.0f && wheel.deltaY == 0.0f)
        return;

    auto* parameter = findFloatParameter();

    if (parameter == nullptr)
    {
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }

    // The step size depends on nowMs through smoothedWheelStepAt; only the sign of deltaY picks
    // the direction.
    const float step = smoothedWheelStepAt (nowMs, e.mods.isShiftDown(), wheel.isSmooth, 0.1f, 5.0f, 26.0f, 0.033333335f);
    const float current = parameter->get();
    const float target = wheel.deltaY > 0.0f ? current + step : current - step;

    // The target is snapped and clamped before conversion, so wheeling past an end stops at that
    // end.
    writeInGesture (*parameter, parameter->convertTo0to1 (vorla::snapKnobValue (parameter->range, target)));
}

bool VorlaMainKnobSlider::usesSplitMapping() const
{
    // A bipolar knob whose range does not cross 0 keeps the linear mapping.
    return bipolar && getMinimum() < 0.0 && getMaximum() > 0.0;
}

double VorlaMainKnobSlider::valueToProportionOfLength (double value)
{
    if (! usesSplitMapping())
        return juce::Slider::valueToProportionOfLength (value);

    return vorla::bipolarValueToProportion (value, getMinimum(), getMaximum());
}

double VorlaMainKnobSlider::proportionOfLengthToValue (double proportion)
{
    if (! usesSplitMapping())
        return juce::Slider::proportionOfLengthToValue (proportion);

    return vorla::bipolarProportionToValue (proportion, getMinimum(), getMaximum());
}

void configureMainKnob (juce::Slider& knob)
{
    if (knob.getSliderStyle() != juce::Slider::RotaryVerticalDrag)
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);

    // Any single mismatch resets all four text-box settings together.
    if (knob.getTextBoxPosition() != juce::Slider::TextBoxBelow || ! knob.isTextBoxEditable()
        || knob.getTextBoxWidth() != 50 || knob.getTextBoxHeight() != 13)
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 13);
}
