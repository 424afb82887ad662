/*
 * Runs the filter bank's two section structures, a trapezoidal state-variable filter and a
 * first-order filter, on float buffers, and glides their coefficients. EqSection chooses by kind
 * whether processing, clearing, flushing and copying go to svf or to firstOrder. Only a channel-0
 * section with ramps or smoothing on can glide: setCoefficients queues ramp targets, and each
 * stepRamps or stepGlides call advances one ramp value. Other sections take new values at once, or
 * through copyCoefficientsFrom.
 */
#include "engine/EqFilterBank.h"

#include <cmath>
#include <limits>

// The two section structures of the filter bank and their coefficient glides.

namespace
{
// Kinds whose mix in eqSvfMix reads A; stepRamps advances the A ramp only for these.
bool modeUsesGain (EqSectionKind mode) noexcept
{
    return mode == EqSectionKind::bell || mode == EqSectionKind::lowShelf
        || mode == EqSectionKind::highShelf || mode == EqSectionKind::bandPass;
}
} // namespace

//==============================================================================
void EqSvf::updateDerived() noexcept
{
    // Example: g = 1 and k = 1.414 give a1 = a2 ≈ 0.293. The mix is rebuilt here as well, because
    // it depends on k and A.
    a1 = 1.0f / ((g + k) * g + 1.0f);
    a2 = g * a1;
    vorla::eqSvfMix (mode, k, A, m0, m1, m2);
}

void EqSvf::stopRamps() noexcept
{
    // Pins current and target to the values in use, so the next stepRamps does not resume an older
    // glide.
    rampG.setCurrentAndTargetValue (g);
    rampK.setCurrentAndTargetValue (k);
    rampA.setCurrentAndTargetValue (A);
}

void EqSvf::setCoefficients (bool snap, float newG, float newK)
{
    // A snap, a section that is not channel 0, or ramps turned off writes g and k at once; A is
    // not set here.
    if (! isChannel0 || ! rampsOn || snap)
    {
        g = newG;
        k = newK;
        updateDerived();

        if (isChannel0 && rampsOn)
            stopRamps();

        return;
    }

    // g and k stay unchanged until stepRamps reads the ramps.
    rampG.setTargetValue (newG);
    rampK.setTargetValue (newK);
}

void EqSvf::stepRamps() noexcept
{
    if (! isGliding())
        return;

    g = rampG.getNextValue();
    k = rampK.getNextValue();

    if (modeUsesGain (mode))
        A = rampA.getNextValue();

    updateDerived();
}

void EqSvf::copyCoefficientsFrom (const EqSvf& other) noexcept
{
    // Copies the coefficients and the mode, but not the states s1 and s2 or the ramps, so each
    // channel keeps its own history.
    g = other.g;
    a1 = other.a1;
    a2 = other.a2;
    m0 = other.m0;
    m1 = other.m1;
    m2 = other.m2;
    k = other.k;
    mode = other.mode;
    A = other.A;
}

void EqSvf::processInPlace (float* samples, int numSamples) noexcept
{
    // Coefficients are read once per call, so a glide takes effect only between calls. Each state
    // becomes twice its new value minus its old one, and the output mixes input, band-pass and
    // low-pass by m0, m1 and m2.
    const auto cg = g, ca1 = a1, ca2 = a2, cm0 = m0, cm1 = m1, cm2 = m2;
    auto z1 = s1, z2 = s2;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        const auto bp = ca1 * z1 + ca2 * (x - z2);
        const auto lp = z2 + cg * bp;
        samples[i] = cm0 * x + cm1 * bp + cm2 * lp;
        z1 = 2.0f * bp - z1;
        z2 = 2.0f * lp - z2;
    }

    s1 = z1;
    s2 = z2;
}

