/*
 * Checks through real OpenSSL client contexts when a CA bundle gets loaded, with and without
 * velmor::WithoutCaBundle. The fixture writes a fresh authority certificate as a PEM bundle and
 * points SSL_CERT_FILE at it. Helpers make EC keys and certificates, build a verifying client
 * context, count what its store holds and run a TLS handshake in memory. The tests compare that
 * count before and after handshakes.
 */
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QTemporaryDir>

#include "seeder/without_ca_bundle.h"

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;
using Context = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;

Key makeKey()
{
    return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    // Giving both the issuer and the subject lets value strings that refer to either of them be
    // resolved.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    // ASSERT_NE returns from this void helper only, so a failure here does not stop the caller.
    ASSERT_NE(extension, nullptr);
    X509_add_ext(certificate, extension, -1);
    // X509_add_ext keeps its own copy, so this one is freed.
    X509_EXTENSION_free(extension);
}

// A certificate for `name`'s key, signed by the issuer (itself when none is given).
Certificate makeCertificate(const char* name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool authority)
{
    Certificate certificate(X509_new(), &X509_free);
    // The version number is zero-based: 2 means X.509 v3, which extensions need.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), authority ? 1 : 2);
    // Valid from an hour ago to an hour ahead, so small clock differences do not matter.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
    // With no issuer the certificate is self-signed: its own subject becomes the issuer name and
    // its own key signs it below.
    X509* signer = issuer ? issuer : certificate.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
    X509_set_pubkey(certificate.get(), key);
    if (authority) {
        // CA:TRUE and keyCertSign let OpenSSL accept this certificate as the issuer of another in
        // a chain.
        addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    X509_sign(certificate.get(), issuerKey ? issuerKey : key, EVP_sha256());
    return certificate;
}

// A client context as libtorrent makes its HTTPS one: peer verification and the default paths.
Context clientContext()
{
    Context context(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    EXPECT_EQ(SSL_CTX_set_default_verify_paths(context.get()), 1);
    return context;
}

int certificatesIn(SSL_CTX* context)
{
    // Counts every object the context's store holds; the tests read it to tell whether the bundle
    // has been loaded yet.
    return sk_X509_OBJECT_num(X509_STORE_get0_objects(SSL_CTX_get_cert_store(context)));
}

// A TLS handshake in memory between the client context and a server that shows the
// certificate; true when both sides finished it.
bool handshake(SSL_CTX* client, X509* certificate, EVP_PKEY* key)
{
    Context server(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free);
    SSL_CTX_use_certificate(server.get(), certificate);
    SSL_CTX_use_PrivateKey(server.get(), key);
    BIO* clientEnd = nullptr;
    BIO* serverEnd = nullptr;
    // A connected BIO pair with default buffer sizes carries the bytes between the two ends
    // without a socket.
    BIO_new_bio_pair(&clientEnd, 0, &serverEnd, 0);
    std::unique_ptr<SSL, decltype(&SSL_free)> c(SSL_new(client), &SSL_free);
    std::unique_ptr<SSL, decltype(&SSL_free)> s(SSL_new(server.get()), &SSL_free);
    // Each SSL object reads and writes through one end and takes ownership of it, so the BIOs are
    // freed with the SSL objects.
    SSL_set_bio(c.get(), clientEnd, clientEnd);
    SSL_set_bio(s.get(), serverEnd, serverEnd);
    SSL_set_connect_state(c.get());
    SSL_set_accept_state(s.get());
    const auto waiting = [](SSL* ssl, int result) {
        const int error = SSL_get_error(ssl, result);
        // WANT_READ or WANT_WRITE only means the other side must move first.
        return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
    };
    // Each round lets both sides go as far as the bytes in the pair allow; 20 rounds is a bound,
    // and running out of them counts as failure.
    for (int round = 0; round < 20; ++round) {
        const int clientResult = SSL_do_handshake(c.get());
        const int serverResult = SSL_do_handshake(s.get());
        if (clientResult == 1 && serverResult == 1)
            return SSL_get_verify_result(c.get()) == X509_V_OK;
        // Any other error, such as a certificate the client refused, ends the handshake at once.
        if ((clientResult != 1 && !waiting(c.get(), clientResult)) || (serverResult != 1 && !waiting(s.get(), serverResult)))
            return false;
    }
    return false;
}

// The default bundle is a file of our own: an authority that signed the server's certificate.
class CaBundleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        const std::string bundle = m_folder.filePath(QStringLiteral("bundle.pem")).toStdString();
        FILE* file = std::fopen(bundle.c_str(), "w");
        ASSERT_NE(file, nullptr);
        PEM_write_X509(file, m_authority.get());
        std::fclose(file);
        // The old value is kept so TearDown can restore or remove it.
        if (const char* old = std::getenv("SSL_CERT_FILE"))
            m_oldBundle = old;
        setenv("SSL_CERT_FILE", bundle.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_oldBundle)
            setenv("SSL_CERT_FILE", m_oldBundle->c_str(), 1);
        else
            unsetenv("SSL_CERT_FILE");
    }

    QTemporaryDir m_folder;
    std::optional<std::string> m_oldBundle;
    // Members are initialised in declaration order, so each key exists before the certificate it
    // goes into, and the authority before the server certificate it signs.
    Key m_authorityKey = makeKey();
    Certificate m_authority = makeCertificate("Test Authority", m_authorityKey.get(), nullptr, nullptr, true);
    Key m_serverKey = makeKey();
    Certificate m_server = makeCertificate("tracker.test", m_serverKey.get(), m_authority.get(), m_authorityKey.get(), false);
};

