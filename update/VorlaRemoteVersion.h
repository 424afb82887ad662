#pragma once

#include <JuceHeader.h>

#include <array>
#include <cstdint>
#include <functional>

// The once-a-day question to the maker's web server: is there a newer version
// than this build? The answer is kept for the day in a small settings file
// that the standalone program and both plug-ins share; the request runs on a
// thread of its own and hands its single answer back to the message thread.
// A failure of any kind counts as "no newer version".
namespace vorla
{
// This build's version, "major.minor.patch".
inline constexpr const char* localVersionString = JucePlugin_VersionString;

// Major, minor, patch.
using VersionTriple = std::array<std::int32_t, 3>;

// Trimmed text split at every "."; the first three pieces read as leading
// decimal integers (strtol), missing pieces 0, further pieces ignored:
// "1.0.56-beta" gives (1, 0, 56), "2" gives (2, 0, 0), "x1.2" gives (0, 2, 0).
VersionTriple parseVersionTriple (const juce::String& text);

// Major first, then minor, then patch, as signed integers.
bool isNewerVersion (const VersionTriple& remote, const VersionTriple& local);

// True when the feed's JSON text names a version above this build's: the
// member "vorlas_zoral_version_linux" when not blank, else
// "vorlas_zoral_version", else the object "vorlas_zoral" with "major",
// "minor" and "linux". Anything else, including text that is no JSON object,
// gives false.
bool feedAnnouncesNewerVersion (const juce::String& feedText);

// How the feed is asked for.
struct UpdateFeedRequest
{
    juce::URL feedUrl;
    int connectionTimeoutMs = 12000;
    int maxRedirects = 5;

    // The whole request, from its start to the last byte of the answer, must
    // be done within this time; a server that keeps sending a little at a
    // time is given up then, and the request counts as failed.
    int totalTimeoutMs = 30000;

    // A version feed is a few hundred bytes; a longer body counts as a failure
    // instead of being read into memory.
    int maxBodyBytes = 32 * 1024;

    // When set, the certificate authorities (a PEM file) that are trusted
    // instead of the system's; the maker's feed leaves it unset.
    juce::File certificateAuthorities;
};

// The maker's feed with the standard time-out and redirect limit.
UpdateFeedRequest defaultUpdateFeedRequest();

// Asks the feed and answers whether it names a newer version; blocks until the
// answer is in, so it is only called on a worker thread. Never throws.
bool fetchRemoteVersion (const UpdateFeedRequest& request);
} // namespace vorla

// Starts the request on a thread of its own and returns at once. The callback
// is later called on the message thread with the answer (false after any
// failure). Nobody waits for the thread or stops it: it ends after its answer
// is posted, and keeps the code it runs loaded until then even when a host
// unloads the plug-in meanwhile. Returns false when no thread could be
// started; the callback is then never called.
class VorlaRemoteVersion
{
public:
    VorlaRemoteVersion() = delete;

    static bool checkForUpdateAsync (std::function<void (bool)> onResult,
                                     vorla::UpdateFeedRequest request = vorla::defaultUpdateFeedRequest());
};
