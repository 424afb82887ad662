/*
 * Gives each update-check test a fresh temporary folder as HOME, so the settings file resolves
 * inside it and starts absent, and restores the previous HOME afterwards. Its helpers read and
 * write that file's XML directly rather than through the functions under test, so tests can seed
 * values those functions would never store.
 */
#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "update/UpdateCheckSettings.h"

#include <cstdlib>

namespace vorla::test
{
// A home folder of its own for each test, so that the update check's settings
// file starts absent; the previous home comes back afterwards.
class ScratchSettingsHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* current = std::getenv ("HOME"))
            previousHome = current;

        home = juce::File::createTempFile ("vorla-update-home");
        ASSERT_TRUE (home.createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // Stops the test before anything touches the real user's settings if the path does not
        // follow the new HOME.
        ASSERT_TRUE (updateCheckSettingsFile().isAChildOf (home));
    }

    void TearDown() override
    {
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    // The file's keys and values as stored on disk.
    static juce::StringPairArray storedValues()
    {
        juce::StringPairArray values;

        // A missing or unparseable file gives an empty array, which the tests treat as nothing
        // stored.
        if (auto xml = juce::parseXML (updateCheckSettingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                values.set (value->getStringAttribute ("name"), value->getStringAttribute ("val"));

        return values;
    }

    // Writes all three keys in the VALUE name/val layout that the XML properties format reads
    // back, so odd answers or other versions can be planted.
    static void writeStored (const juce::String& day, const juce::String& newer, const juce::String& version)
    {
        juce::XmlElement root ("PROPERTIES");

        const auto add = [&root] (const char* name, const juce::String& value)
        {
            auto* element = root.createNewChildElement ("VALUE");
            element->setAttribute ("name", name);
            element->setAttribute ("val", value);
        };

        add ("lastUpdateCheckDay", day);
        add ("lastUpdateCheckNewer", newer);
        add ("lastUpdateCheckLocalVersion", version);
        updateCheckSettingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (root.writeTo (updateCheckSettingsFile()));
    }

    juce::File home;
    juce::String previousHome;
};
} // namespace vorla::test
