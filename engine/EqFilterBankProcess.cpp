#include "engine/EqFilterBank.h"

#include "engine/EqSvfLanes.h"

#include <algorithm>
#include <tuple>

// Running a bank (or the two delta banks together) over a block: the
// coefficient glides tick by tick, the sections span by span.

void EqFilterBank::copyChannel0ToOtherChannels (int numChannels) noexcept
{
    const auto& leader = chains[0].activeSections;

    for (int c = 1; c < numChannels; ++c)
    {
        auto& followers = chains[(size_t) c].activeSections;
        const auto count = std::min (leader.size(), followers.size());

        for (size_t i = 0; i < count; ++i)
            followers[i]->copyCoefficientsFrom (*leader[i]);
    }
}

namespace
{
// Spans shorter than this (a tick while a glide moves, at low factors), and
// banks of a single section, run section by section; the others run several
// channels, and several sections, side by side.
constexpr int minLaneSpan = 4;

// Sections per wavefront for a span: short spans take fewer, so that the
// wavefront's ramp-up and ramp-down stay a small part of the work.
int groupLimitFor (int length) noexcept
{
    return std::max (1, length / 2);
}
} // namespace

void EqFilterBank::processSpan (float* const* channels, int numChannels, size_t offset, int length) noexcept
{
    static_assert (std::tuple_size_v<decltype (laneScratch)> == vorla::eqlanes::scratchFloats);
    int c = 0;

    // Two channels run side by side through each section.
    if (numChannels >= 2 && channels[0] != nullptr && channels[1] != nullptr)
    {
        auto& left = chains[0].activeSections;
        auto& right = chains[1].activeSections;
        const auto count = std::min (left.size(), right.size());

        if (length >= minLaneSpan && count > 1)
        {
            EqSection* const* sections[2] = { left.data(), right.data() };
            float* data[2] = { channels[0] + offset, channels[1] + offset };
            vorla::eqlanes::runChains<2> (sections, (int) count, data, length, laneScratch.data(), groupLimitFor (length),
                                          vorla::widestVectorUnit());
        }
        else
        {
            for (size_t i = 0; i < count; ++i)
                left[i]->processPairInPlace (*right[i], channels[0] + offset, channels[1] + offset, length);
        }

        c = 2;
    }

    for (; c < numChannels; ++c)
    {
        float* samples = channels[c];

        if (samples == nullptr)
            continue;

        auto& sections = chains[(size_t) c].activeSections;

        if (length >= minLaneSpan && sections.size() > 1)
        {
            EqSection* const* lists[1] = { sections.data() };
            float* data[1] = { samples + offset };
            vorla::eqlanes::runChains<1> (lists, (int) sections.size(), data, length, laneScratch.data(), groupLimitFor (length),
                                          vorla::widestVectorUnit());
        }
        else
        {
            for (auto* section : sections)
                section->processInPlace (samples + offset, length);
        }
    }
}

int EqFilterBank::channelsToProcess (int numChannels) const noexcept
{
    return std::min ({ numChannels, channelCount, (int) chains.size() });
}

bool EqFilterBank::stepGlidesIfMoving() noexcept
{
    const auto& leader = chains[0].activeSections;
    const bool moving = std::any_of (leader.begin(), leader.end(), [] (const EqSection* s) { return s->isGliding(); });

    if (moving)
        for (auto* section : leader)
            section->stepGlides();

    return moving;
}

void EqFilterBank::flushTinyStates (int numChannels) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        for (auto* section : chains[(size_t) c].activeSections)
            section->flushTinyStates();
}

void EqFilterBank::process (juce::AudioBuffer<float>& buffer, int ticks, int samplesPerTick)
{
    if (buffer.getNumChannels() <= 0 || buffer.getNumSamples() <= 0)
        return;

    process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(), ticks, samplesPerTick);
}

void EqFilterBank::process (float* const* channels, int numChannels, int numSamples, int ticks, int samplesPerTick)
{
    if (channels == nullptr || numSamples <= 0 || ticks < 1 || samplesPerTick < 1)
        return;

    const int n = channelsToProcess (numChannels);

    if (n <= 0)
        return;

    // Never run past the end of the channels.
    ticks = std::min (ticks, numSamples / samplesPerTick);

    int t = 0;

    while (t < ticks)
    {
        // While a glide moves, the block runs tick by tick; once none does,
        // the coefficients are fixed and the rest runs as one span.
        const bool moving = stepGlidesIfMoving();
        const int spanTicks = moving ? 1 : ticks - t;

        copyChannel0ToOtherChannels (n);
        processSpan (channels, n, (size_t) t * (size_t) samplesPerTick, spanTicks * samplesPerTick);
        t += spanTicks;
    }

    flushTinyStates (n);
}

void EqFilterBank::processTogether (EqFilterBank& first, float* const* firstChannels,
                                    EqFilterBank& second, float* const* secondChannels,
                                    int numChannels, int numSamples, int ticks, int samplesPerTick)
{
    const bool usable = &first != &second && firstChannels != nullptr && secondChannels != nullptr && numSamples > 0 && ticks >= 1
                        && samplesPerTick >= 1 && first.channelsToProcess (numChannels) == 2
                        && second.channelsToProcess (numChannels) == 2
                        && firstChannels[0] != nullptr && firstChannels[1] != nullptr
                        && secondChannels[0] != nullptr && secondChannels[1] != nullptr;

    if (! usable)
    {
        first.process (firstChannels, numChannels, numSamples, ticks, samplesPerTick);
        second.process (secondChannels, numChannels, numSamples, ticks, samplesPerTick);
        return;
    }

    ticks = std::min (ticks, numSamples / samplesPerTick);

    const auto sectionsToRun = [] (const EqFilterBank& bank)
    {
        return std::min (bank.chains[0].activeSections.size(), bank.chains[1].activeSections.size());
    };

    int t = 0;

    while (t < ticks)
    {
        // Each bank steps its own glides; a span ends at the next tick while
        // either glides (splitting the other's span changes nothing).
        const bool firstMoving = first.stepGlidesIfMoving();
        const bool secondMoving = second.stepGlidesIfMoving();
        const int spanTicks = firstMoving || secondMoving ? 1 : ticks - t;
        const auto offset = (size_t) t * (size_t) samplesPerTick;
        const int length = spanTicks * samplesPerTick;

        first.copyChannel0ToOtherChannels (2);
        second.copyChannel0ToOtherChannels (2);

        const auto count = sectionsToRun (first);

        if (length >= minLaneSpan && count == sectionsToRun (second))
        {
            EqSection* const* sections[4] = { first.chains[0].activeSections.data(), first.chains[1].activeSections.data(),
                                              second.chains[0].activeSections.data(), second.chains[1].activeSections.data() };
            float* data[4] = { firstChannels[0] + offset, firstChannels[1] + offset,
                               secondChannels[0] + offset, secondChannels[1] + offset };
            vorla::eqlanes::runChains<4> (sections, (int) count, data, length, first.laneScratch.data(), groupLimitFor (length),
                                          vorla::widestVectorUnit());
        }
        else
        {
            first.processSpan (firstChannels, 2, offset, length);
            second.processSpan (secondChannels, 2, offset, length);
        }

        t += spanTicks;
    }

    first.flushTinyStates (2);
    second.flushTinyStates (2);
}
