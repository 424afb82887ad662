#include "update/VorlaRemoteVersion.h"

// The test program's own feed address, in place of the maker's: an editor that
// a test puts on the screen asks port 1 of this machine, where nothing listens
// (and which no test server gets: they take ports the system hands out, far
// above), so no test ever sends a request to the maker's server.
vorla::UpdateFeedRequest vorla::defaultUpdateFeedRequest()
{
    UpdateFeedRequest request;
    request.feedUrl = juce::URL ("http://127.0.0.1:1/installer-version.json");
    request.connectionTimeoutMs = 1000;
    return request;
}
