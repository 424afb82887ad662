#include "update/VorlaRemoteVersion.h"

#include "LocalHttpServer.h"

// The test program's own feed address, in place of the maker's: an editor that
// a test puts on the screen asks a port on this machine where nothing listens,
// so no test ever sends a request to the maker's server.
vorla::UpdateFeedRequest vorla::defaultUpdateFeedRequest()
{
    UpdateFeedRequest request;
    request.feedUrl = juce::URL ("http://127.0.0.1:" + juce::String (test::LocalHttpServer::closedPort())
                                 + "/installer-version.json");
    request.connectionTimeoutMs = 1000;
    return request;
}