void EqSvf::processPairInPlace (EqSvf& other, float* a, float* b, int numSamples) noexcept
{
    // Both buffers run on this section's coefficients and only other's states are used, so other
    // must already hold the same coefficients.
    const auto cg = g, ca1 = a1, ca2 = a2, cm0 = m0, cm1 = m1, cm2 = m2;
    auto za1 = s1, za2 = s2, zb1 = other.s1, zb2 = other.s2;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto xa = a[i];
        const auto xb = b[i];
        const auto bpa = ca1 * za1 + ca2 * (xa - za2);
        const auto bpb = ca1 * zb1 + ca2 * (xb - zb2);
        const auto lpa = za2 + cg * bpa;
        const auto lpb = zb2 + cg * bpb;
        a[i] = cm0 * xa + cm1 * bpa + cm2 * lpa;
        b[i] = cm0 * xb + cm1 * bpb + cm2 * lpb;
        za1 = 2.0f * bpa - za1;
        zb1 = 2.0f * bpb - zb1;
        za2 = 2.0f * lpa - za2;
        zb2 = 2.0f * lpb - zb2;
    }

    s1 = za1;
    s2 = za2;
    other.s1 = zb1;
    other.s2 = zb2;
}

//==============================================================================
EqSection::EqSection() = default;

void EqSection::clearStates() noexcept
{
    firstOrder.reset();
    svf.s1 = 0.0f;
    svf.s2 = 0.0f;
}

void EqSection::flushTinyStates() noexcept
{
    // Within +-1e-8, or not a number, becomes 0; so does an infinite state,
    // which would turn every later sample into a NaN.
    const auto flush = [] (float& s) { if (! (std::abs (s) > 1.0e-8f && std::abs (s) <= std::numeric_limits<float>::max())) s = 0.0f; };
    flush (svf.s1);
    flush (svf.s2);
    firstOrder.snapToZero();
}

void EqSection::copyCoefficientsFrom (const EqSection& other) noexcept
{
    // Only the active structure's coefficients are copied; the inactive structure keeps its own.
    kind = other.kind;

    if (kind == kindStateVariable)
    {
        svf.copyCoefficientsFrom (other.svf);
        return;
    }

    if (firstOrder.getType() != other.firstOrder.getType())
        firstOrder.setType (other.firstOrder.getType());

    if (firstOrder.getCutoffFrequency() != other.firstOrder.getCutoffFrequency())
        firstOrder.setCutoffFrequency (other.firstOrder.getCutoffFrequency());
}

void EqSection::processInPlace (float* samples, int numSamples) noexcept
{
    if (kind == kindStateVariable)
    {
        svf.processInPlace (samples, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        samples[i] = firstOrder.processSample (0, samples[i]);

    // The first-order state cannot be read; a last output that is not finite
    // means it is not finite either, so it starts again from 0.
    if (numSamples > 0 && ! std::isfinite (samples[numSamples - 1]))
        firstOrder.reset();
}

void EqSection::processPairInPlace (EqSection& other, float* a, float* b, int numSamples) noexcept
{
    // Two sections of the same kind share one loop over both buffers; a mixed pair falls back to
    // one processInPlace per section.
    if (kind == kindStateVariable && other.kind == kindStateVariable)
    {
        svf.processPairInPlace (other.svf, a, b, numSamples);
        return;
    }

    if (kind != kindStateVariable && other.kind != kindStateVariable)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            a[i] = firstOrder.processSample (0, a[i]);
            b[i] = other.firstOrder.processSample (0, b[i]);
        }

        if (numSamples > 0 && ! std::isfinite (a[numSamples - 1]))
            firstOrder.reset();

        if (numSamples > 0 && ! std::isfinite (b[numSamples - 1]))
            other.firstOrder.reset();

        return;
    }

    processInPlace (a, numSamples);
    other.processInPlace (b, numSamples);
}

//==============================================================================
bool EqSection::isGliding() const noexcept
{
    // Each kind checks only its own structure's flags: svf's flags for the state-variable kind,
    // the section's own flags for the first-order kind.
    if (kind == kindStateVariable)
        return svf.isChannel0 && svf.rampsOn && svf.isGliding();

    return isChannel0 && firstOrderSmoothing && cutoffRamp.isSmoothing();
}

void EqSection::stepGlides() noexcept
{
    if (kind == kindStateVariable)
    {
        if (svf.isChannel0 && svf.rampsOn)
            svf.stepRamps();

        return;
    }

    if (isChannel0 && firstOrderSmoothing && cutoffRamp.isSmoothing())
        firstOrder.setCutoffFrequency (cutoffRamp.getNextValue());
}
