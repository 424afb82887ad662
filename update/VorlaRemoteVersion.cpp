#include "update/VorlaRemoteVersion.h"

#include "update/ModuleReference.h"

#include <curl/curl.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

namespace vorla
{
VersionTriple parseVersionTriple (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text.trim(), ".", {});

    VersionTriple triple {};

    for (int i = 0; i < 3 && i < tokens.size(); ++i)
    {
        const auto value = std::strtol (tokens[i].toRawUTF8(), nullptr, 10);
        triple[(size_t) i] = (std::int32_t) (std::uint32_t) (unsigned long) value;
    }

    return triple;
}

bool isNewerVersion (const VersionTriple& remote, const VersionTriple& local)
{
    return remote > local;
}

namespace
{
juce::String trimmedMember (const juce::var& object, const char* name)
{
    return object.getProperty (name, {}).toString().trim();
}

// A number member as an integer: fractions cut off, values beyond the 32-bit
// range held at its ends, a missing member 0.
int integerMember (const juce::var& object, const char* name)
{
    const auto value = object.getProperty (name, 0);

    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);

        if (! std::isfinite (number))
            return 0;

        return static_cast<int> (juce::jlimit ((double) std::numeric_limits<int>::min(),
                                               (double) std::numeric_limits<int>::max(), number));
    }

    return static_cast<int> (value);
}

// The framework's JSON reader descends once per nested array or object; a feed
// is two levels deep, and anything much deeper is refused before it is read.
bool nestsAtMost (const juce::String& text, int maxDepth)
{
    int depth = 0;
    bool inString = false, escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return true;
}
} // namespace

bool feedAnnouncesNewerVersion (const juce::String& feedText)
{
    if (! nestsAtMost (feedText, 32))
        return false;

    const auto feed = juce::JSON::parse (feedText);

    if (! feed.isObject())
        return false;

    VersionTriple remote {};
    const auto linuxVersion = trimmedMember (feed, "vorlas_zoral_version_linux");
    const auto anyVersion = trimmedMember (feed, "vorlas_zoral_version");

    if (linuxVersion.isNotEmpty())
    {
        remote = parseVersionTriple (linuxVersion);
    }
    else if (anyVersion.isNotEmpty())
    {
        remote = parseVersionTriple (anyVersion);
    }
    else
    {
        const auto versionObject = feed.getProperty ("vorlas_zoral", {});

        if (! versionObject.isObject())
            return false;

        remote = { integerMember (versionObject, "major"), integerMember (versionObject, "minor"),
                   integerMember (versionObject, "linux") };
    }

    return isNewerVersion (remote, parseVersionTriple (localVersionString));
}

namespace
{
// The answer's body as it arrives, up to a limit: one byte more ends the
// transfer (a version feed is small, a longer body counts as a failure).
struct FeedBody
{
    std::string bytes;
    size_t limit = 0;
};

size_t collectFeedBody (char* data, size_t size, size_t count, void* user) noexcept
{
    auto& body = *static_cast<FeedBody*> (user);
    const auto received = size * count;

    if (received > body.limit - body.bytes.size())
        return 0; // anything but `received` stops the transfer as failed

    try
    {
        body.bytes.append (data, received);
    }
    catch (...)
    {
        return 0;
    }

    return received;
}

// The protocols that a redirect may lead to: an https feed is followed only
// to https addresses, so that nobody between here and the server can answer
// in its place over plain http; a plain-http feed (the tests' servers on this
// machine) to either.
const char* redirectProtocolsFor (const juce::URL& feedUrl)
{
    return feedUrl.getScheme().equalsIgnoreCase ("http") ? "http,https" : "https";
}

// With a file given, its certificates are the only authorities trusted
// (neither the system's bundle nor its folder); without, libcurl's defaults,
// the system's, stay. Either way the server's certificate is checked.
bool trustOnly (CURL* handle, const juce::File& certificateAuthorities)
{
    if (certificateAuthorities == juce::File())
        return true;

    const auto path = certificateAuthorities.getFullPathName();
    return curl_easy_setopt (handle, CURLOPT_CAINFO, path.toRawUTF8()) == CURLE_OK
        && curl_easy_setopt (handle, CURLOPT_CAPATH, nullptr) == CURLE_OK;
}

struct CurlEasyHandle
{
    CurlEasyHandle() : handle (curl_easy_init()) {}
    ~CurlEasyHandle()
    {
        if (handle != nullptr)
            curl_easy_cleanup (handle);
    }

