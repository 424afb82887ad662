// The wavefront kernel of EqSvfLanes.cpp for one vector unit, written against
// the unit's operations of engine/LaneOps.h (zeroVector, loadAligned,
// storeAligned, add, sub, mul, select) and a struct `Ops` with its lane layout,
// declared by the includer, which also defines VORLA_LANE_TARGET as the target
// attribute the unit needs. EqSvfLanes.cpp includes this file twice, for SSE2
// and AVX2, each time in its own namespace; it is not a header of its own (no
// include guard).
//
// Ops provides: the vector type V and its integer twin I, width (lanes per
// vector), maxLanes (lanes per wavefront), loadIndices, activeLanes (the lanes
// whose section index s satisfies 0 <= n - s < numFrames), and, per chain
// count C, lanePosition (where section j of chain c sits among the lanes of a
// wavefront of numVectors vectors), loadFrame, storeFrame and shiftInputs (the
// step's inputs: the new frame in the lanes of section 0, the lanes of every
// other section the previous step's output of the section before it).

#define VORLA_LANE_FUNCTION VORLA_LANE_TARGET VORLA_LANE_INLINE

// (a single chain takes at most 16 sections at once, which bounds the code generated)
template <int C>
constexpr int maxSectionsPerGroup = std::min (Ops::maxLanes / C, C == 1 ? 16 : 32);

// The coefficients of a wavefront's lanes.
template <std::size_t size>
struct LaneCoefficients
{
    alignas (32) float g[size] = {}, a1[size] = {}, a2[size] = {};
    alignas (32) float m0[size] = {}, m1[size] = {}, m2[size] = {};
};

// One step of a wavefront: per lane
//   bp = a1 s1 + a2 (x - s2); lp = s2 + g bp; y = m0 x + m1 bp + m2 lp;
//   s1 = 2 bp - s1; s2 = 2 lp - s2
// as EqSvf::processInPlace computes it. With `masked`, only the lanes whose
// section has a sample at step n keep their new states.
template <int C, int numVectors, bool masked, std::size_t size>
VORLA_LANE_FUNCTION void stepWavefront (typename Ops::V frame, int n, int numFrames, const LaneCoefficients<size>& k,
                                       typename Ops::V* s1, typename Ops::V* s2, typename Ops::V* out,
                                       const typename Ops::I* section) noexcept
{
    using V = typename Ops::V;
    constexpr int width = Ops::width;

    V in[(std::size_t) numVectors];
    Ops::template shiftInputs<C, numVectors> (frame, out, in);

    for (int v = 0; v < numVectors; ++v)
    {
        const V x = in[v];
        const V bp = add (mul (loadAligned (k.a1 + width * v), s1[v]),
                               mul (loadAligned (k.a2 + width * v), sub (x, s2[v])));
        const V lp = add (s2[v], mul (loadAligned (k.g + width * v), bp));
        out[v] = add (add (mul (loadAligned (k.m0 + width * v), x), mul (loadAligned (k.m1 + width * v), bp)),
                           mul (loadAligned (k.m2 + width * v), lp));
        const V next1 = sub (add (bp, bp), s1[v]);
        const V next2 = sub (add (lp, lp), s2[v]);

        if constexpr (masked)
        {
            const V active = Ops::activeLanes (section[v], n, numFrames);
            s1[v] = select (active, next1, s1[v]);
            s2[v] = select (active, next2, s2[v]);
        }
        else
        {
            s1[v] = next1;
            s2[v] = next2;
        }
    }
}

