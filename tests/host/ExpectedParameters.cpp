/*
 * Builds the ordered list of every parameter the effect is expected to register, with its ID,
 * display name, whether it is automatable, and its number of choices. The list is built once, on
 * first use, and is shared read-only after that. The 11 global entries come first. Then come 168
 * band entries: 3 strips × 8 bands × 7 fields. The 16 tail entries come last. That makes 195
 * entries, which must equal expectedParameterCount.
 */
#include "ExpectedParameters.h"

namespace vorlahost
{
namespace
{
std::vector<ExpectedParameter> buildExpectedParameters()
{
    std::vector<ExpectedParameter> list {
        { "inputGainDb", "Input", true, 0 },
        { "outputGainDb", "Output", true, 0 },
        { "threshold", "Threshold", true, 0 },
        { "delta", "Delta level", true, 0 },
        { "oversampling", "Oversampling", false, 4 },
        { "oscilloscopeWindowMs", "Oscilloscope window", false, 0 },
        { "showScopes", "Large scopes", false, 2 },
        { "scopeDisplayMode", "Scope display", false, 4 },
        { "showTooltips", "Show tooltips", false, 2 },
        { "oscilloscopeAutoLevel", "Oscilloscope auto level", false, 2 },
        { "oscilloscopeManualInvPeak", "Oscilloscope manual level zoom", false, 0 },
    };

    // A strip supplies the ID prefix and the first word of the display name for its bands.
    struct Strip { const char* prefix; const char* word; };
    // A field supplies the ID suffix, the end of the display name, and the automatable and
    // numChoices values that every band of every strip shares.
    struct Field { const char* suffix; const char* ending; bool automatable; int numChoices; };

    const Strip strips[] = { { "preBand", "Input" }, { "clipBand", "Delta" }, { "outBand", "Output" } };
    const Field fields[] = {
        { "Type", " type", true, 7 },
        { "FreqHz", " Freq", true, 0 },
        { "GainDb", " dB", true, 0 },
        { "Q", " Q", true, 0 },
        { "SlopeOrder", " LP/HP slope", true, 8 },
        { "Bypass", " bypass", true, 2 },
        { "InUse", " slot active", false, 2 },
    };

    // Strips are the outer loop, then bands, then fields, so each band's seven entries stay
    // together. For example, the clipBand strip's band 2 with the FreqHz field gives the ID
    // "clipBand2FreqHz" and the name "Delta band 3 Freq". IDs count bands from 0, but names count
    // them from 1.
    for (const auto& strip : strips)
        for (int band = 0; band < 8; ++band)
            for (const auto& field : fields)
                list.push_back ({ juce::String (strip.prefix) + juce::String (band) + field.suffix,
                                  juce::String (strip.word) + " band " + juce::String (band + 1) + field.ending,
                                  field.automatable,
                                  field.numChoices });

    // These come after all the band entries, and their order here is the order in which they are
    // compared.
    const ExpectedParameter tail[] = {
        { "preBypass", "Input EQ strip bypass", true, 2 },
        { "clipBypass", "Delta EQ strip bypass", true, 2 },
        { "outBypass", "Output EQ strip bypass", true, 2 },
        { "eqCurrentTab", "EQ tab", false, 0 },
        { "saturationX", "Saturation X", true, 0 },
        { "saturationY", "Saturation Y", true, 0 },
        { "linearMute", "Linear bypass", true, 2 },
        { "jfetMute", "JFET bypass", true, 2 },
        { "opampMode", "OpAmp mode", true, 3 },
        { "opampBypass", "OpAmp bypass", true, 2 },
        { "xfmrMute", "Transformer bypass", true, 2 },
        { "jfetFlip", "JFET asymmetry", true, 2 },
        { "xfmrFlip", "Transformer asymmetry", true, 2 },
        { "saturationBypass", "Saturation bypass", true, 2 },
        { "foldMode", "Fold mode", true, 3 },
        { "pluginBypass", "Bypass", false, 2 },
    };

    list.insert (list.end(), std::begin (tail), std::end (tail));
    return list;
}
} // namespace

const std::vector<ExpectedParameter>& expectedParameters()
{
    // A function-local static is built once, on the first call, in a thread-safe way, so every
    // later call returns the same vector.
    static const auto list = buildExpectedParameters();
    return list;
}
} // namespace vorlahost
