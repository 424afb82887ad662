/*
 * Builds the product page and version feed addresses by joining https, the one host constant and a
 * path.
 */
#include "update/MakerWebServer.h"

namespace vorla
{
juce::URL makerWebAddress (const char* path)
{
    return juce::URL (juce::String ("https://") + makerWebHost + path);
}

juce::URL productPageUrl()
{
    return makerWebAddress ("/vorlas-zoral");
}

juce::URL versionFeedUrl()
{
    return makerWebAddress ("/installer-version.json");
}
} // namespace vorla
