/*
 * Checks the vectorised EQ and clipper kernels bit for bit against plain reference runs. Each
 * check repeats under every vector unit the machine has, limited through a scoped guard. Pairs of
 * filter banks are prepared alike and randomised from identical copies of one generator. One bank
 * runs the packed path, the other the section-by-section reference, and outputs and filter states
 * are compared after each block. The clipper test runs the same random segment, inputs and states
 * under SSE2 and AVX2, comparing output, delta buffers and saturation memories.
 */
#include "EqTestHelpers.h"

#include "engine/ClipperKernel.h"
#include "engine/VectorUnit.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <vector>

// The packed kernels against the plain code they replace, bit for bit, on
// every vector unit of the machine: the filter bank's side-by-side runs of
// several channels and sections against its sections run one by one, the two
// delta banks run together against two separate runs, and the clipper's SSE2
// kernels against its AVX2 ones.

using namespace vorla;

namespace
{
// Compares raw bits, so 0.0 and -0.0 count as different and a NaN matches only a NaN with the same
// pattern; operator== would hide both.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

std::vector<VectorUnit> availableUnits()
{
    // SSE2 is always listed; AVX2 joins only when isAvailable reports it.
    std::vector<VectorUnit> units { VectorUnit::sse2 };

    if (isAvailable (VectorUnit::avx2))
        units.push_back (VectorUnit::avx2);

    return units;
}

// Makes widestVectorUnit report `unit` while it lives.
struct UnitLimit
{
    explicit UnitLimit (VectorUnit unit) { limitVectorUnit (unit); }
    // Sets the limit back to AVX2, the widest unit this file uses, when the guard leaves scope.
    ~UnitLimit() { limitVectorUnit (VectorUnit::avx2); }
};

const char* nameOf (VectorUnit unit) { return unit == VectorUnit::avx2 ? "AVX2" : "SSE2"; }

//==============================================================================
// Random band settings: every type, odd and even cut orders (first-order
// sections between state-variable ones), bands off.
void randomiseBands (EqFilterBank& bank, std::mt19937& rng, bool structural)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int b = 0; b < EqFilterBank::numBands; ++b)
    {
        auto& band = bank.bands[(size_t) b];
        // Seven band types, a frequency of 20 Hz to 20 kHz on a log scale (20 * 1000^u), gain of
        // ±18 dB, Q of 0.2 to 6.2, slope orders 1 to 8, and about one band in six switched off.
        const int type = (int) (rng() % 7);
        const bool changeType = structural && type != band.type;
        band.type = type;
        band.freqHz = 20.0f * std::pow (1000.0f, unit (rng));
        band.gainDb = -18.0f + 36.0f * unit (rng);
        band.q = 0.2f + 6.0f * unit (rng);
        band.slopeOrder = 1 + (int) (rng() % 8);
        bank.bandOff[(size_t) b] = rng() % 6 == 0;
        // The generator is called here only when changeType is false, so the count of numbers a
        // call draws depends on the band types already set. Twins fed copies of one generator stay
        // in step only while their band types match.
        bank.structureChanged[(size_t) b] = changeType || (structural && rng() % 3 == 0);
    }

    // Marks the bank changed and rebuilds its active section lists and coefficients, so the bank
    // processes with the new settings.
    bank.dirty = true;
    bank.rebuildActiveSections();
    bank.updateCoefficients();
}

void fillNoise (std::vector<float>& samples, std::mt19937& rng, float level)
{
    std::uniform_real_distribution<float> d (-level, level);

    for (auto& x : samples)
        x = d (rng);
}

// What EqFilterBank::process does, one section and one channel at a time.
void processSectionBySection (EqFilterBank& bank, float* const* channels, int numChannels, int numSamples, int ticks,
                              int factor)
{
    // Only channels present in the call, the bank and its chains are run, and ticks is cut to the
    // whole ticks in numSamples. For example, 5 ticks at factor 4 over 22 samples cover 20, and
    // the last 2 are never touched.
    const int n = std::min ({ numChannels, bank.channelCount, (int) bank.chains.size() });
    ticks = std::min (ticks, numSamples / factor);
    auto& leader = bank.chains[0].activeSections;

    for (int t = 0; t < ticks; ++t)
    {
        // Glides advance once per tick and only on the first chain. The other chains then copy its
        // coefficients, so every channel filters with the same values within a tick.
        if (std::any_of (leader.begin(), leader.end(), [] (const EqSection* s) { return s->isGliding(); }))
            for (auto* section : leader)
                section->stepGlides();

        for (int c = 1; c < n; ++c)
            for (size_t i = 0; i < leader.size(); ++i)
                bank.chains[(size_t) c].activeSections[i]->copyCoefficientsFrom (*leader[i]);

        for (int c = 0; c < n; ++c)
            for (auto* section : bank.chains[(size_t) c].activeSections)
                section->processInPlace (channels[c] + t * factor, factor);
    }

    // Tiny states are flushed once after all ticks, not per tick, and the packed run has to match
    // that to give the same bits.
    for (int c = 0; c < n; ++c)
        for (auto* section : bank.chains[(size_t) c].activeSections)
            section->flushTinyStates();
}

