#include "update/VorlaRemoteVersion.h"

#include "update/ModuleReference.h"

#include <cmath>
#include <cstdlib>
#include <limits>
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

bool fetchRemoteVersion (const UpdateFeedRequest& request)
{
    try
    {
        const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                 .withConnectionTimeoutMs (request.connectionTimeoutMs)
                                 .withNumRedirectsToFollow (request.maxRedirects);

        const auto stream = request.feedUrl.createInputStream (options);

        if (stream == nullptr)
            return false;

        // One byte past the limit tells an over-long body from one that fits.
        juce::MemoryOutputStream body;
        body.writeFromInputStream (*stream, (juce::int64) request.maxBodyBytes + 1);

        if (body.getDataSize() > (size_t) request.maxBodyBytes)
            return false;

        const auto text = body.toString();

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