// The bundle waits for the first certificate check, and that check verifies against it.
TEST_F(CaBundleTest, LoadsAtTheFirstCertificateCheckAndVerifiesAgainstIt)
{
    Context client = clientContext();
    EXPECT_EQ(certificatesIn(client.get()), 0);

    EXPECT_TRUE(handshake(client.get(), m_server.get(), m_serverKey.get()));
    EXPECT_EQ(certificatesIn(client.get()), 1);
    // Loaded once: a second connection finds it there.
    EXPECT_TRUE(handshake(client.get(), m_server.get(), m_serverKey.get()));
    EXPECT_EQ(certificatesIn(client.get()), 1);
}

TEST_F(CaBundleTest, ACertificateFromAnAuthorityOutsideTheBundleIsRefused)
{
    const Key strangerKey = makeKey();
    const Certificate stranger = makeCertificate("Other Authority", strangerKey.get(), nullptr, nullptr, true);
    const Key key = makeKey();
    const Certificate server = makeCertificate("tracker.test", key.get(), stranger.get(), strangerKey.get(), false);

    Context client = clientContext();
    EXPECT_FALSE(handshake(client.get(), server.get(), key.get()));
    EXPECT_EQ(certificatesIn(client.get()), 1);   // the bundle was there, it did not vouch
}

// The loopback seeder's threads skip the bundle; other threads keep the deferred load.
TEST_F(CaBundleTest, SkipsTheBundleOnlyOnTheThreadThatAskedAndOnlyWhileAsked)
{
    std::optional<Context> skipped;
    std::optional<Context> otherThread;
    {
        // The inner guard ends before any context is made, yet the context made afterwards still
        // skips the bundle, so the skip must last until the outer guard ends.
        const velmor::WithoutCaBundle outer;
        {
            const velmor::WithoutCaBundle inner;
        }
        skipped.emplace(clientContext());
        // The other thread makes its context while both guards are still alive on this one.
        std::thread([&] { otherThread.emplace(clientContext()); }).join();
    }
    EXPECT_FALSE(handshake(skipped->get(), m_server.get(), m_serverKey.get()));
    EXPECT_EQ(certificatesIn(skipped->get()), 0);
    EXPECT_TRUE(handshake(otherThread->get(), m_server.get(), m_serverKey.get()));
    // Made after both guards ended, this context loads the bundle again.
    Context afterwards = clientContext();
    EXPECT_TRUE(handshake(afterwards.get(), m_server.get(), m_serverKey.get()));
}

} // namespace
