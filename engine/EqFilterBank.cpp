/*
 * Builds and updates an eight-band EQ whose sections are per-channel copies of one layout. prepare
 * sizes one chain per channel, each with sectionsPerBand sections per band, and hands each section
 * to setUpSection for its glide settings. Only channel 0 glides; the other channels copy its
 * coefficients. updateCoefficients runs applyBand on each band and then rebuildActiveSections.
 * applyBand turns a band snapshot into section coefficients, writing chain 0 first because the
 * later chains copy from it in the same loop. Any change to a band's section count or layout
 * clears that band's states and applies the new coefficients at once instead of gliding.
 */
#include "engine/EqFilterBank.h"

#include "engine/EqCoefficientMath.h"
#include "engine/ParameterLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using TptType = juce::dsp::FirstOrderTPTFilterType;

// The number of pointers reserved per chain, so that push_back in rebuildActiveSections never has
// to grow the vector.
constexpr int maxActiveSections = EqFilterBank::numBands * EqFilterBank::sectionsPerBand;

// The bank runs between 1 kHz and 1 GHz; a rate that is not a number counts as 1 kHz.
double limitBankRate (double rate) noexcept
{
    // Written as a negated comparison so that NaN also falls to 1 kHz.
    if (! (rate >= 1000.0))
        return 1000.0;

    return std::min (rate, 1.0e9);
}
} // namespace

//==============================================================================
EqFilterBank::EqFilterBank()
{
    // A flat default: type 0 (bell) at 0 dB at each band's default frequency.
    for (int b = 0; b < numBands; ++b)
    {
        auto& band = bands[(size_t) b];
        band.type = 0;
        band.freqHz = vorla::defaultBandFrequenciesHz[b];
        band.gainDb = 0.0f;
        band.q = vorla::butterworthQ;
        band.slopeOrder = 1;
    }
}

void EqFilterBank::prepare (int channels, int /*maxSamples*/, int newRampTicks, double rate, double newBaseRate)
{
    sampleRate = limitBankRate (rate);
    rampTicks = newRampTicks;
    // A negative channel count becomes 0, which leaves chains empty.
    channelCount = std::max (channels, 0);
    // A base rate below 1 is raised to 1, so the ramp-time division in setUpSection stays finite.
    baseRate = newBaseRate >= 1.0 ? newBaseRate : 1.0;

    chains.resize ((size_t) channelCount);

    for (size_t c = 0; c < chains.size(); ++c)
    {
        auto& chain = chains[c];

        for (auto& sections : chain.bandSections)
        {
            sections.resize ((size_t) sectionsPerBand);

            for (auto& section : sections)
                setUpSection (section, c == 0);
        }

        chain.activeSections.reserve ((size_t) maxActiveSections);
    }

    // With every band marked structurally changed, the first updateCoefficients clears all states
    // and snaps every coefficient instead of gliding from stale values.
    sectionCount.fill (1);
    sectionSpecs.reserve ((size_t) sectionsPerBand);
    dirty = true;
    structureChanged.fill (true);
    updateCoefficients();
}

void EqFilterBank::setUpSection (EqSection& section, bool channel0)
{
    section.isChannel0 = channel0;
    section.firstOrder.prepare ({ sampleRate, 1, 1 });
    section.firstOrder.reset();

    auto& svf = section.svf;
    svf.rate = std::max (sampleRate, 1000.0);
    svf.s1 = 0.0f;
    svf.s2 = 0.0f;
    svf.isChannel0 = channel0;

    // The conversion recovers rampTicks up to rounding, e.g. 512 ticks at 48000 give about 512
    // steps. A zero or negative rampTicks gives no step and so no ramp.
    const auto rampSeconds = (double) rampTicks / baseRate;
    const auto rampSteps = std::floor (baseRate * rampSeconds);
    // (an infinite base rate gives no number of steps here: no ramp then either)
    const int rampLength = rampSteps >= 1.0 && rampSteps <= (double) std::numeric_limits<int>::max() ? (int) rampSteps : 0;

    // A ramp of no whole step could never deliver its target, so it counts as no ramp.
    if (baseRate > 1.0 && rampSeconds > 0.0 && rampLength > 0)
    {
        // This flag is set on every channel's sections, but applyFirstOrder only glides where
        // isChannel0 is also true.
        section.firstOrderSmoothing = true;

        if (channel0)
        {
            svf.rampsOn = true;
            svf.rampG.reset (rampLength);
            svf.rampK.reset (rampLength);
            svf.rampA.reset (rampLength);
            // The A glide starts at the stored A, so enabling ramps causes no jump.
            svf.rampA.setCurrentAndTargetValue (svf.A);
        }

        section.cutoffRamp.reset (rampLength);
    }
    else
    {
        section.firstOrderSmoothing = false;
        svf.rampsOn = false;
    }

    // A first-order cutoff above the new rate's limit (left from a higher rate)
    // would make the one-pole unstable while it glides down: it starts at the limit.
    const auto limit = vorla::eqmath::frequencyLimit (sampleRate);

    if (section.firstOrder.getCutoffFrequency() > limit)
        section.firstOrder.setCutoffFrequency (limit);

    if (section.cutoffRamp.getTargetValue() > limit)
        section.cutoffRamp.setCurrentAndTargetValue (limit);
}

