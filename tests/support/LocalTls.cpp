/*
 * Builds a server-side TLS context from a fresh P-256 key and a self-signed certificate, and runs
 * one server TLS session per connection on memory buffers instead of on the socket itself. The
 * context makes the key first, then the certificate from it, then loads both into an SSL_CTX and
 * keeps the certificate's PEM for clients. A session needs a context that was made successfully;
 * handshake comes before read and write, and close ends it. Each of those goes through drive,
 * which repeats a step, sends the step's output with flush, and reads more from the socket
 * whenever the step waits for input.
 */
#include "LocalTls.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>

namespace vorla::test
{
namespace
{
// A deleter with no state of its own, so each unique_ptr below frees its object with the matching
// OpenSSL function.
template <typename Type, void (*release) (Type*)>
struct Releaser
{
    void operator() (Type* object) const noexcept { release (object); }
};

using KeyPointer = std::unique_ptr<EVP_PKEY, Releaser<EVP_PKEY, EVP_PKEY_free>>;
using CertificatePointer = std::unique_ptr<X509, Releaser<X509, X509_free>>;
using BioPointer = std::unique_ptr<BIO, Releaser<BIO, BIO_free_all>>;

// Signed with its own key, for 127.0.0.1 and localhost, with a random serial
// number.
CertificatePointer makeSelfSignedCertificate (EVP_PKEY* key)
{
    CertificatePointer certificate (X509_new());
    std::uint64_t serial = 0;

    // Any failing step returns an empty pointer, and the unique_ptr frees the half-built
    // certificate; shifting the random value right by one keeps the serial within 63 bits.
    if (certificate == nullptr
        || RAND_bytes (reinterpret_cast<unsigned char*> (&serial), sizeof (serial)) != 1
        || X509_set_version (certificate.get(), X509_VERSION_3) != 1
        || ASN1_INTEGER_set_uint64 (X509_get_serialNumber (certificate.get()), serial >> 1) != 1
        || X509_gmtime_adj (X509_getm_notBefore (certificate.get()), -24L * 3600) == nullptr
        || X509_gmtime_adj (X509_getm_notAfter (certificate.get()), 365L * 24 * 3600) == nullptr
        || X509_set_pubkey (certificate.get(), key) != 1)
        return {};

    auto* name = X509_get_subject_name (certificate.get());
    const auto* commonName = reinterpret_cast<const unsigned char*> ("127.0.0.1");

    // The issuer is set to the subject name, so the certificate names itself as its issuer.
    if (X509_NAME_add_entry_by_txt (name, "CN", MBSTRING_ASC, commonName, -1, -1, 0) != 1
        || X509_set_issuer_name (certificate.get(), name) != 1)
        return {};

    X509V3_CTX context;
    X509V3_set_ctx_nodb (&context);
    // Both the subject and the issuer are this certificate, so the key identifier extension below
    // is computed from its own public key.
    X509V3_set_ctx (&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);

    const struct
    {
        int nid;
        const char* value;
    } extensions[] = {
        { NID_basic_constraints, "critical,CA:TRUE" },
        { NID_subject_key_identifier, "hash" },
        { NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost" },
    };

    for (const auto& e : extensions)
    {
        // X509_add_ext adds a copy, so the extension is freed on every pass whether or not it was
        // added.
        auto* extension = X509V3_EXT_conf_nid (nullptr, &context, e.nid, e.value);
        const bool added = extension != nullptr && X509_add_ext (certificate.get(), extension, -1) == 1;
        X509_EXTENSION_free (extension);

        if (! added)
            return {};
    }

    // X509_sign returns the signature's size, or 0 or less on failure.
    if (X509_sign (certificate.get(), key, EVP_sha256()) <= 0)
        return {};

    return certificate;
}

std::string pemOf (X509* certificate)
{
    const BioPointer memory (BIO_new (BIO_s_mem()));
    char* data = nullptr;

    if (memory == nullptr || PEM_write_bio_X509 (memory.get(), certificate) != 1)
        return {};

    // The data points into the BIO's own buffer, so it is copied into the string before the BIO is
    // freed.
    const auto size = BIO_get_mem_data (memory.get(), &data);
    return size > 0 ? std::string (data, (size_t) size) : std::string();
}

} // namespace

bool sendAll (int fd, const char* data, size_t size)
{
    for (size_t sent = 0; sent < size;)
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
        const auto n = ::send (fd, data + sent, size - sent, MSG_NOSIGNAL);

        if (n <= 0)
            return false;

        sent += (size_t) n;
    }

