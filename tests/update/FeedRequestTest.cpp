// The request itself, against a web server that each test starts on this
// machine.

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "support/EditorRenderer.h"
#include "support/LocalHttpServer.h"
#include "update/VorlaRemoteVersion.h"

#include <atomic>

using vorla::test::LocalHttpServer;

namespace
{
vorla::UpdateFeedRequest requestFor (const std::string& url)
{
    vorla::UpdateFeedRequest request;
    request.feedUrl = juce::URL (juce::String (url));
    request.connectionTimeoutMs = 1000;
    return request;
}

LocalHttpServer::Response json (const std::string& body, int status = 200)
{
    LocalHttpServer::Response response;
    response.status = status;
    response.body = body;
    return response;
}

LocalHttpServer::Response redirectTo (const std::string& location)
{
    LocalHttpServer::Response response;
    response.status = 302;
    response.contentType = "text/plain";
    response.location = location;
    return response;
}

// An https server's certificate in a file of its own, for a request that is
// to trust that server alone.
struct TrustedCertificate
{
    explicit TrustedCertificate (const LocalHttpServer& server)
    {
        const auto pem = server.certificatePem();
        EXPECT_FALSE (pem.empty());
        EXPECT_TRUE (temporary.getFile().replaceWithData (pem.data(), pem.size()));
    }

    juce::File file() const { return temporary.getFile(); }

    juce::TemporaryFile temporary { ".pem" };
};
} // namespace

TEST (FeedRequest, ReadsTheVersionInEachFormFromTheServer)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());

    const struct
    {
        const char* body;
        bool newer;
    } cases[] = {
        { R"({"vorlas_zoral_version_linux": "1.0.56"})", true },
        { R"({"vorlas_zoral_version_linux": "1.0.55"})", false },
        { R"({"vorlas_zoral_version_linux": "1.0.54"})", false },
        { R"({"vorlas_zoral_version": "2"})", true },
        { R"({"vorlas_zoral_version": "1.0.55"})", false },
        { R"({"vorlas_zoral_version": "0.9.99"})", false },
        { R"({"vorlas_zoral": {"major": 1, "minor": 0, "linux": 56}})", true },
        { R"({"vorlas_zoral": {"major": 1, "minor": 0, "linux": 55}})", false },
        { R"({"vorlas_zoral": {"major": 1, "minor": 0}})", false },
    };

    for (const auto& c : cases)
    {
        server.route ("/installer-version.json", json (c.body));
        EXPECT_EQ (vorla::fetchRemoteVersion (requestFor (server.url ("/installer-version.json"))), c.newer) << c.body;
    }

    EXPECT_EQ (server.requestCount ("/installer-version.json"), (int) std::size (cases));
}

TEST (FeedRequest, BrokenAnswersCountAsNoNewerVersion)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());

    server.route ("/malformed", json (R"({"vorlas_zoral_version": "9.9.9")"));
    server.route ("/empty", json (""));

    LocalHttpServer::Response errorPage;
    errorPage.status = 500;
    errorPage.contentType = "text/html";
    errorPage.body = "<html><head><title>500</title></head><body>Internal Server Error</body></html>";
    server.route ("/error", errorPage);

    // The status code itself is not looked at: a feed served with 500 still counts.
    server.route ("/feed-with-500", json (R"({"vorlas_zoral_version": "9.9.9"})", 500));

    EXPECT_FALSE (vorla::fetchRemoteVersion (requestFor (server.url ("/malformed"))));
    EXPECT_FALSE (vorla::fetchRemoteVersion (requestFor (server.url ("/empty"))));
    EXPECT_FALSE (vorla::fetchRemoteVersion (requestFor (server.url ("/error"))));
    EXPECT_FALSE (vorla::fetchRemoteVersion (requestFor (server.url ("/missing"))));
    EXPECT_TRUE (vorla::fetchRemoteVersion (requestFor (server.url ("/feed-with-500"))));
    EXPECT_EQ (server.requestCount ("/error"), 1);
}

