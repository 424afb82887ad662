#pragma once

#include <JuceHeader.h>

// Wheel steps and frequency/note text conversions shared by every control that
// takes a value from the mouse wheel or from typed text. Message thread only.
//
// The two wheel-step functions share one process-wide time of the last wheel
// event, so a wheel event on any control counts as the previous event for the
// next one anywhere.

// A step between fine and coarse by the time since the previous wheel event:
// quick successive events step near coarse, slow ones near fine (time
// constant in ms). Shift quarters the step (never below fine); a smooth wheel
// (track pad) multiplies it by smoothFactor afterwards. Always positive for
// positive arguments; callers apply the sign of the wheel delta.
float smoothedWheelStep (const juce::MouseEvent& event, bool isSmooth, float fine, float coarse,
                         float timeConstantMs, float smoothFactor);

// A step for a value on a logarithmic range [rangeStart, rangeEnd], meant as an
// exponent on a natural-log scale (value x e^(+-step)): 0.22 of the base step
// at the bottom of the range, the whole base step at the top.
float logRangeWheelStep (const juce::MouseEvent& event, bool isSmooth, float value, float rangeStart, float rangeEnd);

// The same two steps at an explicit time on the millisecond counter and with
// an explicit Shift state; the functions above call these with
// juce::Time::getMillisecondCounterHiRes() and the event's modifiers.
float smoothedWheelStepAt (double nowMs, bool shiftDown, bool isSmooth, float fine, float coarse,
                           float timeConstantMs, float smoothFactor);
float logRangeWheelStepAt (double nowMs, bool shiftDown, bool isSmooth, float value, float rangeStart, float rangeEnd);

// The process-wide time of the most recent wheel event (0 until the first one).
double getLastWheelEventMs() noexcept;

// Nearest note with its octave ("A4", "C#3", "C-1"); empty below 1 Hz or for
// a frequency that is not finite.
juce::String frequencyToNoteName (float frequencyHz);

// Deviation from the nearest note in cents ("+12 ct", "-7 ct", "0 ct"); empty
// below 1 Hz or for a frequency that is not finite.
juce::String centsOffsetText (float frequencyHz);

// A typed frequency in Hz: "250", "250 Hz", "2.5k", "2.5 kHz", "1,200" (a comma
// is a thousands separator). NaN for text that is empty once trimmed and
// stripped of commas. The caller limits the result to its range.
float parseFrequencyText (const juce::String& text);

// A typed note name from C-1 to G9 ("A4", "c#3", "Db 2", "g # -1", "BB4"):
// true and the frequency in Hz, else false with outFrequencyHz untouched.
bool parseNoteNameToHz (const juce::String& text, float& outFrequencyHz);
