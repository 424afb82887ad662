#pragma once

#include "engine/VorlaZoralClipperProcessor.h"
#include "tests/support/PlainValues.h"

// The heaviest everyday setting, shared by the benchmarks and the tests: all 24
// bands in use (the cut bands at 48 dB/oct), the delta EQ active, "Phat 2",
// the pad at the centre.
namespace vorla::test
{
inline void setHeavyPlain (VorlaZoralClipperProcessor& p, const juce::String& id, float value)
{
    if (auto* parameter = p.parameterState.getParameter (id))
        setPlainValue (*parameter, value);
}

// One band with the given shape, in use and not bypassed unless asked.
inline void setHeavyBand (VorlaZoralClipperProcessor& p, const char* prefix, int band, int type, float freq, float gain,
                          float q = 0.70710677f, int slopeIndex = 0, bool inUse = true, bool bypass = false)
{
    const auto id = [&] (const char* suffix) { return makeBandParameterId (prefix, band, suffix); };
    setHeavyPlain (p, id (vorla::ids::bandType), (float) type);
    setHeavyPlain (p, id (vorla::ids::bandFreqHz), freq);
    setHeavyPlain (p, id (vorla::ids::bandGainDb), gain);
    setHeavyPlain (p, id (vorla::ids::bandQ), q);
    setHeavyPlain (p, id (vorla::ids::bandSlopeOrder), (float) slopeIndex);
    setHeavyPlain (p, id (vorla::ids::bandBypass), bypass ? 1.0f : 0.0f);
    setHeavyPlain (p, id (vorla::ids::bandInUse), inUse ? 1.0f : 0.0f);
}

inline void applyHeavySettings (VorlaZoralClipperProcessor& p)
{
    setHeavyPlain (p, vorla::ids::inputGainDb, 6.0f);
    setHeavyPlain (p, vorla::ids::threshold, -12.0f);
    setHeavyPlain (p, vorla::ids::delta, 3.0f);
    setHeavyPlain (p, vorla::ids::foldMode, 2.0f);
    setHeavyPlain (p, vorla::ids::saturationX, 0.5f);
    setHeavyPlain (p, vorla::ids::saturationY, 0.5f);

    for (const char* prefix : vorla::eqStripPrefixes)
    {
        setHeavyBand (p, prefix, 0, vorla::bandTypeHighPass, 40.0f, 0.0f, 0.70710677f, 7);
        setHeavyBand (p, prefix, 1, vorla::bandTypeLowShelf, 120.0f, 3.0f);
        setHeavyBand (p, prefix, 2, vorla::bandTypeBell, 400.0f, -4.0f, 1.5f);
        setHeavyBand (p, prefix, 3, vorla::bandTypeNotch, 1000.0f, 2.0f, 4.0f);
        setHeavyBand (p, prefix, 4, vorla::bandTypeBell, 2500.0f, 5.0f, 0.8f);
        setHeavyBand (p, prefix, 5, vorla::bandTypeBandPass, 5000.0f, 0.0f, 0.5f);
        setHeavyBand (p, prefix, 6, vorla::bandTypeHighShelf, 9000.0f, -3.0f);
        setHeavyBand (p, prefix, 7, vorla::bandTypeLowPass, 18000.0f, 0.0f, 0.70710677f, 7);
    }
}
} // namespace vorla::test
