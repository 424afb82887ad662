#pragma once

#include "engine/EqFilterBank.h"
#include "engine/VectorUnit.h"

// Runs the sections of several channel chains that share one section layout
// (the two channels of a bank, or the two channels of two banks) together,
// on interleaved frames, with four (SSE2) or eight (AVX2) filter recurrences
// per vector operation.
//
// Each state-variable section is a serial recurrence whose latency, not its
// arithmetic, limits a scalar loop. Here the lanes of a vector hold the C
// chains of G consecutive sections, the later sections one sample behind the
// earlier ones (a wavefront): at step n section j of the group takes sample
// n - j, which section j - 1 produced at step n - 1. Every lane performs
// exactly the scalar operations of EqSvf::processInPlace in the same order,
// so the results are bit for bit those of running the sections one after
// the other.
namespace vorla::eqlanes
{
// Floats in the scratch buffer a chain runner needs.
inline constexpr int scratchFloats = 2048;

using vorla::VectorUnit;

// Runs the first `count` sections of C chains (sections[c][i] is section i of
// chain c; a section index whose sections are not all state-variable ones
// runs one chain at a time) on numSamples samples of data[c], in place.
// scratch holds scratchFloats floats, 32-byte aligned. maxGroup limits how
// many sections share a wavefront (short spans waste less on its ramps).
// A unit that is not available counts as SSE2.
template <int C>
void runChains (EqSection* const* const* sections, int count, float* const* data, int numSamples,
                float* scratch, int maxGroup, VectorUnit unit) noexcept;

extern template void runChains<1> (EqSection* const* const*, int, float* const*, int, float*, int, VectorUnit) noexcept;
extern template void runChains<2> (EqSection* const* const*, int, float* const*, int, float*, int, VectorUnit) noexcept;
extern template void runChains<4> (EqSection* const* const*, int, float* const*, int, float*, int, VectorUnit) noexcept;
} // namespace vorla::eqlanes
