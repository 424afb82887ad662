/*
 * Gives each host test a parameter that picks the plug-in format, VST3 or LV2, and loads that
 * format's built bundle. VORLA_FOR_EACH_FORMAT instantiates a suite for both formats, and each
 * test in it is named after its format.
 */
#pragma once

#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace vorlahost
{
// A test run once per plug-in format, loading the built bundle of that format.
class EachFormat : public ::testing::TestWithParam<PluginFormatKind>
{
protected:
    PluginFormatKind kind() const { return GetParam(); }
    bool isLv2() const { return kind() == PluginFormatKind::lv2; }

    // If loading fails, this records a non-fatal failure that names the format and the loader's
    // error. It still returns the plug-in, which may be empty, so callers must check it
    // themselves.
    HostedPlugin load (double sampleRate = testSampleRate, int blockSize = testBlockSize) const
    {
        juce::String error;
        auto plugin = loadPlugin (kind(), error, sampleRate, blockSize);
        EXPECT_TRUE (plugin) << formatName (kind()) << ": " << error;
        return plugin;
    }
};

inline std::string formatTestName (const ::testing::TestParamInfo<PluginFormatKind>& info)
{
    return formatName (info.param);
}
} // namespace vorlahost

// Produces one instance of the suite per format, named with formatTestName.
#define VORLA_FOR_EACH_FORMAT(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P (Formats, Suite,                                                                     \
                              ::testing::Values (vorlahost::PluginFormatKind::vst3, vorlahost::PluginFormatKind::lv2), \
                              vorlahost::formatTestName)
