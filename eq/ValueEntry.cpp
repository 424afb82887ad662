/*
 * Computes mouse-wheel step sizes and converts between frequencies, note names and typed text.
 * Both step functions pass the current time through takeWheelGapMs, which reads and then
 * overwrites one file-wide timestamp. Every step call therefore records an event, and the gap is
 * measured from whichever control was wheeled last. Note names come from a float note number
 * rounded to the nearest semitone. Parsing goes the other way: a letter, an optional accidental,
 * then a leading octave integer.
 */
#include "eq/ValueEntry.h"

#include <cmath>
#include <limits>

namespace
{
// Time of the most recent wheel event on any control, shared by both step functions.
double lastWheelEventMs = 0.0;

constexpr double maxWheelGapMs = 500.0;

// Time since the previous wheel event, limited to 0..500 ms; records this event.
double takeWheelGapMs (double nowMs) noexcept
{
    auto gap = nowMs - lastWheelEventMs;
    lastWheelEventMs = nowMs;

    // Catches NaN as well as zero or negative gaps, such as two events with the same timestamp; a
    // zero gap gives the largest step.
    if (! (gap > 0.0))
        return 0.0;

    return gap > maxWheelGapMs ? maxWheelGapMs : gap;
}

const char* const noteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// Fractional note number of a frequency (A4 = 440 Hz = 69), in 32-bit float.
float noteNumberOf (float frequencyHz) noexcept
{
    // 440 Hz gives 69 and 880 Hz gives 81; the result is fractional between semitones.
    return 12.0f * std::log2 (frequencyHz / 440.0f) + 69.0f;
}

bool hasNoteName (float frequencyHz) noexcept
{
    return std::isfinite (frequencyHz) && frequencyHz >= 1.0f;
}

int floorDiv (int a, int b) noexcept
{
    const auto q = a / b;
    // Rounds toward minus infinity, unlike C++ division: floorDiv (-1, 12) is -1 where -1 / 12 is
    // 0, so note -1 is named B-2.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Reads a decimal integer with an optional sign at the start of the text, as
// strtol does: the digits at the start are taken, anything after them is
// ignored, no digits read 0. Saturates far outside any octave instead of
// overflowing.
long long readLeadingInteger (juce::String::CharPointerType p) noexcept
{
    bool negative = false;

    if (*p == '+' || *p == '-')
    {
        negative = (*p == '-');
        ++p;
    }

    long long result = 0;

    while (*p >= '0' && *p <= '9')
    {
        // Once the value reaches 1000000, further digits are consumed but no longer added, so it
        // stays far from overflow and later fails the note range check.
        if (result < 1000000)
            result = result * 10 + (long long) (*p - '0');

        ++p;
    }

    return negative ? -result : result;
}

juce::String::CharPointerType skipSpaces (juce::String::CharPointerType p) noexcept
{
    while (*p == ' ')
        ++p;

    return p;
}
} // namespace

double getLastWheelEventMs() noexcept
{
    return lastWheelEventMs;
}

float smoothedWheelStepAt (double nowMs, bool shiftDown, bool isSmooth, float fine, float coarse,
                           float timeConstantMs, float smoothFactor)
{
    const auto gapMs = takeWheelGapMs (nowMs);
    // A non-positive time constant gives decay 0 and so the fine step. Example: fine 0.1, coarse
    // 1, a 100 ms constant and a 100 ms gap give decay 0.368 and a step of about 0.43.
    const auto decay = timeConstantMs > 0.0f ? std::exp (-gapMs / (double) timeConstantMs) : 0.0;

    auto step = (float) ((double) fine + ((double) coarse - (double) fine) * decay);

    if (shiftDown)
        step = juce::jmax (step * 0.25f, fine);

    if (isSmooth)
        step *= smoothFactor;

    return step;
}

float smoothedWheelStep (const juce::MouseEvent& event, bool isSmooth, float fine, float coarse,
                         float timeConstantMs, float smoothFactor)
{
    return smoothedWheelStepAt (juce::Time::getMillisecondCounterHiRes(), event.mods.isShiftDown(), isSmooth,
                                fine, coarse, timeConstantMs, smoothFactor);
}

float logRangeWheelStepAt (double nowMs, bool shiftDown, bool isSmooth, float value, float rangeStart, float rangeEnd)
{
    constexpr float minimumBase = 0.014f;

    const auto gapMs = takeWheelGapMs (nowMs);
    // The base falls from 0.42 at a zero gap toward the 0.014 floor, with a 40 ms time constant.
    auto base = (float) (0.406 * std::exp (-gapMs / 40.0) + (double) minimumBase);

    if (shiftDown)
        base = juce::jmax (base * 0.25f, minimumBase);

    if (isSmooth)
        base *= 0.3f;

    // Position of the value on the range's log scale; the middle when the range
    // gives no usable log scale.
    auto position = 0.5;

    if (std::isfinite (value) && std::isfinite (rangeStart) && std::isfinite (rangeEnd)
        && rangeStart > 0.0f && rangeEnd > rangeStart * 1.000001f)
    {
        const auto limited = (double) juce::jlimit (rangeStart, rangeEnd, value);
        const auto logStart = std::log ((double) rangeStart);
        position = juce::jlimit (0.0, 1.0, (std::log (limited) - logStart) / (std::log ((double) rangeEnd) - logStart));
    }

    // Scales the base from 0.22 at position 0 up to 1.0 at position 1; position 0.5 gives about
    // 0.605.
    return (float) ((std::pow (position, 1.02) * 0.78 + 0.22) * (double) base);
}

float logRangeWheelStep (const juce::MouseEvent& event, bool isSmooth, float value, float rangeStart, float rangeEnd)
{
    return logRangeWheelStepAt (juce::Time::getMillisecondCounterHiRes(), event.mods.isShiftDown(), isSmooth,
                                value, rangeStart, rangeEnd);
}

juce::String frequencyToNoteName (float frequencyHz)
{
    if (! hasNoteName (frequencyHz))
        return {};

    const auto note = juce::roundToInt (noteNumberOf (frequencyHz));
    // Adding 12 before the second modulo keeps the name index in 0..11 for negative notes; note 60
    // gives "C4".
    return juce::String (noteNames[((note % 12) + 12) % 12]) + juce::String (floorDiv (note, 12) - 1);
}

juce::String centsOffsetText (float frequencyHz)
{
    if (! hasNoteName (frequencyHz))
        return {};

    const auto noteNumber = noteNumberOf (frequencyHz);
    // The offset from the nearest semitone is at most half a semitone, so cents run from -50 to
    // 50; 445 Hz gives +20.
    const auto cents = juce::roundToInt ((noteNumber - (float) juce::roundToInt (noteNumber)) * 100.0f);

    return (cents > 0 ? "+" : "") + juce::String (cents) + " ct";
}

float parseFrequencyText (const juce::String& text)
{
    const auto cleaned = text.trim().removeCharacters (",");

    if (cleaned.isEmpty())
        return std::numeric_limits<float>::quiet_NaN();

    const auto lower = cleaned.toLowerCase();

    // A bare "k", as in "2.5k"; "2.5 khz" ends in "z", so it falls through to the next test.
    if (lower.endsWith ("k"))
        return (float) lower.dropLastCharacters (1).trim().getDoubleValue() * 1000.0f;

    if (lower.endsWith ("khz"))
        return (float) lower.dropLastCharacters (3).trim().getDoubleValue() * 1000.0f;

    return (float) cleaned.getDoubleValue();
}

bool parseNoteNameToHz (const juce::String& text, float& outFrequencyHz)
{
    const auto lower = text.trim().toLowerCase();

    if (lower.isEmpty())
        return false;

    auto p = lower.getCharPointer();
    int semitone = 0;

    switch (*p)
    {
        case 'c': semitone = 0; break;
        case 'd': semitone = 2; break;
        case 'e': semitone = 4; break;
        case 'f': semitone = 5; break;
        case 'g': semitone = 7; break;
        case 'a': semitone = 9; break;
        case 'b': semitone = 11; break;
        default: return false;
    }

    p = skipSpaces (p + 1);

    // One accidental at most; it never changes the octave ("B#4" is C4, "Cb4" is B4).
    if (*p == '#')
    {
        semitone = (semitone + 1) % 12;
        ++p;
    }
    else if (*p == 'b')
    {
        semitone = (semitone + 11) % 12;
        ++p;
    }

    const auto octaveText = juce::String (skipSpaces (p)).trim();

    if (octaveText.isEmpty())
        return false;

    // Octave text that starts with no digit, such as "x", reads as octave 0.
    const auto octave = readLeadingInteger (octaveText.getCharPointer());
    // C-1 gives 0 and G9 gives 127; "bb4" gives 12 * 5 + 10 = 70, about 466 Hz.
    const auto noteNumber = 12 * (octave + 1) + semitone;

    if (noteNumber < 0 || noteNumber > 127)
        return false;

    outFrequencyHz = 440.0f * std::pow (2.0f, (float) (noteNumber - 69) / 12.0f);
    return true;
}
