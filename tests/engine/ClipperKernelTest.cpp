/*
 * Checks that the vectorised clipper runs give exactly the same floats and saturation states as
 * their per-sample counterparts. RandomRun draws a segment, coefficients for one of four sample
 * rates and an input signal. Each trial gives the same input and states to both versions, runs
 * path A or path B on them, and compares every sample of both channels and the three per-channel
 * state values by bit pattern. Path B first runs the delta pass and compares its three output
 * buffers. It then alters the positive and negative buffers the same way in both sets before the
 * clip runs.
 */
#include "engine/ClipperKernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace vorla;

namespace
{
// Compares bit patterns rather than values, so 0.0 against -0.0 is a mismatch and two NaNs with
// the same bits are a match, the opposite of what == would report.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Random runs over every branch of the clipper and the saturation stage:
// thresholds, delta levels below, at and above 1, the fold characters in
// between, every pad corner with mutes, flips and retro, and signals far
// beyond the threshold, with some exact zeros and ties in them.
struct RandomRun
{
    std::mt19937 rng;
    explicit RandomRun (unsigned seed) : rng (seed) {}

    float uniform (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (rng); }
    bool coin() { return (rng() & 1u) != 0; }

    // Draws one listed value with equal odds per entry; listing a value twice, as on() does with
    // 1, doubles its chance.
    float pick (std::initializer_list<float> values)
    {
        const auto index = (size_t) (rng() % values.size());
        return *(values.begin() + index);
    }

    // Fills the segment and, through the reference, the coefficients; the threshold values are
    // built from T so that signal() can scale its range by the same T read back from the segment.
    ClipSegment segment (SaturationCoefficients& coefficients)
    {
        ClipSegment s;
        const float T = pick ({ 1.0f, 0.5f, 0.0039810715f, uniform (0.004f, 1.0f) });
        s.tick.threshold = makeThresholdValues (T);
        s.delta = pick ({ 0.0f, 1.0e-7f, 0.001f, 0.5f, 1.0f, 1.5f, 63.0957f, uniform (0.0f, 4.0f) });
        s.phat = pick ({ 0.0f, 1.0f, uniform (0.0f, 1.0f) });
        s.phat2 = pick ({ 0.0f, 1.0f, uniform (0.0f, 1.0f) });

        const auto on = [this] { return pick ({ 0.0f, 1.0f, 1.0f, uniform (0.0f, 1.0f) }); };
        s.tick.weights = saturationWeights (pick ({ 0.0f, 1.0f, 0.5f, uniform (0.0f, 1.0f) }),
                                            pick ({ 0.0f, 1.0f, 0.5f, uniform (0.0f, 1.0f) }),
                                            on(), on(), on(), on(), rng() % 10 == 0);
        s.tick.jfetPolarity = pick ({ 1.0f, -1.0f, uniform (-1.0f, 1.0f) });
        s.tick.transformerPolarity = pick ({ 1.0f, -1.0f, uniform (-1.0f, 1.0f) });
        s.tick.opampRetro = pick ({ 0.0f, 1.0f, uniform (0.0f, 1.0f) });

        coefficients = saturationCoefficientsFor (pick ({ 44100.0f, 48000.0f, 384000.0f, 705600.0f }));
        return s;
    }

    void signal (std::vector<float>& samples, float T)
    {
        // The range runs from half the threshold, where no sample reaches it, up to ten times it
        // or a fixed 3.
        const float range = pick ({ 0.5f * T, 2.0f * T, 10.0f * T, 3.0f });

        for (auto& x : samples)
        {
            x = uniform (-range, range);

            // About one sample in fifty is replaced by an exact zero, a negative zero, plus or
            // minus the threshold, or a fixed fraction or multiple of it, to hit ties and sign
            // edges.
            if (rng() % 50 == 0)
                x = pick ({ 0.0f, -0.0f, T, -T, 0.75f * T, 1.5f * T, -1.5f * T, 0.5f * T });
        }
    }
};
} // namespace

