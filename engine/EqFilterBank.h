#pragma once

#include <JuceHeader.h>

#include "engine/EqSectionDesign.h"

#include <array>
#include <cstdint>
#include <vector>

// One band's settings, as the engine's filter banks and the EQ graph read them.
struct EqBandSnapshot
{
    int type = 0;           // 0 Bell, 1 Low Shelf, 2 High Shelf, 3 Low-pass, 4 High-pass, 5 Notch, 6 Band-pass
    float freqHz = 1000.0f;
    float gainDb = 0.0f;
    float q = vorla::butterworthQ;
    int slopeOrder = 1;     // 1..8, used by Low-pass and High-pass bands
    bool inUse = false;     // filled by the graph; the bank keeps its own off flags
    bool bypass = false;    // likewise
};

// Trapezoidal state-variable section: per sample
//   bp = a1 s1 + a2 (x - s2); lp = s2 + g bp; y = m0 x + m1 bp + m2 lp;
//   s1 = 2 bp - s1; s2 = 2 lp - s2.
// Channel 0's sections glide g, k and A; the other channels copy them.
struct EqSvf
{
    double rate = 48000.0;
    float s1 = 0.0f, s2 = 0.0f;
    float g = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;
    float m0 = 1.0f, m1 = 0.0f, m2 = 0.0f;
    float k = vorla::butterworthQ;
    bool isChannel0 = true;
    bool rampsOn = false;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> rampG, rampK, rampA;
    EqSectionKind mode = EqSectionKind::svfLowPass; // one of the state-variable kinds
    float A = 1.0f;

    // Applies g and k (with the mode and A already stored): set at once, or,
    // on channel 0 with ramps and without snap, as new glide targets.
    void setCoefficients (bool snap, float newG, float newK);

    // Recomputes a1, a2 and the mix from g, k, A and the mode.
    void updateDerived() noexcept;

    // Stops the three glides at the values in use.
    void stopRamps() noexcept;

    // Whether any of the three glides has steps left.
    bool isGliding() const noexcept { return rampG.isSmoothing() || rampK.isSmoothing() || rampA.isSmoothing(); }

    // One tick of the glides; recomputes the derived values.
    void stepRamps() noexcept;

    // Copies channel 0's coefficients (not the states).
    void copyCoefficientsFrom (const EqSvf& other) noexcept;

    void processInPlace (float* samples, int numSamples) noexcept;

    // Runs this section on `a` and `other` (with the same coefficients) on `b`
    // in one loop, so that the two channels' recurrences overlap. The result is
    // the same as processing them one after the other.
    void processPairInPlace (EqSvf& other, float* a, float* b, int numSamples) noexcept;
};

// One section of one channel: a first-order TPT filter or a state-variable section.
struct EqSection
{
    static constexpr std::uint8_t kindFirstOrderLowPass = 0;
    static constexpr std::uint8_t kindFirstOrderHighPass = 1;
    static constexpr std::uint8_t kindStateVariable = 2;

    EqSection();

    std::uint8_t kind = kindStateVariable;
    juce::dsp::FirstOrderTPTFilter<float> firstOrder;
    EqSvf svf;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> cutoffRamp;
    bool isChannel0 = true;
    bool firstOrderSmoothing = false;

    bool isFirstOrder() const noexcept { return kind != kindStateVariable; }

    // Whether this (channel 0) section has a coefficient glide with steps left.
    bool isGliding() const noexcept;

    // One tick of this section's glides (channel 0 only).
    void stepGlides() noexcept;

    // Sets the first-order state, s1 and s2 to 0.
    void clearStates() noexcept;

    // Sets every state within +-1e-8, or not a number, to 0.
    void flushTinyStates() noexcept;

    // Copies channel 0's section: kind, the state-variable coefficients, and
    // the first-order type and cutoff when they differ.
    void copyCoefficientsFrom (const EqSection& other) noexcept;

    void processInPlace (float* samples, int numSamples) noexcept;

    // This section on `a` and channel 1's section `other` on `b` (same kind and coefficients).
    void processPairInPlace (EqSection& other, float* a, float* b, int numSamples) noexcept;
};

// The sections of one channel.
struct EqChannelChain
{
    std::array<std::vector<EqSection>, 8> bandSections; // six per band
    std::vector<EqSection*> activeSections;               // in processing order, room for 48
};

// One EQ strip of eight bands on one or two channels, run in place at the
// oversampled rate. Coefficient changes glide linearly over rampTicks ticks;
// a change of a band's structure clears its states and applies at once.
// Everything runs on the audio thread (or while no block is processed) and
// takes no lock; updateCoefficients and process never allocate.
class EqFilterBank
{
public:
    static constexpr int numBands = 8;
    static constexpr int sectionsPerBand = vorla::maxSectionsPerBand;

    EqFilterBank();

    // Sizes and resets everything for a new stream. maxSamples is not used.
    void prepare (int channels, int maxSamples, int rampTicks, double rate, double baseRate);
    // Re-prepares every section for a new rate, keeping the band settings;
    // the bands glide to the new coefficients with cleared states.
    void setSampleRate (double rate);
    // Clears every filter state and stops the glides where they are.
    void reset();
    // Rebuilds every channel's list of sections to run.
    void rebuildActiveSections();
    // Recomputes every band's coefficients from `bands`; clears `dirty`.
    void updateCoefficients();
    // Filters the buffer's first min(channels, channelCount) channels in place,
    // samplesPerTick samples per tick. Only whole ticks inside the buffer run
    // (ticks is limited to numSamples / samplesPerTick).
    void process (juce::AudioBuffer<float>& buffer, int ticks, int samplesPerTick);
    // The same on numChannels channel pointers of numSamples samples each.
    void process (float* const* channels, int numChannels, int numSamples, int ticks, int samplesPerTick);
    // first.process (firstChannels, ...) and second.process (secondChannels, ...)
    // with the same arguments, in one pass when the two banks have the same
    // section layout (the delta strip's positive and negative banks): their
    // four channels then run side by side. The results are exactly those of
    // the two calls.
    static void processTogether (EqFilterBank& first, float* const* firstChannels,
                                 EqFilterBank& second, float* const* secondChannels,
                                 int numChannels, int numSamples, int ticks, int samplesPerTick);

    // The settings last synchronised; written between blocks by the processor,
    // which also sets dirty / structureChanged / bandOff and stripBypassed.
    std::array<EqBandSnapshot, numBands> bands;
    std::vector<EqChannelChain> chains;
    std::array<bool, numBands> bandOff {};
    std::array<int, numBands> sectionCount {};
    std::vector<EqSectionSpec> sectionSpecs;
    bool stripBypassed = false;
    std::array<bool, numBands> structureChanged {};
    double sampleRate = 48000.0;
    int channelCount = 2;
    bool dirty = true;
    double baseRate = 48000.0;
    int rampTicks = 512;

private:
    void setUpSection (EqSection& section, bool channel0);
    void applyBand (int band);
    int channelsToProcess (int numChannels) const noexcept;
    bool stepGlidesIfMoving() noexcept;
    void copyChannel0ToOtherChannels (int numChannels) noexcept;
    void processSpan (float* const* channels, int numChannels, size_t offset, int length) noexcept;
    void flushTinyStates (int numChannels) noexcept;

    // Interleaved frames for running several channels side by side.
    alignas (32) std::array<float, 2048> laneScratch {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqFilterBank)
};
