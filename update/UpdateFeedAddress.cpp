#include "update/VorlaRemoteVersion.h"

#include "update/MakerWebServer.h"

// Kept alone in its file: test programs link a replacement of this function
// that points the request at a server of their own on this machine.
vorla::UpdateFeedRequest vorla::defaultUpdateFeedRequest()
{
    UpdateFeedRequest request;
    request.feedUrl = versionFeedUrl();
    return request;
}