TEST (ClipperKernel, VectorisedRunsMatchTheSampleBySampleRulesBitForBit)
{
    RandomRun random (20240611);

    for (int trial = 0; trial < 600; ++trial)
    {
        SaturationCoefficients coefficients;
        const auto segment = random.segment (coefficients);
        const int numChannels = random.coin() ? 2 : 1;
        const int count = 1 + (int) (random.rng() % 700); // odd lengths and several chunks
        // A start offset of 0 to 4 leaves samples ahead of start in the buffers; the comparisons
        // below cover those indices too.
        const int start = (int) (random.rng() % 5);
        const bool pathB = random.coin();

        std::vector<float> input[2], positive[2], negative[2], whole[2];

        for (int ch = 0; ch < 2; ++ch)
        {
            input[ch].resize ((size_t) (start + count));
            random.signal (input[ch], segment.tick.threshold.T);
        }

        SaturationStates initial;
        initial.coefficients = coefficients;

        // Non-zero starting state, so a kernel that ignored the state it was given would diverge.
        for (auto& channel : initial.channels)
            channel = { random.uniform (-0.5f, 0.5f), random.uniform (-0.5f, 0.5f), random.uniform (-0.5f, 0.5f) };

        // Both runs start from identical copies of the input and the state.
        auto vectorStates = initial, sampleStates = initial;
        std::vector<float> vectorOut[2] = { input[0], input[1] }, sampleOut[2] = { input[0], input[1] };
        float* vectorChannels[2] = { vectorOut[0].data(), vectorOut[1].data() };
        float* sampleChannels[2] = { sampleOut[0].data(), sampleOut[1].data() };

        if (! pathB)
        {
            runClipPathA (vectorChannels, numChannels, start, count, segment, vectorStates);
            runClipPathAPerSample (sampleChannels, numChannels, start, count, segment, sampleStates);
        }
        else
        {
            std::vector<float> vp[2], vn[2], vw[2], sp[2], sn[2], sw[2];
            float *vpp[2], *vnp[2], *vwp[2], *spp[2], *snp[2], *swp[2];

            for (int ch = 0; ch < 2; ++ch)
            {
                // Prefilled with 99 in both sets, so an index that one pass writes and the other
                // leaves alone shows up as a mismatch.
                for (auto* v : { &vp[ch], &vn[ch], &vw[ch], &sp[ch], &sn[ch], &sw[ch] })
                    v->assign ((size_t) (start + count), 99.0f);

                vpp[ch] = vp[ch].data(); vnp[ch] = vn[ch].data(); vwp[ch] = vw[ch].data();
                spp[ch] = sp[ch].data(); snp[ch] = sn[ch].data(); swp[ch] = sw[ch].data();
            }

            runDeltaPass (vectorChannels, numChannels, start, count, segment.tick.threshold, segment.phat, vpp, vnp, vwp);
            runDeltaPassPerSample (sampleChannels, numChannels, start, count, segment.tick.threshold, segment.phat, spp, snp, swp);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < start + count; ++i)
                {
                    ASSERT_TRUE (sameBits (vp[ch][(size_t) i], sp[ch][(size_t) i])) << trial << " positive " << i;
                    ASSERT_TRUE (sameBits (vn[ch][(size_t) i], sn[ch][(size_t) i])) << trial << " negative " << i;
                    ASSERT_TRUE (sameBits (vw[ch][(size_t) i], sw[ch][(size_t) i])) << trial << " whole " << i;
                }

            // Stand-ins for the delta EQ output: the delta bent a little.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = start; i < start + count; ++i)
                {
                    // Both sets get the same altered values, so path B's clip is compared on
                    // buffers that differ from what the delta pass wrote.
                    vp[ch][(size_t) i] = sp[ch][(size_t) i] = 0.8f * sp[ch][(size_t) i] + 0.01f;
                    vn[ch][(size_t) i] = sn[ch][(size_t) i] = 1.1f * sn[ch][(size_t) i];
                }

            runClipPathB (vectorChannels, numChannels, start, count, segment, vpp, vnp, vwp, vectorStates);
            runClipPathBPerSample (sampleChannels, numChannels, start, count, segment, spp, snp, swp, sampleStates);
        }

        // Checks both channels even when numChannels is 1, so the second channel must also come
        // out the same in both runs.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < start + count; ++i)
                ASSERT_TRUE (sameBits (vectorOut[ch][(size_t) i], sampleOut[ch][(size_t) i]))
                    << "trial " << trial << (pathB ? " path B" : " path A") << " channel " << ch << " sample " << i
                    << ": " << vectorOut[ch][(size_t) i] << " vs " << sampleOut[ch][(size_t) i];

        // The state of each channel must also agree to the bit, since the next block starts from
        // it.
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& a = vectorStates.channels[(size_t) ch];
            const auto& b = sampleStates.channels[(size_t) ch];
            ASSERT_TRUE (sameBits (a.follower, b.follower) && sameBits (a.opampLowPass, b.opampLowPass)
                         && sameBits (a.transformerLowPass, b.transformerLowPass)) << "trial " << trial;
        }
    }
}
