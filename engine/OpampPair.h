#pragma once

// "opampMode" (0 "On", 1 "Retro", 2 "Bypass") and the switch "opampBypass"
// mirror each other: after a change of one the other follows. These routines
// say where a pair goes; the processor applies them (VorlaZoralClipperProcessor).
namespace vorla
{
constexpr int opampModeOn = 0;
constexpr int opampModeBypass = 2;

struct OpampPair
{
    int mode = opampModeOn;
    bool bypass = false;

    constexpr bool inStep() const noexcept { return bypass == (mode == opampModeBypass); }
    constexpr bool operator== (const OpampPair& other) const noexcept { return mode == other.mode && bypass == other.bypass; }
};

// The pair once the switch has followed a change of the mode.
constexpr OpampPair afterModeChange (OpampPair pair) noexcept
{
    pair.bypass = pair.mode == opampModeBypass;
    return pair;
}

// The pair once the mode has followed a change of the switch: on from any mode
// but "Bypass" goes to "Bypass", off from "Bypass" goes to "On" (not back to
// "Retro"); a switch that already agrees changes nothing.
constexpr OpampPair afterBypassChange (OpampPair pair) noexcept
{
    if (pair.bypass && pair.mode != opampModeBypass)
        pair.mode = opampModeBypass;
    else if (! pair.bypass && pair.mode == opampModeBypass)
        pair.mode = opampModeOn;

    return pair;
}

// The pair the mirror settles on, given which of the two changed last.
constexpr OpampPair settledOpampPair (OpampPair pair, bool bypassChangedLast) noexcept
{
    return bypassChangedLast ? afterBypassChange (pair) : afterModeChange (pair);
}
} // namespace vorla