bool sameStates (const EqFilterBank& a, const EqFilterBank& b)
{
    // Walks a's layout and reads b at the same indices, so both banks must share one shape. It
    // compares the two state variables and the g and A values of every section.
    for (size_t c = 0; c < a.chains.size(); ++c)
        for (size_t band = 0; band < a.chains[c].bandSections.size(); ++band)
            for (size_t i = 0; i < a.chains[c].bandSections[band].size(); ++i)
            {
                const auto& x = a.chains[c].bandSections[band][i].svf;
                const auto& y = b.chains[c].bandSections[band][i].svf;

                if (! sameBits (x.s1, y.s1) || ! sameBits (x.s2, y.s2) || ! sameBits (x.g, y.g) || ! sameBits (x.A, y.A))
                    return false;
            }

    return true;
}

// Two banks in the same state: prepared alike and given the same settings.
struct BankTwins
{
    EqFilterBank a, b;

    BankTwins (int channels, int factor)
    {
        // Same rate, factor and channel count for both, so their states start identical.
        eqtest::prepareBank (a, 48000.0, factor, channels);
        eqtest::prepareBank (b, 48000.0, factor, channels);
    }

    void randomise (std::mt19937& rng, bool structural)
    {
        // The copy gives b the same numbers a draws, provided both had the same band types before.
        // rng itself ends advanced, so the next call draws new settings.
        auto copy = rng;
        randomiseBands (a, rng, structural);
        randomiseBands (b, copy, structural);
    }
};
} // namespace

TEST (VectorKernels, FilterBankRunsMatchItsSectionsRunOneByOne)
{
    for (const auto unit : availableUnits())
    {
        const UnitLimit limit (unit);
        std::mt19937 rng (4711);

        for (int trial = 0; trial < 40; ++trial)
        {
            // Every fourth trial is mono, and factor cycles through 1, 2, 4 and 8, so trial 3 is
            // mono at factor 8.
            const int channels = trial % 4 == 3 ? 1 : 2;
            const int factor = 1 << (trial % 4);
            BankTwins banks (channels, factor);
            banks.randomise (rng, true);

            // Blocks of whole and partial ticks; new settings after a few
            // blocks glide over the following ones.
            for (int block = 0; block < 6; ++block)
            {
                // Only the change at block 4 may alter the section layout; the one at block 2
                // keeps it.
                if (block == 2 || block == 4)
                    banks.randomise (rng, block == 4);

                const int ticks = 1 + (int) (rng() % 700);
                // Up to two samples beyond the whole ticks: 10 ticks at factor 4 with 2 extra
                // gives 42 samples. The reference never touches the last 2, so the packed run must
                // leave them alone too.
                const int numSamples = ticks * factor + (int) (rng() % 3);
                // Both channels always get noise, but only the first `channels` are run and
                // compared.
                std::vector<float> x[2], y[2];

                for (int c = 0; c < 2; ++c)
                {
                    x[c].resize ((size_t) numSamples);
                    fillNoise (x[c], rng, 0.7f);
                    y[c] = x[c];
                }

                float* packed[2] = { x[0].data(), x[1].data() };
                float* plain[2] = { y[0].data(), y[1].data() };
                banks.a.process (packed, channels, numSamples, ticks, factor);
                processSectionBySection (banks.b, plain, channels, numSamples, ticks, factor);

                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < numSamples; ++i)
                        ASSERT_TRUE (sameBits (x[c][(size_t) i], y[c][(size_t) i]))
                            << nameOf (unit) << " trial " << trial << " block " << block << " channel " << c
                            << " sample " << i << ": " << x[c][(size_t) i] << " vs " << y[c][(size_t) i];

                // Memories and coefficients must match as well, so a difference that has not yet
                // reached the output still fails the block.
                ASSERT_TRUE (sameStates (banks.a, banks.b)) << nameOf (unit) << " trial " << trial << " block " << block;
            }
        }
    }
}

