#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <string>

// The TLS side of the test servers on this machine, on OpenSSL.
namespace vorla::test
{
// Sends all of it on a connected socket; false when the peer has gone (which
// raises no SIGPIPE).
bool sendAll (int fd, const char* data, size_t size);

// A server's TLS context with a new P-256 key and a self-signed certificate
// made from it for 127.0.0.1 and localhost (valid from a day ago for a year).
// A client trusts the server by trusting certificatePem() alone.
class SelfSignedTlsContext
{
public:
    SelfSignedTlsContext();
    ~SelfSignedTlsContext();

    // Null when the key, the certificate or the context could not be made.
    SSL_CTX* get() const noexcept { return context; }
    const std::string& certificatePem() const noexcept { return pem; }

    SelfSignedTlsContext (const SelfSignedTlsContext&) = delete;
    SelfSignedTlsContext& operator= (const SelfSignedTlsContext&) = delete;

private:
    SSL_CTX* context = nullptr;
    std::string pem;
};

// The server's end of one TLS session over a connected socket (which stays
// the caller's). The session runs on memory buffers and its bytes go through
// poll, recv and send on the socket: every wait has a time-out, and a client
// that has gone raises no SIGPIPE. One thread at a time may use it.
class ServerTlsSession
{
public:
    ServerTlsSession (SSL_CTX* context, int socket);
    ~ServerTlsSession();

    // False when the handshake fails, or the client is silent for the time-out.
    bool handshake (int timeoutMs);

    // Up to `size` bytes of what the client sent, waiting at most the time-out
    // for each piece that arrives; 0 or less when nothing more comes.
    long read (char* buffer, size_t size, int timeoutMs);

    // False when the client has gone.
    bool write (const std::string& data);

    // Tells the client that the session ends (nothing is sent after this).
    void close();

    ServerTlsSession (const ServerTlsSession&) = delete;
    ServerTlsSession& operator= (const ServerTlsSession&) = delete;

private:
    template <typename Step>
    long drive (Step&& step, int timeoutMs);
    bool flush();

    const int fd;
    SSL* session = nullptr;
};
} // namespace vorla::test
