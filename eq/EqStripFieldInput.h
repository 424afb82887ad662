#pragma once

#include <JuceHeader.h>

// Input handling shared by the EQ strip text fields (message thread only).
namespace vorla::eqfield
{
// The look and input filter of a field.
void configureField (juce::TextEditor& field, const juce::String& allowedCharacters, int maxLength,
                     const juce::String& tooltip);

// The left button alone (neither right nor middle held).
bool isLeftButtonAlone (const juce::ModifierKeys& mods) noexcept;

// The scrub start of a press: false while the press has not yet moved 4 px;
// at the threshold the fields of the panel leave typing and the scrub begins.
bool scrubStartsOrGoesOn (const juce::MouseEvent& e, bool& scrubbing, bool& gestureOpen, juce::Component& panel);

// One value of a scrub; the first one opens the scrub's gesture.
void writeScrubValue (juce::RangedAudioParameter& parameter, float value, bool& gestureOpen);
} // namespace vorla::eqfield