TEST (FeedRequest, FollowsAtMostFiveRedirects)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());

    // /hop1 -> /hop2 -> ... -> /hop6 -> /feed: six redirects in all from /hop1, five from /hop2.
    for (int hop = 1; hop <= 6; ++hop)
    {
        server.route ("/hop" + std::to_string (hop),
                      redirectTo (hop < 6 ? server.url ("/hop" + std::to_string (hop + 1)) : server.url ("/feed")));
    }

    server.route ("/feed", json (R"({"vorlas_zoral_version": "1.0.56"})"));

    EXPECT_TRUE (vorla::fetchRemoteVersion (requestFor (server.url ("/hop2"))));
    EXPECT_EQ (server.requestCount ("/feed"), 1);

    EXPECT_FALSE (vorla::fetchRemoteVersion (requestFor (server.url ("/hop1"))));
    EXPECT_EQ (server.requestCount ("/feed"), 1) << "the sixth redirect is not followed";
}

// An https feed that redirects to plain http is not followed (whoever is on
// the way could answer there), and counts as no newer version; one that
// redirects to https is. A plain-http feed, as the tests' servers are, may
// be redirected to either.
TEST (FeedRequest, AnHttpsFeedIsRedirectedOnlyToHttps)
{
    LocalHttpServer http;
    LocalHttpServer https (LocalHttpServer::Scheme::https);
    ASSERT_TRUE (http.isRunning());
    ASSERT_TRUE (https.isRunning());

    for (auto* server : { &http, &https })
    {
        server->route ("/feed", json (R"({"vorlas_zoral_version": "9.9.9"})"));
        server->route ("/to-http", redirectTo (http.url ("/feed")));
        server->route ("/to-https", redirectTo (https.url ("/feed")));
    }

    const TrustedCertificate trusted (https);

    const struct
    {
        LocalHttpServer* from;
        const char* path;
        LocalHttpServer* to;
        bool followed;
    } cases[] = {
        { &https, "/to-http", &http, false },
        { &https, "/to-https", &https, true },
        { &http, "/to-https", &https, true },
        { &http, "/to-http", &http, true },
    };

    for (const auto& c : cases)
    {
        const auto address = c.from->url (c.path);
        const auto redirectsBefore = c.from->requestCount (c.path);
        const auto feedsBefore = c.to->requestCount ("/feed");

        auto request = requestFor (address);
        request.certificateAuthorities = trusted.file();

        EXPECT_EQ (vorla::fetchRemoteVersion (request), c.followed) << address;
        EXPECT_EQ (c.from->requestCount (c.path), redirectsBefore + 1) << address << ": the redirect itself was read";
        EXPECT_EQ (c.to->requestCount ("/feed"), feedsBefore + (c.followed ? 1 : 0)) << address;
    }
}

// The server's certificate is checked: a request that trusts another
// server's certificate, or only the system's authorities, reads nothing.
TEST (FeedRequest, AnHttpsFeedIsReadOnlyFromATrustedServer)
{
    LocalHttpServer https (LocalHttpServer::Scheme::https);
    LocalHttpServer other (LocalHttpServer::Scheme::https);
    ASSERT_TRUE (https.isRunning());
    ASSERT_TRUE (other.isRunning());
    https.route ("/feed", json (R"({"vorlas_zoral_version": "9.9.9"})"));

    const TrustedCertificate own (https), others (other);

    const struct
    {
        juce::File trusted;
        bool read;
        const char* what;
    } cases[] = {
        { own.file(), true, "the server's own certificate" },
        { others.file(), false, "another server's certificate" },
        { juce::File(), false, "the system's authorities" },
    };

    for (const auto& c : cases)
    {
        auto request = requestFor (https.url ("/feed"));
        request.certificateAuthorities = c.trusted;
        EXPECT_EQ (vorla::fetchRemoteVersion (request), c.read) << c.what;
    }

    EXPECT_EQ (https.requestCount ("/feed"), 1) << "only the trusting request got as far as asking";
}

