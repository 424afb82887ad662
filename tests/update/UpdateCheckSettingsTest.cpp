/*
 * Checks the update check's day-by-day memory against a real settings file in a scratch home
 * folder. It covers where the file lives, and that the first call of a day stamps the date before
 * any request goes out. It also checks that a stored answer is shown for the rest of that day only
 * to the version that wrote it, and that malformed answers or an unreadable file never show the
 * pill. The fixture's storedValues reads the file back and writeStored seeds it, so the on-disk
 * XML is checked as well as the results.
 */
#include "update/UpdateTestSupport.h"

#include "update/VorlaRemoteVersion.h"

using vorla::cachedUpdateAvailable;
using vorla::prepareUpdateCheck;
using vorla::saveUpdateCheckResult;

namespace
{
class UpdateCheckSettings : public vorla::test::ScratchSettingsHome {};

// Fixed dates keep the tests off the clock; tomorrow differs only in the day, which is enough for
// the plain string comparison to treat it as a new day.
const juce::String today = "2026-12-12";
const juce::String tomorrow = "2026-12-13";
} // namespace

TEST_F (UpdateCheckSettings, LivesInTheMakersFolderOfTheUsersApplicationData)
{
    const auto file = vorla::updateCheckSettingsFile();
    // The expected path holds only if the application data folder resolves to .config under HOME,
    // which the fixture has pointed at its scratch folder.
    EXPECT_EQ (file, home.getChildFile (".config/KestoAudio/Vorla Zoral/update_check.settings"));
    EXPECT_EQ (vorla::todayString(), juce::Time::getCurrentTime().formatted ("%Y-%m-%d"));
}

TEST_F (UpdateCheckSettings, FirstRunHidesThePillAndStampsTheDayBeforeTheRequest)
{
    EXPECT_FALSE (cachedUpdateAvailable (today));
    // cachedUpdateAvailable only reads, so not even the parent folder may appear.
    EXPECT_FALSE (vorla::updateCheckSettingsFile().getParentDirectory().exists()) << "reading creates nothing";

    EXPECT_TRUE (prepareUpdateCheck (today));

    const auto xml = juce::parseXML (vorla::updateCheckSettingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");

    const auto stored = storedValues();
    // Only the day is stored, with no answer and no version, and that is what keeps the pill
    // hidden and the next prepareUpdateCheck false.
    EXPECT_EQ (stored.size(), 1);
    EXPECT_EQ (stored["lastUpdateCheckDay"], today);

    // Pending: the pill stays hidden and nobody asks again today.
    EXPECT_FALSE (cachedUpdateAvailable (today));
    EXPECT_FALSE (prepareUpdateCheck (today));
}

TEST_F (UpdateCheckSettings, AStoredAnswerIsShownForTheRestOfTheDayWithoutAskingAgain)
{
    // The file is deleted each round, so both answers start from a first run of the day.
    for (const bool newer : { true, false })
    {
        SCOPED_TRACE (newer);
        vorla::updateCheckSettingsFile().deleteFile();

        ASSERT_TRUE (prepareUpdateCheck (today));
        saveUpdateCheckResult (newer, today);

        const auto stored = storedValues();
        EXPECT_EQ (stored["lastUpdateCheckDay"], today);
        EXPECT_EQ (stored["lastUpdateCheckNewer"], newer ? "1" : "0");
        // saveUpdateCheckResult stores localVersionString, which this test takes to be 1.0.55.
        EXPECT_EQ (stored["lastUpdateCheckLocalVersion"], "1.0.55");

        EXPECT_EQ (cachedUpdateAvailable (today), newer);
        EXPECT_FALSE (prepareUpdateCheck (today));

        // The next day starts afresh: hidden, one request, the old answer gone.
        EXPECT_FALSE (cachedUpdateAvailable (tomorrow));
        EXPECT_TRUE (prepareUpdateCheck (tomorrow));
        // A new day's stamp removes the answer and version keys and leaves the day alone.
        EXPECT_EQ (storedValues().size(), 1);
    }
}

TEST_F (UpdateCheckSettings, AnotherVersionsAnswerTodayMakesThisVersionAskOnce)
{
    // Seeds today's answer as written by 1.0.54, a version other than the local one.
    writeStored (today, "1", "1.0.54");

    EXPECT_FALSE (cachedUpdateAvailable (today)) << "another version's answer is not ours";
    // The day matches but the stored version is non-empty and differs, so the answer and version
    // are removed and a request is due.
    EXPECT_TRUE (prepareUpdateCheck (today));
    EXPECT_FALSE (storedValues().containsKey ("lastUpdateCheckNewer"));

    // Only once: a second editor of this version the same day does not ask.
    EXPECT_FALSE (prepareUpdateCheck (today));

    saveUpdateCheckResult (false, today);
    EXPECT_FALSE (cachedUpdateAvailable (today));
    EXPECT_FALSE (prepareUpdateCheck (today));
}

// Each value fails the exact match against 0 or 1 (the leading space in " 1" is not trimmed).
// prepareUpdateCheck still returns false because the day and version both match.
TEST_F (UpdateCheckSettings, AnAnswerOtherThanZeroOrOneHidesThePillWithoutAskingAgain)
{
    for (const char* answer : { "yes", "", "2", " 1" })
    {
        SCOPED_TRACE (answer);
        writeStored (today, answer, "1.0.55");
        EXPECT_FALSE (cachedUpdateAvailable (today));
        EXPECT_FALSE (prepareUpdateCheck (today));
    }
}

TEST_F (UpdateCheckSettings, AnAnswerArrivingAfterMidnightIsStoredUnderTheNewDay)
{
    ASSERT_TRUE (prepareUpdateCheck (today));
    // The answer is stored under the date it arrived on and overwrites the request's day stamp.
    saveUpdateCheckResult (true, tomorrow);

    EXPECT_EQ (storedValues()["lastUpdateCheckDay"], tomorrow);
    EXPECT_TRUE (cachedUpdateAvailable (tomorrow));
    // Tomorrow now carries this version's answer, so neither branch of prepareUpdateCheck fires.
    EXPECT_FALSE (prepareUpdateCheck (tomorrow)) << "the new day already has its answer";
}

TEST_F (UpdateCheckSettings, AnUnreadableFileReadsAsEmpty)
{
    vorla::updateCheckSettingsFile().getParentDirectory().createDirectory();
    // Truncated XML reads as an empty file: no day is stored, so a request is due, and the stamp
    // replaces the broken contents.
    ASSERT_TRUE (vorla::updateCheckSettingsFile().replaceWithText ("<PROPERTIES><VALUE name="));

    EXPECT_FALSE (cachedUpdateAvailable (today));
    EXPECT_TRUE (prepareUpdateCheck (today));
    EXPECT_EQ (storedValues()["lastUpdateCheckDay"], today);
}
