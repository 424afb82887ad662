/*
 * Keeps the update check's per-day state in an XML properties file. prepareUpdateCheck stamps the
 * day and clears stale answers before a request, saveUpdateCheckResult stores the answer with its
 * date and the local version, and cachedUpdateAvailable shows it only when the day, answer and
 * version all match. Each call builds a fresh PropertiesFile over the file and saves it at once.
 */
#include "update/UpdateCheckSettings.h"

#include "update/VorlaRemoteVersion.h"

namespace vorla
{
namespace
{
constexpr const char* dayKey = "lastUpdateCheckDay";
constexpr const char* newerKey = "lastUpdateCheckNewer";
constexpr const char* versionKey = "lastUpdateCheckLocalVersion";

std::unique_ptr<juce::PropertiesFile> openSettings()
{
    // The file is passed explicitly, so the name fields do not decide the path; a zero save delay
    // makes saveIfNeeded write immediately.
    juce::PropertiesFile::Options options;
    options.applicationName = "Vorla Zoral";
    options.filenameSuffix = {};
    options.folderName = {};
    options.osxLibrarySubFolder = {};
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 0;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;

    return std::make_unique<juce::PropertiesFile> (updateCheckSettingsFile(), options);
}

void createSettingsFolder()
{
    updateCheckSettingsFile().getParentDirectory().createDirectory();
}
} // namespace

juce::String todayString()
{
    return juce::Time::getCurrentTime().formatted ("%Y-%m-%d");
}

juce::File updateCheckSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("KestoAudio")
        .getChildFile ("Vorla Zoral")
        .getChildFile ("update_check.settings");
}

bool cachedUpdateAvailable (const juce::String& today)
{
    const auto settings = openSettings();
    const auto newer = settings->getValue (newerKey);

    // A missing key reads as an empty string, which never equals a date, so a first run or
    // unreadable file shows nothing.
    if (settings->getValue (dayKey) != today)
        return false;

    if (newer != "0" && newer != "1")
        return false;

    // Today's answer from another version is ignored, even when it says newer.
    if (settings->getValue (versionKey) != localVersionString)
        return false;

    return newer == "1";
}

bool prepareUpdateCheck (const juce::String& today)
{
    // The folder must exist before saving, while cachedUpdateAvailable deliberately skips this so
    // that reading creates nothing.
    createSettingsFolder();
    const auto settings = openSettings();
    const auto day = settings->getValue (dayKey);
    const auto storedVersion = settings->getValue (versionKey);

    // A new day, or no day at all, stamps today and drops any earlier answer, so that at most one
    // request goes out per day.
    if (day != today)
    {
        settings->setValue (dayKey, today);
        settings->removeValue (newerKey);
        settings->removeValue (versionKey);
        settings->saveIfNeeded();
        return true;
    }

    if (storedVersion.isNotEmpty() && storedVersion != localVersionString)
    {
        // The version goes with the answer: while this version's request is
        // pending the day reads as stamped without an answer, so no further
        // editor asks again today.
        settings->removeValue (newerKey);
        settings->removeValue (versionKey);
        settings->saveIfNeeded();
        return true;
    }

    // Reached when today is stamped and either no answer has arrived yet or this version's answer
    // is stored.
    return false;
}

void saveUpdateCheckResult (bool newer, const juce::String& today)
{
    try
    {
        createSettingsFolder();
        const auto settings = openSettings();
        // The day is rewritten because the answer may arrive after midnight; it then belongs to
        // the arrival date and satisfies that day.
        settings->setValue (dayKey, today);
        settings->setValue (newerKey, newer ? "1" : "0");
        settings->setValue (versionKey, localVersionString);
        settings->saveIfNeeded();
    }
    catch (...)
    {
    }
}
} // namespace vorla
