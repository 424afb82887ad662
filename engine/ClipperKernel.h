#pragma once

#include "engine/SaturationStage.h"
#include "engine/VectorUnit.h"

// The clipper and the saturation stage over a run of samples whose control
// values do not change (the whole block, unless a control is ramping, or one
// tick). Two implementations with bit-identical results: a vectorised one for
// long runs (on the widest vector unit by default; every unit gives the same
// results) and a sample-by-sample one for ticks of ramping controls.

namespace vorla
{
// Everything that is constant over the run.
struct ClipSegment
{
    SaturationTick tick; // threshold, saturation weights, polarities, OpAmp retro
    float delta = 1.0f;  // D
    float phat = 0.0f;   // P
    float phat2 = 0.0f;  // P2
};

// Path A (no delta EQ): clip rule, "Phat 2" blend and closing fold, then the
// saturation stage; samples [start, start + count) of numChannels (1 or 2)
// channels, in place.
void runClipPathA (float* const* channels, int numChannels, int start, int count,
                   const ClipSegment& segment, SaturationStates& states,
                   VectorUnit unit = widestVectorUnit()) noexcept;

// The delta of each sample for the delta EQ: positive, negative and whole parts.
void runDeltaPass (const float* const* channels, int numChannels, int start, int count,
                   const ThresholdValues& threshold, float phat,
                   float* const* positive, float* const* negative, float* const* whole,
                   VectorUnit unit = widestVectorUnit()) noexcept;

// Path B (delta EQ active), with the filtered positive and negative delta and
// the unfiltered whole delta of the same samples, then the saturation stage.
void runClipPathB (float* const* channels, int numChannels, int start, int count,
                   const ClipSegment& segment, const float* const* filteredPositive,
                   const float* const* filteredNegative, const float* const* whole,
                   SaturationStates& states, VectorUnit unit = widestVectorUnit()) noexcept;

// Sample-by-sample versions of the same three operations.
void runClipPathAPerSample (float* const* channels, int numChannels, int start, int count,
                            const ClipSegment& segment, SaturationStates& states) noexcept;

void runDeltaPassPerSample (const float* const* channels, int numChannels, int start, int count,
                            const ThresholdValues& threshold, float phat,
                            float* const* positive, float* const* negative, float* const* whole) noexcept;

void runClipPathBPerSample (float* const* channels, int numChannels, int start, int count,
                            const ClipSegment& segment, const float* const* filteredPositive,
                            const float* const* filteredNegative, const float* const* whole,
                            SaturationStates& states) noexcept;
} // namespace vorla
