/*
 * Serves canned HTTP or HTTPS answers on a loopback port that the system picks, from one thread
 * that polls the listening socket and a wake pipe. Each accepted client is read up to the end of
 * its request head, counted under its path, and answered from the route table, or with a 404 when
 * no route matches. A route can instead keep the connection open unanswered, parked in a list that
 * the serving thread watches, or send its answer in timed pieces from a thread of its own. The
 * destructor wakes the serving thread, joins every thread and then closes the sockets.
 */
#include "LocalHttpServer.h"

#include "LocalTls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vorla::test
{
namespace
{
sockaddr_in loopbackAddress (int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    return address;
}

// Only these codes get their usual reason phrase; any other status is sent with the word "Status".
const char* reasonOf (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}
} // namespace

// One accepted client, over https with its TLS session.
class LocalHttpServer::Connection
{
public:
    // A null context means plain http, with no TLS session.
    Connection (int socketFd, SSL_CTX* tlsContext) : fd (socketFd)
    {
        if (tlsContext != nullptr)
            tls = std::make_unique<ServerTlsSession> (tlsContext, fd);
    }

    // The TLS session goes first, while the socket it uses is still open.
    ~Connection()
    {
        tls.reset();
        ::close (fd);
    }

    int socket() const noexcept { return fd; }

    // Over https, the handshake.
    bool open (int timeoutMs) { return tls == nullptr || tls->handshake (timeoutMs); }

    // Waits up to the time-out for more of the request; 0 or less when
    // nothing more comes.
    long receive (char* buffer, size_t size, int timeoutMs)
    {
        if (tls != nullptr)
            return tls->read (buffer, size, timeoutMs);

        pollfd p { fd, POLLIN, 0 };

        // For plain http, both a time-out and a poll error read as nothing more coming.
        if (::poll (&p, 1, timeoutMs) <= 0)
            return 0;

        return (long) ::recv (fd, buffer, size, 0);
    }

    // False when the client has gone.
    bool send (const std::string& data)
    {
        return tls != nullptr ? tls->write (data) : sendAll (fd, data.data(), data.size());
    }

    // The answer is complete.
    void finish()
    {
        // Shutting only the write side tells the client that the answer has ended. The descriptor
        // itself stays open until the Connection is destroyed.
        if (tls != nullptr)
            tls->close();

        ::shutdown (fd, SHUT_WR);
    }

    // Shuts both directions so that the client sees the end at once, even before the descriptor is
    // closed.
    void hangUp() { ::shutdown (fd, SHUT_RDWR); }

    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

private:
    const int fd;
    std::unique_ptr<ServerTlsSession> tls;
};

// On any setup failure the constructor returns early with no serving thread, so the destructor
// then skips the wake-up and the join.
LocalHttpServer::LocalHttpServer (Scheme scheme)
{
    if (scheme == Scheme::https)
    {
        tls = std::make_unique<SelfSignedTlsContext>();

        if (tls->get() == nullptr)
            return;
    }

    if (::pipe (wakePipe) != 0)
        return;

    listenFd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system pick a free port, which getsockname then reads back into boundPort.
    auto address = loopbackAddress (0);
    socklen_t length = sizeof (address);

    if (listenFd < 0 || ::bind (listenFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::listen (listenFd, 16) != 0
        || ::getsockname (listenFd, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        if (listenFd >= 0)
            ::close (listenFd);

        listenFd = -1;
        return;
    }

    boundPort = ntohs (address.sin_port);
    thread = std::thread ([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer()
{
    // Set first, so that trickling threads stop between pieces while they are being joined.
    stopping = true;

    if (thread.joinable())
    {
        const char stop = 'x';
        // Any byte other than 'c' makes serve() return.
        [[maybe_unused]] const auto written = ::write (wakePipe[1], &stop, 1);
        thread.join();
    }

    for (auto& trickler : tricklers)
        trickler.join();

    // Parked connections are destroyed, and their sockets closed, only after the serving thread
    // that uses them has stopped.
    silentConnections.clear();

    for (auto fd : { listenFd, wakePipe[0], wakePipe[1] })
        if (fd >= 0)
            ::close (fd);
}

std::string LocalHttpServer::certificatePem() const
{
    return tls != nullptr ? tls->certificatePem() : std::string();
}

std::string LocalHttpServer::url (const std::string& path) const
{
    return std::string (tls != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string (boundPort) + path;
}

// Replaces any earlier response for the same path. The lock is needed because the serving thread
// reads routes.
void LocalHttpServer::route (const std::string& path, Response response)
{
    const std::lock_guard<std::mutex> guard (lock);
    routes[path] = std::move (response);
}

// A path that was never requested gives 0.
int LocalHttpServer::requestCount (const std::string& path) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto it = counts.find (path);
    return it != counts.end() ? it->second : 0;
}

// Only asks the serving thread to hang up the parked connections, since that thread alone touches
// silentConnections.
void LocalHttpServer::closeSilentConnections()
{
    const char hangUp = 'c';
    [[maybe_unused]] const auto written = ::write (wakePipe[1], &hangUp, 1);
}

// Returns a loopback port on which connections are refused, or 0 when no port could be bound.
int LocalHttpServer::closedPort()
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    auto address = loopbackAddress (0);
    socklen_t length = sizeof (address);
    int port = 0;

    if (fd >= 0 && ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
        && ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) == 0)
        port = ntohs (address.sin_port);

    if (fd >= 0)
        ::close (fd); // bound but never listening: the port is free again and refuses

    return port;
}

void LocalHttpServer::serve()
{
    for (;;)
    {
        // The list is rebuilt on each pass because parked connections come and go. Index 0 is the
        // wake pipe, 1 is the listener, and the parked connections start at 2.
        std::vector<pollfd> fds { { wakePipe[0], POLLIN, 0 }, { listenFd, POLLIN, 0 } };

        for (const auto& connection : silentConnections)
            fds.push_back ({ connection->socket(), POLLIN, 0 });

        if (::poll (fds.data(), fds.size(), 200) < 0)
            continue;

        if (fds[0].revents != 0)
        {
            char request = 'x';

            // A failed read, or any byte other than 'c', ends the thread.
            if (::read (wakePipe[0], &request, 1) != 1 || request != 'c')
                return;

            for (auto& connection : silentConnections)
            {
                connection->hangUp();
                connection.reset();
                --silentOpen;
            }

            silentConnections.clear();
            continue;
        }

        // Answering runs on this thread, so a slow client holds up further accepts for up to about
        // 2 s per wait.
        if ((fds[1].revents & POLLIN) != 0)
        {
            const int client = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);

            if (client >= 0)
                answer (std::make_unique<Connection> (client, tls != nullptr ? tls->get() : nullptr));
        }

        // A silent connection that turns readable has been closed by the client.
        // (Over https, what the client sends meanwhile is read past its TLS
        // session: it is never answered anyway.)
        for (size_t i = 2; i < fds.size(); ++i)
        {
            if (fds[i].revents == 0)
                continue;

            char scratch[256];

            // recv returning 0 or an error means the client has closed; any data that arrives is
            // simply dropped.
            if (::recv (fds[i].fd, scratch, sizeof (scratch), MSG_DONTWAIT) <= 0)
            {
                silentConnections.erase (std::find_if (silentConnections.begin(), silentConnections.end(),
                                                       [fd = fds[i].fd] (const auto& c) { return c->socket() == fd; }));
                --silentOpen;
            }
        }
    }
}

void LocalHttpServer::answer (std::unique_ptr<Connection> connection)
{
    // A failed handshake drops the client unanswered and uncounted.
    if (! connection->open (2000))
        return;

    std::string request;
    char buffer[2048];

    // Reads until the blank line that ends the head, 64 KiB, or 2 s of silence. Any request body
    // is never read.
    while (request.find ("\r\n\r\n") == std::string::npos && request.size() < 65536)
    {
        const auto n = connection->receive (buffer, sizeof (buffer), 2000);

        if (n <= 0)
            break;

        request.append (buffer, (size_t) n);
    }

    // "GET /path HTTP/1.1"
    std::string path = "/";
    const auto firstSpace = request.find (' ');

    // The path is the second space-separated word. For "GET /feed HTTP/1.1" the spaces are at 3
    // and 9, so substr(4, 5) gives "/feed". With no second space, the path runs to the end.
    if (firstSpace != std::string::npos)
        path = request.substr (firstSpace + 1, request.find (' ', firstSpace + 1) - firstSpace - 1);

    Response response;
    response.status = 404;
    response.contentType = "text/plain";
    response.body = "not found";

    {
        const std::lock_guard<std::mutex> guard (lock);
        // Counted before the route lookup, so requests that get a 404 and parked requests count
        // too.
        ++counts[path];

        if (const auto it = routes.find (path); it != routes.end())
            response = it->second;

        // A parked connection gets no answer. It ends only when the client closes it or
        // closeSilentConnections is called.
        if (response.neverAnswer)
        {
            silentConnections.push_back (std::move (connection));
            ++silentOpen;
            return;
        }
    }

    // HTTP/1.0 with Content-Length and Connection: close, so each connection carries exactly one
    // answer.
    std::string head = "HTTP/1.0 " + std::to_string (response.status) + " " + reasonOf (response.status) + "\r\n"
                     + "Content-Type: " + response.contentType + "\r\n"
                     + "Content-Length: " + std::to_string (response.body.size()) + "\r\n"
                     + "Connection: close\r\n";

    if (! response.location.empty())
        head += "Location: " + response.location + "\r\n";

    const auto whole = head + "\r\n" + response.body;

    if (response.trickleBytes > 0 && response.trickleIntervalMs > 0)
    {
        // The connection goes to the trickling thread, which alone uses it from now on.
        tricklers.emplace_back ([this, connection = std::move (connection), whole,
                                 piece = (size_t) response.trickleBytes, interval = response.trickleIntervalMs]
                                {
                                    // For example, an 80-byte answer with 32-byte pieces goes out
                                    // as 32, 32 and 16 bytes, each followed by the interval.
                                    for (size_t sent = 0; sent < whole.size() && ! stopping; sent += piece)
                                    {
                                        if (! connection->send (whole.substr (sent, piece)))
                                            break;

                                        std::this_thread::sleep_for (std::chrono::milliseconds (interval));
                                    }

                                    connection->finish();
                                });
        return;
    }

    // A failed send is ignored; the connection is finished all the same.
    connection->send (whole);
    connection->finish();
}
} // namespace vorla::test