void EqFilterBank::setSampleRate (double rate)
{
    const auto r = limitBankRate (rate);

    // A rate within 1e-6 of the current one changes nothing, and the filter states are kept.
    if (std::abs (r - sampleRate) < 1e-6)
        return;

    sampleRate = r;

    // setUpSection zeroes each section's states. Since structureChanged is left unset, channel 0
    // then glides to the new coefficients.
    for (size_t c = 0; c < chains.size(); ++c)
        for (auto& sections : chains[c].bandSections)
            for (auto& section : sections)
                setUpSection (section, c == 0);

    dirty = true;
    updateCoefficients();
}

void EqFilterBank::reset()
{
    for (auto& chain : chains)
    {
        for (auto& sections : chain.bandSections)
        {
            for (auto& section : sections)
            {
                section.clearStates();

                // Freezing the glides at their current values and pinning the cutoff ramp to the
                // filter's current cutoff means no ramp resumes after the reset.
                if (section.svf.isChannel0 && section.svf.rampsOn)
                    section.svf.stopRamps();

                if (section.firstOrderSmoothing && section.isChannel0)
                    section.cutoffRamp.setCurrentAndTargetValue (section.firstOrder.getCutoffFrequency());
            }
        }
    }
}

void EqFilterBank::rebuildActiveSections()
{
    for (auto& chain : chains)
    {
        chain.activeSections.clear();

        for (int b = 0; b < numBands; ++b)
        {
            // Bands that are off or have no sections contribute nothing. The pointers address
            // elements of bandSections, so the list has to be rebuilt after those vectors are
            // resized.
            if (bandOff[(size_t) b] || sectionCount[(size_t) b] <= 0)
                continue;

            auto& sections = chain.bandSections[(size_t) b];
            // Capping the count at sectionsPerBand and at the vector size keeps every pointer
            // inside the vector.
            const auto count = std::min ({ sectionCount[(size_t) b], sectionsPerBand, (int) sections.size() });

            for (int i = 0; i < count; ++i)
                chain.activeSections.push_back (&sections[(size_t) i]);
        }
    }
}

void EqFilterBank::updateCoefficients()
{
    dirty = false;

    for (int b = 0; b < numBands; ++b)
        applyBand (b);

    // Runs after all bands are applied, because applyBand may have changed sectionCount.
    rebuildActiveSections();
}

//==============================================================================
namespace
{
void applyStateVariable (EqSection& section, EqSectionKind mode, float A, float g, float k, bool snap)
{
    auto& svf = section.svf;
    section.kind = EqSection::kindStateVariable;
    svf.mode = mode;

    // Non-leading channels set A directly; channel 0 either snaps A and its ramp together or sets
    // A only as a glide target.
    if (! svf.isChannel0)
    {
        svf.A = A;
    }
    else if (snap || ! svf.rampsOn)
    {
        svf.rampA.setCurrentAndTargetValue (A);
        svf.A = A;
    }
    else
    {
        svf.rampA.setTargetValue (A);
    }

    svf.setCoefficients (snap, g, k);
}

void applyFirstOrder (EqSection& section, bool lowPass, float cutoff, bool snap)
{
    auto& filter = section.firstOrder;
    section.kind = lowPass ? EqSection::kindFirstOrderLowPass : EqSection::kindFirstOrderHighPass;
    filter.setType (lowPass ? TptType::lowpass : TptType::highpass);

    // While gliding, only the ramp's target moves. The filter takes the ramp's current value,
    // which stepGlides then advances one tick at a time.
    if (section.isChannel0 && section.firstOrderSmoothing && ! snap)
    {
        section.cutoffRamp.setTargetValue (cutoff);
        const auto current = section.cutoffRamp.getCurrentValue();

        if (filter.getCutoffFrequency() != current)
            filter.setCutoffFrequency (current);

        return;
    }

    // Snapping sets the filter and its ramp together, so a later glide starts from this cutoff.
    filter.setCutoffFrequency (cutoff);
    section.cutoffRamp.setCurrentAndTargetValue (cutoff);
}
} // namespace

