/*
 * Pins down version parsing and comparison, the three ways the JSON feed may name a version and
 * the order they are tried in, the nesting limit applied before parsing, and the host the URLs are
 * built from. Feeds are passed as strings straight to feedAnnouncesNewerVersion, so no network is
 * used. The local version is taken to be 1.0.55 throughout.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "update/MakerWebServer.h"
#include "update/VorlaRemoteVersion.h"

#include <climits>
#include <thread>

using vorla::VersionTriple;

TEST (VersionTriple, ParsesLikeStrtolPerDotSeparatedPiece)
{
    // Each dot-separated piece goes through strtol and keeps its low 32 bits as a signed int.
    // Leading spaces and a sign are accepted, text after the digits is ignored, a piece that
    // starts with a letter is 0 and pieces past the third are dropped. For example, 4294967297 is
    // 2^32 + 1, whose low 32 bits give 1, and 4294967295 gives -1.
    const struct
    {
        const char* text;
        VersionTriple expected;
    } cases[] = {
        { "1.0.55", { 1, 0, 55 } },
        { "2", { 2, 0, 0 } },
        { "1.0.56-beta", { 1, 0, 56 } },
        { "x1.2", { 0, 2, 0 } },
        { "1..2", { 1, 0, 2 } },
        { "", { 0, 0, 0 } },
        { "  1.2.3  ", { 1, 2, 3 } },
        { "1.2.3.4", { 1, 2, 3 } },
        { "1. 7.-3", { 1, 7, -3 } },
        { "+4.+5", { 4, 5, 0 } },
        { "v2.0.0", { 0, 0, 0 } },
        { "1.0.55 final", { 1, 0, 55 } },
        { "2147483647.0.0", { INT_MAX, 0, 0 } },
        { "4294967297.0.0", { 1, 0, 0 } }, // low 32 bits
        { "4294967295.0.0", { -1, 0, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vorla::parseVersionTriple (c.text), c.expected) << '"' << c.text << '"';
}

TEST (VersionTriple, ComparesMajorThenMinorThenPatchAsSignedNumbers)
{
    const VersionTriple local = vorla::parseVersionTriple ("1.0.55");
    ASSERT_EQ (local, (VersionTriple { 1, 0, 55 }));

    // Comparison is lexicographic on signed parts: 1.0 parses as 1.0.0, below 1.0.55, and -1.99.99
    // loses on its major part.
    const struct
    {
        const char* remote;
        bool newer;
    } cases[] = {
        { "1.0.56", true }, { "2", true }, { "1.1", true }, { "1.1.0", true }, { "1.0.100", true },
        { "1.0.55", false }, { "1.0", false }, { "0.9.99", false }, { "1.0.54", false },
        { "-1.99.99", false }, { "1.-1.99", false }, { "garbage", false }, { "", false },
        { "4294967295.0.0", false }, // -1 in 32 bits
    };

    for (const auto& c : cases)
        EXPECT_EQ (vorla::isNewerVersion (vorla::parseVersionTriple (c.remote), local), c.newer) << c.remote;
}

//==============================================================================
namespace
{
// The three ways the feed can name a version.
enum class FeedForm
{
    linuxMember,
    plainMember,
    versionObject
};

std::string feedNaming (FeedForm form, int major, int minor, int patch)
{
    const auto dotted = std::to_string (major) + "." + std::to_string (minor) + "." + std::to_string (patch);

    switch (form)
    {
        // The plain member holds 0.0.1 to show that the linux member wins when both are present.
        case FeedForm::linuxMember: return R"({"vorlas_zoral_version_linux": ")" + dotted + R"(", "vorlas_zoral_version": "0.0.1"})";
        case FeedForm::plainMember: return R"({"vorlas_zoral_version": ")" + dotted + R"("})";
        case FeedForm::versionObject:
            // In the object form the patch part is read from the member named linux.
            return R"({"vorlas_zoral": {"major": )" + std::to_string (major) + R"(, "minor": )" + std::to_string (minor)
                 + R"(, "linux": )" + std::to_string (patch) + "}}";
    }

    return {};
}
} // namespace

TEST (VersionFeed, EachMemberFormAnnouncesOnlyAHigherVersion)
{
    const struct
    {
        int major, minor, patch;
        bool newer;
    } versions[] = { { 1, 0, 56, true }, { 2, 0, 0, true }, { 1, 0, 55, false }, { 1, 0, 0, false }, { 0, 9, 99, false } };

    for (const auto form : { FeedForm::linuxMember, FeedForm::plainMember, FeedForm::versionObject })
        for (const auto& v : versions)
        {
            const auto feed = feedNaming (form, v.major, v.minor, v.patch);
            EXPECT_EQ (vorla::feedAnnouncesNewerVersion (feed), v.newer) << feed;
        }
}

// A member that is blank after trimming falls through to the next form, but a non-blank linux
// member decides alone, even when the plain member is higher. A feed that is not a JSON object,
// whether an array, a bare string, unparseable text or empty, is never newer.
TEST (VersionFeed, BlankMembersFallBackInOrderAndAnythingElseIsNotNewer)
{
    // In the object form, a number string such as "3" converts to 3. Fractions are cut off, so 1.9
    // and 56.7 give 1.0.56. 1e20 and -1e300 are held at the int limits. A numeric linux member is
    // read as its text, so 2 means 2.0.0.
    const struct
    {
        const char* feed;
        bool newer;
    } cases[] = {
        { R"({"vorlas_zoral_version_linux": "  ", "vorlas_zoral_version": "1.0.56"})", true },
        { R"({"vorlas_zoral_version_linux": "", "vorlas_zoral_version": "", "vorlas_zoral": {"major": 1, "minor": 1}})", true },
        { R"({"vorlas_zoral_version_linux": "1.0.50", "vorlas_zoral_version": "9.9.9"})", false },
        { R"({"vorlas_zoral_version_linux": 2})", true },
        { R"({"vorlas_zoral": {"major": "3"}})", true },
        { R"({"vorlas_zoral": "2.0.0"})", false },
        { R"({"vorlas_zoral": {"major": 1e20}})", true },
        { R"({"vorlas_zoral": {"major": -1e300, "minor": 99}})", false },
        { R"({"vorlas_zoral": {"major": 1.9, "minor": 0, "linux": 56.7}})", true },
        { R"({"vorlas_zoral": {}})", false },
        { R"({"other": "9.9.9"})", false },
        { R"({})", false },
        { R"(["vorlas_zoral_version", "9.9.9"])", false },
        { R"("9.9.9")", false },
        { R"({"vorlas_zoral_version": "9.9.9")", false },
        { "<html><body>500 Internal Server Error</body></html>", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vorla::feedAnnouncesNewerVersion (c.feed), c.newer) << c.feed;
}

TEST (VersionFeed, DeepNestingIsRefusedBeforeItIsRead)
{
    // As deep as a body within the size limit can nest.
    const auto deep = std::string (16000, '[') + std::string (16000, ']');
    // The limit counts brackets anywhere in the text, so a valid version member does not save a
    // feed whose other member nests too deeply.
    const auto deepInObject = R"({"vorlas_zoral_version": "9.9.9", "x": )" + deep + "}";

    // Run on a thread of the size the worker gets, as the request would.
    bool newerDeep = true, newerDeepInObject = true;
    std::thread reader ([&]
                        {
                            newerDeep = vorla::feedAnnouncesNewerVersion (deep);
                            newerDeepInObject = vorla::feedAnnouncesNewerVersion (deepInObject);
                        });
    reader.join();

    EXPECT_FALSE (newerDeep);
    EXPECT_FALSE (newerDeepInObject);

    // Brackets inside strings do not count.
    EXPECT_TRUE (vorla::feedAnnouncesNewerVersion (R"({"note": "[[[[{{{{\"[[[[", "vorlas_zoral_version": "1.0.56"})"));
}

// Both URLs must come from the one host constant, with https and the fixed paths.
TEST (MakerWebServer, OneHostNameForTheFeedTheProductPageAndTheTexts)
{
    EXPECT_STREQ (vorla::makerWebHost, "kestoaudio.com");
    EXPECT_EQ (vorla::productPageUrl().toString (false), "https://kestoaudio.com/vorlas-zoral");
    EXPECT_EQ (vorla::versionFeedUrl().toString (false), "https://kestoaudio.com/installer-version.json");
}
