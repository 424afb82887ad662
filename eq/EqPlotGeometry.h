#pragma once

#include <JuceHeader.h>

#include "engine/EqFilterBank.h"
#include "engine/ParameterLayout.h"

#include <array>
#include <optional>
#include <vector>

// Geometry of the EQ graph's plot: where a frequency and a level lie, where a
// band's node sits, and what a drag or a wheel step on the plot turns into.
// Pure functions and plain values, so that the painting and the mouse
// handlers share one mapping and tests can check it without a window.
namespace vorla
{
inline constexpr float minPlotDbRange = 2.0f;
inline constexpr float maxPlotDbRange = 24.0f;
// Width of the dB scale column at the left of the plot, for the mouse.
inline constexpr float plotDbScaleWidth = 38.0f;
// Height at the bottom of the plot kept free of nodes and curves (frequency labels).
inline constexpr float plotLabelStripHeight = 16.0f;
// Squared reach of a node for presses, double-clicks, the menu and tooltips,
// and for the wheel.
inline constexpr float nodeHitReachSquared = 121.0f;
inline constexpr float nodeWheelReachSquared = 14400.0f;

// Round to the nearest integer, halves to even.
inline int roundHalfEven (double v) noexcept { return (int) std::nearbyint (v); }

inline float limitedPlotDbRange (float dbRange) noexcept
{
    return juce::jlimit (minPlotDbRange, maxPlotDbRange, dbRange);
}

inline bool isCutBandType (int type) noexcept { return type == 3 || type == 4; }

struct EqPlotGeometry
{
    // plotArea: the plot rectangle; axis: the ascending frequency axis table
    // (kept by reference, it must outlive the geometry); dbRange: half the
    // visible gain range in dB (limited to 2..24 here).
    EqPlotGeometry (juce::Rectangle<float> plotArea, const std::vector<float>& axis, float dbRange) noexcept;

    juce::Rectangle<float> plot;
    const std::vector<float>& table;
    float curveLeft = 0.0f;   // left edge of the curves (right of the dB scale)
    float curveWidth = 0.0f;  // from curveLeft to the plot's right edge
    float xSpan = 0.0f;       // curveWidth - 1, or 0 when not above 1
    float range = 12.0f;      // the limited dB range r
    float levelSpan = 24.0f;  // 2 r

    float plotRight() const noexcept { return plot.getRight(); }
    int tableSize() const noexcept { return (int) table.size(); }

    // Fractional axis index of a frequency (limited to the table's ends).
    float axisPositionOf (float frequencyHz) const noexcept;
    // The frequency at a fractional axis index (limited to the table).
    float frequencyAtAxisPosition (float position) const noexcept;

    float xOfFrequency (float frequencyHz) const noexcept;
    // The frequency under x; 1000 Hz when the table has fewer than two entries.
    float frequencyAtX (float x) const noexcept;

    float levelOfDb (float gainDb) const noexcept { return (gainDb + range) / levelSpan; }
    float yOfLevel (float level) const noexcept { return plot.getY() + plot.getHeight() - plot.getHeight() * level; }
    float yOfDb (float gainDb) const noexcept { return yOfLevel (levelOfDb (gainDb)); }
    float zeroY() const noexcept { return yOfLevel (juce::jlimit (0.0f, 1.0f, range / levelSpan)); }

    // Where the node of a band is drawn and hit: a cut band on the 0 dB line,
    // any other type at its gain, kept inside the plot above the label strip.
    juce::Point<float> nodePosition (const EqBandSnapshot& band) const noexcept;

    // Inside the plot (floating-point test).
    bool contains (juce::Point<float> p) const noexcept;
    // The integer event position against the plot with its values rounded.
    bool containsRounded (juce::Point<int> p) const noexcept;
    bool isOverDbScale (juce::Point<float> p) const noexcept;
};

// The in-use band whose node is nearest to p within the squared reach; equal
// distances go to the lower band; -1 when none is in reach (or the axis has
// fewer than two entries).
int findNearestNode (const EqPlotGeometry& geometry, const std::array<EqBandSnapshot, 8>& bands,
                     juce::Point<float> p, float maxSquaredDistance) noexcept;

// The type a double-click adds at p: shelves at the top of the outer fifths,
// cuts at their bottom, a bell elsewhere.
int bandTypeForAddPosition (juce::Rectangle<float> plot, juce::Point<float> p) noexcept;

// The dB range after dragging the dB scale from startY to y (8 px per dB,
// down widens).
float dbRangeAfterScaleDrag (float startRange, float startY, float y) noexcept;
// The dB range after a wheel step on the dB scale, or nothing when it would
// leave 2..24.
std::optional<float> dbRangeAfterScaleWheel (float dbRange, float wheelDeltaY) noexcept;

// Where a node drag acts, from the press and the pointer: Shift slows both
// axes to a quarter, Ctrl holds the frequency, Alt holds the level. Nothing
// when Ctrl and Alt are both held.
std::optional<juce::Point<float>> nodeDragTarget (juce::Point<float> start, juce::Point<float> pointer,
                                                  juce::ModifierKeys mods) noexcept;
// Gain after a vertical drag: the plot height spans the visible range.
float gainAfterNodeDrag (float startGainDb, float startY, float y, float dbRange, float plotHeight) noexcept;
// Q of a cut band after a vertical drag (60 px up about doubles it).
float qAfterNodeDrag (float startQ, float startY, float y) noexcept;

// The slope choice index after a wheel step of `step` dB/oct (down when the
// wheel delta is positive), taken to the nearest of 6..48 dB/oct.
int slopeIndexAfterWheel (int index, float step, bool wheelDeltaPositive) noexcept;

// Window limits of the scope backdrop for an oversampled rate.
int limitedScopeWindowSamples (int samples, double oversampledRate) noexcept;
// A window of `samples` in ms (48 kHz when the rate is not above 0).
double scopeWindowMs (int samples, double oversampledRate) noexcept;

inline constexpr float minScopeGain = 0.0039810715f;
inline constexpr float maxScopeGain = 251.18864f;

// The gain-axis grid values (step 1, 2 or 3 dB by range), from -r up to +r.
std::vector<float> plotGridValues (float dbRange);
} // namespace vorla