// G consecutive state-variable sections of C chains as one wavefront over
// numFrames interleaved frames, in place. lanes[j * C + c] is section j of chain c.
template <int C, int G>
VORLA_LANE_FUNCTION void runGroup (EqSvf* const* lanes, float* frames, int numFrames) noexcept
{
    using V = typename Ops::V;
    using I = typename Ops::I;
    constexpr int width = Ops::width;
    constexpr int numLanes = C * G;
    constexpr int numVectors = (numLanes + width - 1) / width;
    constexpr int outLane = Ops::template lanePosition<C, numVectors> (G - 1, 0);
    constexpr int outVector = outLane / width;
    constexpr int outOffset = outLane % width;
    constexpr std::size_t size = (std::size_t) (width * numVectors);

    // Unused lanes run with zero coefficients and states; nothing reads them.
    LaneCoefficients<size> k;
    alignas (32) float z1[size] = {}, z2[size] = {};
    alignas (32) int sectionOfLane[size];

    for (auto& index : sectionOfLane)
        index = G;

    for (int l = 0; l < numLanes; ++l)
    {
        const int p = Ops::template lanePosition<C, numVectors> (l / C, l % C);
        const auto& svf = *lanes[l];
        sectionOfLane[p] = l / C;
        k.g[p] = svf.g;
        k.a1[p] = svf.a1;
        k.a2[p] = svf.a2;
        k.m0[p] = svf.m0;
        k.m1[p] = svf.m1;
        k.m2[p] = svf.m2;
        z1[p] = svf.s1;
        z2[p] = svf.s2;
    }

    V s1[(std::size_t) numVectors], s2[(std::size_t) numVectors], out[(std::size_t) numVectors];
    I section[(std::size_t) numVectors];

    for (int v = 0; v < numVectors; ++v)
    {
        s1[v] = loadAligned (z1 + width * v);
        s2[v] = loadAligned (z2 + width * v);
        out[v] = zeroVector();
        section[v] = Ops::loadIndices (sectionOfLane + width * v);
    }

    int n = 0;

    // Ramp-up: the later sections have no sample yet.
    for (; n < G - 1; ++n)
        stepWavefront<C, numVectors, true> (n < numFrames ? Ops::template loadFrame<C> (frames + C * n) : zeroVector(),
                                            n, numFrames, k, s1, s2, out, section);

    for (; n < numFrames; ++n)
    {
        stepWavefront<C, numVectors, false> (Ops::template loadFrame<C> (frames + C * n), n, numFrames, k, s1, s2, out, section);
        Ops::template storeFrame<C, outOffset> (frames + C * (n - (G - 1)), out[outVector]);
    }

    // Ramp-down: the earlier sections are done.
    for (; n < numFrames + G - 1; ++n)
    {
        stepWavefront<C, numVectors, true> (zeroVector(), n, numFrames, k, s1, s2, out, section);
        Ops::template storeFrame<C, outOffset> (frames + C * (n - (G - 1)), out[outVector]);
    }

    for (int v = 0; v < numVectors; ++v)
    {
        storeAligned (z1 + width * v, s1[v]);
        storeAligned (z2 + width * v, s2[v]);
    }

    for (int l = 0; l < numLanes; ++l)
    {
        const int p = Ops::template lanePosition<C, numVectors> (l / C, l % C);
        lanes[l]->s1 = z1[p];
        lanes[l]->s2 = z2[p];
    }
}

template <int C, int G = maxSectionsPerGroup<C>>
VORLA_LANE_FUNCTION void runGroupOfSize (int groupSize, EqSvf* const* lanes, float* frames, int numFrames) noexcept
{
    if constexpr (G > 1)
    {
        if (groupSize < G)
        {
            runGroupOfSize<C, G - 1> (groupSize, lanes, frames, numFrames);
            return;
        }
    }

    runGroup<C, G> (lanes, frames, numFrames);
}

// A run of `count` state-variable sections of C chains (sections[c][first + j])
// in wavefronts of nearly equal size, at most maxGroup sections each.
template <int C>
VORLA_LANE_TARGET void runStateVariableSections (EqSection* const* const* sections, int first, int count, float* frames, int numFrames,
                               int maxGroup) noexcept
{
    maxGroup = std::clamp (maxGroup, 1, maxSectionsPerGroup<C>);
    const int numGroups = (count + maxGroup - 1) / maxGroup;

    for (int group = 0; group < numGroups; ++group)
    {
        const int start = first + count * group / numGroups;
        const int groupSize = first + count * (group + 1) / numGroups - start;
        EqSvf* lanes[Ops::maxLanes];

        for (int j = 0; j < groupSize; ++j)
            for (int c = 0; c < C; ++c)
                lanes[j * C + c] = &sections[c][start + j]->svf;

        runGroupOfSize<C> (groupSize, lanes, frames, numFrames);
    }
}

#undef VORLA_LANE_FUNCTION
