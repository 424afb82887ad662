#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorla::test
{
class SelfSignedTlsContext;

// A small HTTP/1.0 server on 127.0.0.1 at a port the system picks, for tests
// that need a web server of their own. Each path answers with a fixed
// response, or keeps the connection open without ever answering. Plain POSIX,
// and OpenSSL for https; used by the unit tests and by the host tests.
class LocalHttpServer
{
public:
    // An https server makes a key and a self-signed certificate of its own
    // for 127.0.0.1 and localhost as it starts; a client that is to trust it
    // is given certificatePem().
    enum class Scheme
    {
        http,
        https
    };

    struct Response
    {
        int status = 200;
        std::string contentType = "application/json";
        std::string body;
        std::string location;    // sent as a Location header when not empty
        bool neverAnswer = false; // accept, read the request, then stay silent

        // When both are above 0, the whole answer (head and body) is sent a
        // few bytes at a time, one piece every interval, from a thread of its
        // own, until it is sent or the client goes away.
        int trickleBytes = 0;
        int trickleIntervalMs = 0;
    };

    explicit LocalHttpServer (Scheme scheme = Scheme::http);
    ~LocalHttpServer();

    bool isRunning() const noexcept { return listenFd >= 0; }
    int port() const noexcept { return boundPort; }
    std::string url (const std::string& path) const;

    // The https server's certificate, PEM encoded; empty for http.
    std::string certificatePem() const;

    // Paths without a route answer 404.
    void route (const std::string& path, Response response);

    // Requests received for a path so far.
    int requestCount (const std::string& path) const;

    // Connections that are held open without an answer right now.
    int silentConnectionsOpen() const noexcept { return silentOpen.load(); }

    // Hangs up on the connections held open without an answer (the clients
    // see the connection closed with nothing received); returns at once.
    void closeSilentConnections();

    // A port on 127.0.0.1 where nothing listens (connections are refused).
    static int closedPort();

private:
    class Connection;

    void serve();
    void answer (std::unique_ptr<Connection> connection);

    std::unique_ptr<SelfSignedTlsContext> tls; // only for https
    int listenFd = -1;
    int wakePipe[2] = { -1, -1 };
    int boundPort = 0;
    std::thread thread;

    mutable std::mutex lock;
    std::map<std::string, Response> routes;
    std::map<std::string, int> counts;
    std::vector<std::unique_ptr<Connection>> silentConnections;
    std::vector<std::thread> tricklers;
    std::atomic<bool> stopping { false };

    std::atomic<int> silentOpen { 0 };
};
} // namespace vorla::test
