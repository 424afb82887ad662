#pragma once

#include <JuceHeader.h>

// Every parameter id of the effect, spelled once. The engine, the editor, the
// EQ pages and the tests name parameters through these constants; a band
// parameter's id is a strip prefix, the band index and a field suffix.
namespace vorla::ids
{
inline constexpr const char* inputGainDb = "inputGainDb";
inline constexpr const char* outputGainDb = "outputGainDb";
inline constexpr const char* threshold = "threshold";
inline constexpr const char* delta = "delta";
inline constexpr const char* oversampling = "oversampling";
inline constexpr const char* oscilloscopeWindowMs = "oscilloscopeWindowMs";
inline constexpr const char* showScopes = "showScopes";
inline constexpr const char* scopeDisplayMode = "scopeDisplayMode";
inline constexpr const char* showTooltips = "showTooltips";
inline constexpr const char* oscilloscopeAutoLevel = "oscilloscopeAutoLevel";
inline constexpr const char* oscilloscopeManualInvPeak = "oscilloscopeManualInvPeak";
inline constexpr const char* preBypass = "preBypass";
inline constexpr const char* clipBypass = "clipBypass";
inline constexpr const char* outBypass = "outBypass";
inline constexpr const char* eqCurrentTab = "eqCurrentTab";
inline constexpr const char* saturationX = "saturationX";
inline constexpr const char* saturationY = "saturationY";
inline constexpr const char* linearMute = "linearMute";
inline constexpr const char* jfetMute = "jfetMute";
inline constexpr const char* opampMode = "opampMode";
inline constexpr const char* opampBypass = "opampBypass";
inline constexpr const char* xfmrMute = "xfmrMute";
inline constexpr const char* jfetFlip = "jfetFlip";
inline constexpr const char* xfmrFlip = "xfmrFlip";
inline constexpr const char* saturationBypass = "saturationBypass";
inline constexpr const char* foldMode = "foldMode";
inline constexpr const char* pluginBypass = "pluginBypass";

// Every id that is not a band parameter's.
inline constexpr const char* fixedIds[] = { inputGainDb, outputGainDb, threshold, delta, oversampling, oscilloscopeWindowMs,
                                            showScopes, scopeDisplayMode, showTooltips, oscilloscopeAutoLevel,
                                            oscilloscopeManualInvPeak, preBypass, clipBypass, outBypass, eqCurrentTab,
                                            saturationX, saturationY, linearMute, jfetMute, opampMode, opampBypass,
                                            xfmrMute, jfetFlip, xfmrFlip, saturationBypass, foldMode, pluginBypass };

// Band id prefixes: the input, delta and output strips.
inline constexpr const char* preBand = "preBand";
inline constexpr const char* clipBand = "clipBand";
inline constexpr const char* outBand = "outBand";

// Band id suffixes.
inline constexpr const char* bandType = "Type";
inline constexpr const char* bandFreqHz = "FreqHz";
inline constexpr const char* bandGainDb = "GainDb";
inline constexpr const char* bandQ = "Q";
inline constexpr const char* bandSlopeOrder = "SlopeOrder";
inline constexpr const char* bandBypass = "Bypass";
inline constexpr const char* bandInUse = "InUse";
} // namespace vorla::ids

// prefix + band index in decimal + suffix, e.g. ("preBand", 3, "FreqHz") -> "preBand3FreqHz".
inline juce::String makeBandParameterId (const juce::String& prefix, int band, const juce::String& suffix)
{
    return prefix + juce::String (band) + suffix;
}
