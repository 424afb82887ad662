#pragma once

#include "engine/EqFilterBank.h"

#include <cmath>
#include <vector>

// Shared by the EQ filter bank tests: preparing a bank as the processor does,
// putting one band in it, and measuring its gain at a frequency with a sine.
namespace eqtest
{
inline constexpr double pi = 3.14159265358979323846;

// As prepareToPlay does: prepared for 8x, then set to the running factor.
inline void prepareBank (EqFilterBank& bank, double baseRate, int factor, int channels = 2, int blockSize = 512)
{
    bank.prepare (channels, 8 * blockSize, blockSize, 8.0 * baseRate, baseRate);
    bank.setSampleRate (baseRate * factor);
}

inline EqBandSnapshot band (int type, float freqHz, float gainDb = 0.0f, float q = 0.70710677f, int slopeOrder = 1)
{
    EqBandSnapshot b;
    b.type = type;
    b.freqHz = freqHz;
    b.gainDb = gainDb;
    b.q = q;
    b.slopeOrder = slopeOrder;
    b.inUse = true;
    return b;
}

// Band `index` gets the settings as a structural change; every other band is switched off.
inline void useSingleBand (EqFilterBank& bank, const EqBandSnapshot& settings, int index = 0)
{
    for (int b = 0; b < EqFilterBank::numBands; ++b)
        bank.bandOff[(size_t) b] = b != index;

    bank.bands[(size_t) index] = settings;
    bank.structureChanged[(size_t) index] = true;
    bank.dirty = true;
    bank.rebuildActiveSections();
    bank.updateCoefficients();
}

// The sections the EQ graph evaluates for a band, as the bank lays it out.
inline std::vector<EqSectionSpec> sectionsOfBand (const EqBandSnapshot& b, double sampleRate)
{
    std::vector<EqSectionSpec> specs;

    switch (b.type)
    {
        case 0: specs.push_back ({ EqSectionKind::bell, b.freqHz, b.q, b.gainDb }); break;
        case 1: specs.push_back ({ EqSectionKind::lowShelf, b.freqHz, b.q, b.gainDb }); break;
        case 2: specs.push_back ({ EqSectionKind::highShelf, b.freqHz, b.q, b.gainDb }); break;
        case 5:
            specs.push_back ({ EqSectionKind::notch, b.freqHz, b.q, 0.0f });
            specs.push_back ({ EqSectionKind::bell, b.freqHz, b.q, b.gainDb });
            break;
        case 6: specs.push_back ({ EqSectionKind::bandPass, b.freqHz, b.q, b.gainDb }); break;
        default: designButterworthCascade (b.type, b.slopeOrder, specs, sampleRate, b.freqHz, b.q); break;
    }

    return specs;
}

inline double predictedMagnitude (const EqBandSnapshot& b, double sampleRate, double frequencyHz)
{
    if (b.type == 3 || b.type == 4)
        return bandResponseMagnitude (b.type, b.slopeOrder, sampleRate, b.freqHz, b.q, frequencyHz);

    double m = 1.0;

    for (const auto& s : sectionsOfBand (b, sampleRate))
        m *= s.magnitudeAt (sampleRate, frequencyHz);

    return m;
}

struct SineMeasurement
{
    double gain = 0.0;
    bool channelsIdentical = true;
    bool finite = true;
};

// Runs a unit sine through the bank (all channels alike) in blocks of
// `blockTicks` ticks, lets it settle for settleSeconds, and fits the output's
// amplitude over at least four whole periods by least squares.
inline SineMeasurement measureSineGain (EqFilterBank& bank, double sampleRate, int factor, double frequencyHz,
                                        double settleSeconds, int blockTicks = 256)
{
    const auto omega = 2.0 * pi * frequencyHz / sampleRate;
    const auto periodSamples = sampleRate / frequencyHz;
    const auto settleSamples = (long) std::ceil (settleSeconds * sampleRate);
    const auto measureSamples = (long) std::ceil (std::max (4.0 * periodSamples, 2048.0));
    const auto blockSamples = blockTicks * factor;
    const auto totalBlocks = (settleSamples + measureSamples + blockSamples - 1) / blockSamples;
    const auto total = totalBlocks * blockSamples;
    const auto measureFrom = total - measureSamples;

    const int channels = bank.channelCount;
    juce::AudioBuffer<float> buffer (channels, blockSamples);

    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    SineMeasurement result;

    for (long blk = 0; blk < totalBlocks; ++blk)
    {
        const long start = blk * blockSamples;

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSamples; ++i)
                buffer.setSample (c, i, (float) std::sin (omega * (double) (start + i)));

        bank.process (buffer, blockTicks, factor);

        for (int i = 0; i < blockSamples; ++i)
        {
            const auto n = start + i;
            const auto y = (double) buffer.getSample (0, i);

            if (! std::isfinite (y))
                result.finite = false;

            for (int c = 1; c < channels; ++c)
                if (buffer.getSample (c, i) != buffer.getSample (0, i))
                    result.channelsIdentical = false;

            if (n < measureFrom)
                continue;

            const auto s = std::sin (omega * (double) n), co = std::cos (omega * (double) n);
            ss += s * s; cc += co * co; sc += s * co; ys += y * s; yc += y * co;
        }
    }

    // Least squares y ~ a sin + b cos.
    const auto det = ss * cc - sc * sc;
    const auto a = (ys * cc - yc * sc) / det;
    const auto b = (yc * ss - ys * sc) / det;
    result.gain = std::sqrt (a * a + b * b);
    return result;
}

// Time for a band's transient to die well below the measurement tolerance.
inline double settleTime (const EqBandSnapshot& b, double testFrequencyHz)
{
    const auto f0 = std::max (1.0, (double) b.freqHz);
    const auto q = std::max (0.71, (double) b.q) * ((b.type == 3 || b.type == 4) ? 3.7 : 1.0);
    // Shelves move their poles by up to sqrt (A); a bell with a cut narrows by A.
    const auto gainFactor = std::pow (10.0, std::abs ((double) b.gainDb) / 40.0);
    const auto tau = 2.0 * q * gainFactor / (2.0 * pi * f0);
    return 14.0 * tau + 4.0 / testFrequencyHz;
}
} // namespace eqtest