    CURL* const handle;

    JUCE_DECLARE_NON_COPYABLE (CurlEasyHandle)
};
} // namespace

bool fetchRemoteVersion (const UpdateFeedRequest& request)
{
    // A plain GET on libcurl, the library the framework's own web streams use
    // here, set up as those are (user agent, redirects, connection time-out,
    // and a transfer that stalls below 100 bytes a second for as long ends
    // it), with three additions: a time-out for the whole request, which the
    // framework's streams do not offer, a cap on the body, and redirects of
    // an https feed followed only to https (a refused one fails the request).
    try
    {
        const CurlEasyHandle curl;

        if (curl.handle == nullptr)
            return false;

        FeedBody body;
        body.limit = (size_t) juce::jmax (0, request.maxBodyBytes);

        const auto address = request.feedUrl.toString (true);
        const auto* info = curl_version_info (CURLVERSION_NOW);
        const auto userAgent = juce::String ("curl/") + (info != nullptr ? info->version : "");
        const auto stallSeconds = ((long) juce::jmax (0, request.connectionTimeoutMs) + 999) / 1000;
        const auto followRedirects = request.maxRedirects > 0;

        auto* h = curl.handle;
        const bool ready = curl_easy_setopt (h, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
                        && curl_easy_setopt (h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                        && curl_easy_setopt (h, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK
                        && curl_easy_setopt (h, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L) == CURLE_OK
                        && curl_easy_setopt (h, CURLOPT_MAXREDIRS, (long) juce::jmax (0, request.maxRedirects)) == CURLE_OK
                        && curl_easy_setopt (h, CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocolsFor (request.feedUrl)) == CURLE_OK
                        && curl_easy_setopt (h, CURLOPT_CONNECTTIMEOUT_MS, (long) juce::jmax (0, request.connectionTimeoutMs)) == CURLE_OK
                        && curl_easy_setopt (h, CURLOPT_LOW_SPEED_LIMIT, stallSeconds > 0 ? 100L : 0L) == CURLE_OK
                        && curl_easy_setopt (h, CURLOPT_LOW_SPEED_TIME, stallSeconds) == CURLE_OK
                        && curl_easy_setopt (h, CURLOPT_TIMEOUT_MS, (long) juce::jmax (1, request.totalTimeoutMs)) == CURLE_OK
                        && curl_easy_setopt (h, CURLOPT_WRITEFUNCTION, collectFeedBody) == CURLE_OK
                        && curl_easy_setopt (h, CURLOPT_WRITEDATA, &body) == CURLE_OK
                        && trustOnly (h, request.certificateAuthorities);

        if (! ready || curl_easy_perform (h) != CURLE_OK)
            return false;

        const auto text = juce::String::createStringFromData (body.bytes.data(), (int) body.bytes.size());

        if (text.isEmpty())
            return false;

        return feedAnnouncesNewerVersion (text);
    }
    catch (...)
    {
        return false;
    }
}
} // namespace vorla

bool VorlaRemoteVersion::checkForUpdateAsync (std::function<void (bool)> onResult, vorla::UpdateFeedRequest request)
{
    // Taken here, on the calling thread, so that the module cannot go between
    // the thread's start and its first step.
    auto moduleReference = vorla::ModuleReference::acquire();

    auto worker = [onResult = std::move (onResult), request = std::move (request),
                   reference = std::make_shared<vorla::ModuleReference> (std::move (moduleReference))]
    {
        reference->keepUntilThisThreadEnds();

        const bool newer = vorla::fetchRemoteVersion (request);

        if (onResult != nullptr)
            juce::MessageManager::callAsync ([onResult, newer]
                                             {
                                                 try
                                                 {
                                                     onResult (newer);
                                                 }
                                                 catch (...)
                                                 {
                                                 }
                                             });
    };

    // A detached standard thread rather than juce::Thread::launch: JUCE's
    // self-deleting launch thread can destroy its start lock while the
    // launching thread is still releasing it.
    try
    {
        std::thread (std::move (worker)).detach();
        return true;
    }
    catch (...)
    {
        return false;
    }
}
