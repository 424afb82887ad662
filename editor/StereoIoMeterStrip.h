#pragma once

#include <JuceHeader.h>

// A stereo peak meter: two bars on a -72 to +12 dB scale, green up to 0 dBFS
// and red above; its tooltip adds the current levels to its base text.
class StereoIoMeterStrip : public juce::Component,
                           public juce::SettableTooltipClient
{
public:
    StereoIoMeterStrip() = default;
    ~StereoIoMeterStrip() override = default;

    // Linear peak amplitudes, 1.0 = 0 dBFS.
    void setLevels (float left, float right) noexcept
    {
        leftLevel = left;
        rightLevel = right;
    }

    float getLeftLevel() const noexcept { return leftLevel; }
    float getRightLevel() const noexcept { return rightLevel; }

    void paint (juce::Graphics&) override;
    juce::String getTooltip() override;

private:
    float leftLevel = 0.0f;
    float rightLevel = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoIoMeterStrip)
};

namespace vorla
{
// One meter bar's filled height on a scale of the given height.
float meterBarHeight (float level, float scaleHeight);

// "-inf" for silence, else the level in dBFS with one decimal ("6.0 dBFS").
juce::String meterLevelText (float level);

// The next shown level: jumps up to a higher peak, else falls by 0.86 per
// tick (never below the new peak) and snaps to 0 below 0.00001.
float nextDisplayedMeterLevel (float shown, float incoming);

// Geometry of the two bars of a strip of this size.
struct MeterBarLayout
{
    float barWidth = 0.0f;
    float leftX = 0.0f, rightX = 0.0f;
    float cornerSize = 0.0f;
    float scaleHeight = 0.0f;
    float bottom = 0.0f;
    float zeroDbY = 0.0f;
};

MeterBarLayout computeMeterBarLayout (int width, int height);
} // namespace vorla
