#pragma once

#include <JuceHeader.h>

// The maker's web server: the host name below is the only place it is named.
// The version feed, the product page and the texts that mention the site are
// all made from it.
namespace vorla
{
inline constexpr const char* makerWebHost = "kestoaudio.com";

// https://<host><path>
juce::URL makerWebAddress (const char* path);

// The product page that the update pill and the brand menu open.
juce::URL productPageUrl();

// The version feed that the update check reads.
juce::URL versionFeedUrl();
} // namespace vorla
