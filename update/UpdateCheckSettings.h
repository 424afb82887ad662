#pragma once

#include <JuceHeader.h>

// The update check's memory of the day, in the settings file that every
// installed deliverable and version of the product shares:
// <application data>/KestoAudio/Vorla Zoral/update_check.settings, an XML
// properties file with the keys "lastUpdateCheckDay" (the local date of the
// last attempt), "lastUpdateCheckNewer" ("1" or "0") and
// "lastUpdateCheckLocalVersion" (the version that stored the answer).
//
// Each function opens the file afresh and keeps nothing in memory. They run on
// the message thread. `today` is the local date as "YYYY-MM-DD".
namespace vorla
{
juce::String todayString();

juce::File updateCheckSettingsFile();

// Whether today's stored answer, given by this version, is "newer". Creates
// nothing on disk.
bool cachedUpdateAvailable (const juce::String& today = todayString());

// Whether a request is due now: the first attempt of the day, or the first of
// this version on a day when another version stored its answer. A due attempt
// is recorded before it is made, so a failed or lost one is not repeated that
// day.
bool prepareUpdateCheck (const juce::String& today = todayString());

// Stores the answer under the date it arrives on. Never throws.
void saveUpdateCheckResult (bool newer, const juce::String& today = todayString());
} // namespace vorla
