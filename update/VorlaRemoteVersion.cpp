#include "update/VorlaRemoteVersion.h"

#include "update/ModuleKeepAlive.h"

#include <cstdlib>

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

int integerMember (const juce::var& object, const char* name)
{
    return static_cast<int> (object.getProperty (name, 0));
}
} // namespace

bool feedAnnouncesNewerVersion (const juce::String& feedText)
{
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

    return juce::Thread::launch (juce::Thread::Priority::normal, std::move (worker));
}