TEST (FeedRequest, ABodyAboveTheLimitIsAFailureNotReadWhole)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());

    const auto request = requestFor (server.url ("/feed"));
    const std::string feed = R"({"vorlas_zoral_version": "1.0.56", "padding": ")";
    const std::string close = R"("})";

    const auto paddedTo = [&] (size_t size) { return feed + std::string (size - feed.size() - close.size(), 'x') + close; };

    server.route ("/feed", json (paddedTo ((size_t) request.maxBodyBytes)));
    EXPECT_TRUE (vorla::fetchRemoteVersion (request)) << "a body of exactly the limit is read";

    server.route ("/feed", json (paddedTo ((size_t) request.maxBodyBytes + 1)));
    EXPECT_FALSE (vorla::fetchRemoteVersion (request));

    server.route ("/feed", json (paddedTo (8 * 1024 * 1024)));
    EXPECT_FALSE (vorla::fetchRemoteVersion (request));
}

TEST (FeedRequest, NoServerOrASilentOneGivesNoNewerVersionAfterTheTimeOut)
{
    EXPECT_FALSE (vorla::fetchRemoteVersion (
        requestFor ("http://127.0.0.1:" + std::to_string (LocalHttpServer::closedPort()) + "/installer-version.json")));

    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());
    LocalHttpServer::Response silent;
    silent.neverAnswer = true;
    server.route ("/installer-version.json", silent);

    // The injected one-second time-out ends the wait long before the real 12 s.
    EXPECT_FALSE (vorla::fetchRemoteVersion (requestFor (server.url ("/installer-version.json"))));
    // (The server's thread may lag behind the client on a busy machine.)
    EXPECT_TRUE (vorla::test::runMessageLoopUntil ([&] { return server.requestCount ("/installer-version.json") == 1; }));
}

// A server that keeps sending a little at a time (faster than a stalled
// transfer, so no other time-out ends it) is given up at the request's
// deadline, long before its answer would be complete; an answer that trickles
// in within the deadline still counts.
TEST (FeedRequest, TheWholeRequestHasADeadline)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());

    // 25 bytes every 100 ms: about 250 bytes a second, so a 30000-byte feed
    // would take two minutes.
    const std::string feed = R"({"vorlas_zoral_version": "1.0.56", "padding": ")";
    auto slow = json (feed + std::string (30000 - feed.size() - 2, 'x') + R"("})");
    slow.trickleBytes = 25;
    slow.trickleIntervalMs = 100;
    server.route ("/slow", slow);

    auto request = requestFor (server.url ("/slow"));
    request.connectionTimeoutMs = 5000; // a stall would have to last 5 s
    request.totalTimeoutMs = 1500;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (vorla::fetchRemoteVersion (request));
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_GE (tookMs, 1400.0) << "given up before the deadline";
    EXPECT_LT (tookMs, 20000.0) << "not given up at the deadline";
    EXPECT_EQ (server.requestCount ("/slow"), 1);

    auto short_ = json (R"({"vorlas_zoral_version": "1.0.56"})");
    short_.trickleBytes = 25;
    short_.trickleIntervalMs = 100;
    server.route ("/short", short_);

    request = requestFor (server.url ("/short"));
    request.connectionTimeoutMs = 5000;
    request.totalTimeoutMs = 10000;
    EXPECT_TRUE (vorla::fetchRemoteVersion (request)) << "an answer complete within the deadline";

    EXPECT_EQ (vorla::UpdateFeedRequest().totalTimeoutMs, 30000);
}

TEST (FeedRequest, TheAsyncCheckAnswersOnTheMessageThread)
{
    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());
    server.route ("/installer-version.json", json (R"({"vorlas_zoral_version": "1.0.56"})"));

    std::atomic<int> calls { 0 };
    bool answer = false;
    bool onMessageThread = false;

    ASSERT_TRUE (VorlaRemoteVersion::checkForUpdateAsync (
        [&] (bool newer)
        {
            answer = newer;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            ++calls;
        },
        requestFor (server.url ("/installer-version.json"))));

    for (int i = 0; i < 1000 && calls.load() == 0; ++i)
        vorla::test::runMessageLoopFor (20);

    EXPECT_EQ (calls.load(), 1);
    EXPECT_TRUE (answer);
    EXPECT_TRUE (onMessageThread);
}