TEST (VectorKernels, DeltaBanksRunTogetherAsTheyRunApart)
{
    for (const auto unit : availableUnits())
    {
        const UnitLimit limit (unit);
        std::mt19937 rng (815);

        for (int trial = 0; trial < 30; ++trial)
        {
            const int factor = 1 << (trial % 4);
            BankTwins positive (2, factor), negative (2, factor);

            // Mostly the same settings on both (as the delta strip has them);
            // sometimes others, with another section layout.
            const bool sameSettings = trial % 3 != 2;
            auto copy = rng;
            positive.randomise (rng, true);

            // copy was taken before positive drew, so negative gets exactly positive's numbers;
            // otherwise it continues from rng with settings of its own.
            if (sameSettings)
                negative.randomise (copy, true);
            else
                negative.randomise (rng, true);

            for (int block = 0; block < 5; ++block)
            {
                if (block == 2)
                {
                    // Taken before positive's draw, so with shared settings negative repeats the
                    // same non-structural change.
                    auto again = rng;
                    positive.randomise (rng, false);
                    negative.randomise (sameSettings ? again : rng, false);
                }

                const int ticks = 1 + (int) (rng() % 600);
                // Only whole ticks here, unlike the filter-bank test.
                const int numSamples = ticks * factor;
                // Channels 0 to 3 are the positive and negative pairs run together; 4 to 7 are
                // identical copies run apart.
                std::vector<float> data[8];

                for (int i = 0; i < 4; ++i)
                {
                    data[i].resize ((size_t) numSamples);
                    fillNoise (data[i], rng, 0.5f);
                    data[i + 4] = data[i];
                }

                float* together[2][2] = { { data[0].data(), data[1].data() }, { data[2].data(), data[3].data() } };
                float* apart[2][2] = { { data[4].data(), data[5].data() }, { data[6].data(), data[7].data() } };

                // One call runs both banks. Running each alone with process must give the same
                // bits in every channel and the same states.
                EqFilterBank::processTogether (positive.a, together[0], negative.a, together[1], 2, numSamples, ticks, factor);
                positive.b.process (apart[0], 2, numSamples, ticks, factor);
                negative.b.process (apart[1], 2, numSamples, ticks, factor);

                for (int i = 0; i < 4; ++i)
                    for (int s = 0; s < numSamples; ++s)
                        ASSERT_TRUE (sameBits (data[i][(size_t) s], data[i + 4][(size_t) s]))
                            << nameOf (unit) << " trial " << trial << " block " << block << " channel " << i << " sample " << s;

                ASSERT_TRUE (sameStates (positive.a, positive.b) && sameStates (negative.a, negative.b))
                    << nameOf (unit) << " trial " << trial << " block " << block;
            }
        }
    }
}