void EqFilterBank::applyBand (int b)
{
    using namespace vorla::eqmath;

    const auto& band = bands[(size_t) b];
    const auto fs = sampleRate;
    const auto limit = frequencyLimit (fs);
    const auto f = limitFrequency (band.freqHz, limit);
    const bool cut = band.type == vorla::bandTypeLowPass || band.type == vorla::bandTypeHighPass;

    int n = 1;

    if (cut)
    {
        // The design frequency is clamped to fs * 1e-6 .. fs / 2 - 1. For example, at 96 kHz a 50
        // kHz request has already been cut to 47999 Hz by limitFrequency.
        const auto designFrequency = (float) std::max (fs * 0.000001, std::min (fs * 0.5 - 1.0, (double) f));
        // The slope order is clamped to 1..8. The design fills sectionSpecs, and n keeps at most
        // sectionsPerBand of its sections.
        designButterworthCascade (band.type, std::clamp (band.slopeOrder, 1, 8), sectionSpecs, fs, designFrequency, band.q);
        n = std::min ((int) sectionSpecs.size(), sectionsPerBand);
    }
    else if (band.type == vorla::bandTypeNotch)
    {
        // A notch runs as two sections: a unity notch, then a bell carrying the band's gain.
        n = 2;
    }

    // A new section count means the old states belong to a different filter, so the band is
    // cleared and snapped.
    const bool structural = structureChanged[(size_t) b] || n != sectionCount[(size_t) b];
    sectionCount[(size_t) b] = n;
    structureChanged[(size_t) b] = false;

    // When there are no sections or no channels, sectionCount is still recorded, so
    // rebuildActiveSections skips the band.
    if (n <= 0 || chains.empty())
        return;

    const auto gainDb = limitGainDb (band.gainDb);
    const auto q = limitQ (band.q);
    const auto g = warp (f, fs);

    // The bell amplitude is 10^(dB/40); +12 dB gives about 1.995. The damping is 1 / (A q), so a
    // boost narrows the damping, and the 1e-9 floor keeps the division finite.
    const auto bellGain = [gainDb] { return std::pow (10.0f, gainDb / 40.0f); };
    const auto bellDamping = [q] (float A) { return 1.0f / (std::max (A, 0.000000001f) * q); };

    for (size_t c = 0; c < chains.size(); ++c)
    {
        auto& sections = chains[c].bandSections[(size_t) b];

        for (int i = 0; i < n && i < (int) sections.size(); ++i)
        {
            auto& section = sections[(size_t) i];

            if (structural)
                section.clearStates();

            // Chains after the first copy chain 0's section at the same index, which this loop
            // already wrote during its c == 0 pass.
            if (c > 0)
            {
                section.copyCoefficientsFrom (chains[0].bandSections[(size_t) b][(size_t) i]);
                continue;
            }

            // Sections in chain 0 have isChannel0 set by setUpSection, so in practice this is just
            // the structural flag.
            const bool snap = structural || ! section.isChannel0;

            if (cut)
            {
                const auto& designed = sectionSpecs[(size_t) i];

                if (designed.kind == EqSectionKind::firstOrderLowPass || designed.kind == EqSectionKind::firstOrderHighPass)
                {
                    applyFirstOrder (section, designed.kind == EqSectionKind::firstOrderLowPass, designed.freqHz, snap);
                }
                else
                {
                    applyStateVariable (section,
                                        designed.kind,
                                        1.0f,
                                        warp (limitFrequency (designed.freqHz, limit), fs),
                                        dampingForQ (designed.q),
                                        snap);
                }

                continue;
            }

            switch (band.type)
            {
                case vorla::bandTypeLowShelf:
                {
                    // The 1e-18 floor keeps the square root and the division finite. At -48 dB, A
                    // is about 0.063 and sqrt(A) about 0.251, so the low shelf's g grows about
                    // fourfold.
                    const auto A = std::max (bellGain(), 1e-18f);
                    applyStateVariable (section, EqSectionKind::lowShelf, A, g / std::sqrt (A), dampingForQ (q), snap);
                    break;
                }

                case vorla::bandTypeHighShelf:
                {
                    const auto A = std::max (bellGain(), 1e-18f);
                    applyStateVariable (section, EqSectionKind::highShelf, A, g * std::sqrt (A), dampingForQ (q), snap);
                    break;
                }

                case vorla::bandTypeNotch:
                    if (i == 0)
                    {
                        applyStateVariable (section, EqSectionKind::notch, 1.0f, g, dampingForQ (q), snap);
                    }
                    else
                    {
                        const auto A = bellGain();
                        applyStateVariable (section, EqSectionKind::bell, A, g, bellDamping (A), snap);
                    }
                    break;

                case vorla::bandTypeBandPass:
                    // The band-pass uses the full amplitude 10^(dB/20); +6 dB gives about 1.995.
                    applyStateVariable (section, EqSectionKind::bandPass, std::pow (10.0f, gainDb / 20.0f), g, dampingForQ (q), snap);
                    break;

                case vorla::bandTypeBell:
                default:
                {
                    // A type outside the list is run as a bell.
                    const auto A = bellGain();
                    applyStateVariable (section, EqSectionKind::bell, A, g, bellDamping (A), snap);
                    break;
                }
            }
        }
    }
}