    return true;
}

SelfSignedTlsContext::SelfSignedTlsContext()
{
    // When any step fails, the context stays null and the PEM stays empty.
    const KeyPointer key (EVP_PKEY_Q_keygen (nullptr, nullptr, "EC", "P-256"));

    if (key == nullptr)
        return;

    const auto certificate = makeSelfSignedCertificate (key.get());
    auto* made = SSL_CTX_new (TLS_server_method());

    // The context keeps its own reference to the certificate, so freeing the local one afterwards
    // is fine.
    if (certificate == nullptr || made == nullptr || SSL_CTX_use_certificate (made, certificate.get()) != 1
        || SSL_CTX_use_PrivateKey (made, key.get()) != 1)
    {
        SSL_CTX_free (made);
        return;
    }

    context = made;
    pem = pemOf (certificate.get());
}

SelfSignedTlsContext::~SelfSignedTlsContext()
{
    SSL_CTX_free (context);
}

ServerTlsSession::ServerTlsSession (SSL_CTX* context, int socket) : fd (socket)
{
    // A null context gives a null session, and then every later call fails or does nothing.
    session = context != nullptr ? SSL_new (context) : nullptr;
    auto* incoming = BIO_new (BIO_s_mem());
    auto* outgoing = BIO_new (BIO_s_mem());

    if (session == nullptr || incoming == nullptr || outgoing == nullptr)
    {
        BIO_free (incoming);
        BIO_free (outgoing);
        SSL_free (session);
        session = nullptr;
        return;
    }

    SSL_set_bio (session, incoming, outgoing); // the session owns both from here on
    SSL_set_accept_state (session);
}

ServerTlsSession::~ServerTlsSession()
{
    SSL_free (session);
}

// Runs one TLS step to its end: what it writes goes out on the socket, and
// what it waits for is read from the socket into its buffer.
template <typename Step>
long ServerTlsSession::drive (Step&& step, int timeoutMs)
{
    for (;;)
    {
        // The error is looked up only when the step did not succeed.
        const auto result = step();
        const auto error = result > 0 ? SSL_ERROR_NONE : SSL_get_error (session, result);

        // Output is sent before anything else, because a handshake step can write data and still
        // be waiting for the client's reply.
        if (! flush())
            return -1;

        if (error != SSL_ERROR_WANT_READ)
            return result > 0 ? result : -1;

        char bytes[4096];
        pollfd p { fd, POLLIN, 0 };

        // The time-out applies to each wait separately, not to the whole step.
        if (::poll (&p, 1, timeoutMs) <= 0)
            return -1;

        // recv returning 0 means the client closed the connection.
        const auto n = ::recv (fd, bytes, sizeof (bytes), 0);

        if (n <= 0 || BIO_write (SSL_get_rbio (session), bytes, (int) n) != (int) n)
            return -1;
    }
}

// Sends what the session has written so far.
bool ServerTlsSession::flush()
{
    char bytes[4096];
    auto* outgoing = SSL_get_wbio (session);

    while (BIO_ctrl_pending (outgoing) > 0)
    {
        const auto n = BIO_read (outgoing, bytes, (int) sizeof (bytes));

        if (n <= 0 || ! sendAll (fd, bytes, (size_t) n))
            return false;
    }

    return true;
}

bool ServerTlsSession::handshake (int timeoutMs)
{
    return session != nullptr && drive ([this] { return SSL_do_handshake (session); }, timeoutMs) > 0;
}

long ServerTlsSession::read (char* buffer, size_t size, int timeoutMs)
{
    if (session == nullptr)
        return -1;

    return drive ([&] { return SSL_read (session, buffer, (int) size); }, timeoutMs);
}

bool ServerTlsSession::write (const std::string& data)
{
    // A memory buffer takes it all at once; then it goes out on the socket.
    return data.empty() || (session != nullptr && SSL_write (session, data.data(), (int) data.size()) > 0 && flush());
}

void ServerTlsSession::close()
{
    // SSL_shutdown returns 0 once close_notify has been queued; flush sends it without waiting for
    // the client's own close_notify.
    if (session != nullptr && SSL_shutdown (session) >= 0)
        flush();
}
} // namespace vorla::test