TEST (VectorKernels, ClipperGivesTheSameBitsOnEveryUnit)
{
    if (! isAvailable (VectorUnit::avx2))
        GTEST_SKIP() << "only SSE2 on this processor";

    std::mt19937 rng (99);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int trial = 0; trial < 300; ++trial)
    {
        ClipSegment segment;
        // Threshold is 1.0 on every fifth trial, otherwise 0.004 to 1.004. Delta, phat and phat2
        // are forced to 0 on every seventh, third and fourth trial, so the zero cases are covered.
        segment.tick.threshold = makeThresholdValues (trial % 5 == 0 ? 1.0f : 0.004f + unit (rng));
        segment.delta = trial % 7 == 0 ? 0.0f : 4.0f * unit (rng);
        segment.phat = trial % 3 == 0 ? 0.0f : unit (rng);
        segment.phat2 = trial % 4 == 0 ? 0.0f : unit (rng);
        // Two random weights, with the fourth and sixth arguments set to 0 on some trials and the
        // last flag set on every eleventh.
        segment.tick.weights = saturationWeights (unit (rng), unit (rng), 1.0f, trial % 6 == 0 ? 0.0f : 1.0f,
                                                  1.0f, trial % 5 == 1 ? 0.0f : 1.0f, trial % 11 == 0);
        segment.tick.jfetPolarity = trial % 2 == 0 ? 1.0f : -1.0f;
        segment.tick.transformerPolarity = trial % 3 == 0 ? -1.0f : 1.0f;
        segment.tick.opampRetro = (float) (trial % 2);

        SaturationStates states;
        // Coefficients from saturationCoefficientsFor (384000.0) and small random starting
        // memories for both channels. run copies them in, so both units start alike.
        states.coefficients = saturationCoefficientsFor (384000.0);
        states.channels[0] = { 0.1f * unit (rng), 0.1f * unit (rng), 0.1f * unit (rng) };
        states.channels[1] = { 0.1f * unit (rng), 0.1f * unit (rng), 0.1f * unit (rng) };

        // Every fourth trial is mono. start moves the run 0 to 8 samples into the buffers, and
        // counts of 1 to 900 include runs shorter than a vector.
        const int numChannels = trial % 4 == 0 ? 1 : 2;
        const int start = (int) (rng() % 9);
        const int count = 1 + (int) (rng() % 900);
        const float T = segment.tick.threshold.T;
        std::vector<float> in[2];

        // Noise up to several times the threshold, with the values where
        // the rules switch branches in it.
        const float specials[] = { 0.0f, -0.0f, T, -T, 0.5f * T, 0.75f * T, -1.25f * T, 1.5f * T, -1.5f * T, 2.0f * T };

        for (auto& channel : in)
        {
            channel.resize ((size_t) (start + count));
            // Noise amplitude is 1, 3 or 5 times T depending on the trial. About one sample in
            // forty is then replaced by one of the specials.
            fillNoise (channel, rng, (trial % 3 + 0.5f) * 2.0f * T);

            for (auto& x : channel)
                if (rng() % 40 == 0)
                    x = specials[rng() % std::size (specials)];
        }

        // Every run starts from copies of the same inputs and states and six zeroed delta buffers:
        // positive, negative and whole for each channel.
        const auto run = [&] (VectorUnit u, std::vector<float> (&out)[2], std::vector<float> (&deltas)[6], SaturationStates& s)
        {
            s = states;

            for (int c = 0; c < 2; ++c)
                out[c] = in[c];

            for (auto& d : deltas)
                d.assign ((size_t) (start + count), 0.0f);

            float* channels[2] = { out[0].data(), out[1].data() };
            float* positive[2] = { deltas[0].data(), deltas[1].data() };
            float* negative[2] = { deltas[2].data(), deltas[3].data() };
            float* whole[2] = { deltas[4].data(), deltas[5].data() };

            // Even trials run clip path A alone. Odd ones run the delta pass, scale both channels'
            // positive buffers by 0.9, then run clip path B, so path B gets positive deltas that
            // differ from what the delta pass wrote.
            if (trial % 2 == 0)
            {
                runClipPathA (channels, numChannels, start, count, segment, s, u);
                return;
            }

            runDeltaPass (channels, numChannels, start, count, segment.tick.threshold, segment.phat, positive, negative, whole, u);

            for (int c = 0; c < 2; ++c)
                for (auto& v : deltas[c])
                    v *= 0.9f;

            runClipPathB (channels, numChannels, start, count, segment, positive, negative, whole, s, u);
        };

        std::vector<float> narrow[2], wide[2], narrowDeltas[6], wideDeltas[6];
        SaturationStates narrowStates, wideStates;
        run (VectorUnit::sse2, narrow, narrowDeltas, narrowStates);
        run (VectorUnit::avx2, wide, wideDeltas, wideStates);

        // Whole vectors are compared, including samples outside start..start+count and the
        // unprocessed second channel of mono trials.
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < narrow[c].size(); ++i)
                ASSERT_TRUE (sameBits (narrow[c][i], wide[c][i])) << "trial " << trial << " channel " << c << " sample " << i;

        for (int d = 0; d < 6; ++d)
            for (size_t i = 0; i < narrowDeltas[d].size(); ++i)
                ASSERT_TRUE (sameBits (narrowDeltas[d][i], wideDeltas[d][i])) << "trial " << trial << " delta " << d;

        for (int c = 0; c < 2; ++c)
        {
            const auto& a = narrowStates.channels[(size_t) c];
            const auto& b = wideStates.channels[(size_t) c];
            ASSERT_TRUE (sameBits (a.follower, b.follower) && sameBits (a.opampLowPass, b.opampLowPass)
                         && sameBits (a.transformerLowPass, b.transformerLowPass)) << "trial " << trial;
        }
    }
}
