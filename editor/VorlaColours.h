/*
 * Holds the editor's colours as inline constants, so every file that includes this header shares
 * one definition of each; the look and feel and the editor both take their colours from here.
 */
#pragma once

#include <JuceHeader.h>

// The editor's palette, shared by every view.
namespace vorla::colours
{
inline const juce::Colour window { 0xff1c1c1e };
inline const juce::Colour panel { 0xff2c2c2e };
inline const juce::Colour field { 0xff323234 };
inline const juce::Colour outline { 0xff38383a };
inline const juce::Colour secondaryText { 0xff98989d };
inline const juce::Colour primaryText { 0xfff5f5f7 };
inline const juce::Colour accent { 0xff9b6ec6 };
inline const juce::Colour dry { 0xff4fae6e };
inline const juce::Colour processed { 0xffd05a52 };
} // namespace vorla::colours
