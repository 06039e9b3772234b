#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "seeder/without_ca_bundle.h"

namespace {

// Certificates in a fresh client context after libtorrent's call, the one it makes in every
// session start.
int certificatesAfterDefaultPaths()
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    EXPECT_EQ(SSL_CTX_set_default_verify_paths(context), 1);
    const int count = sk_X509_OBJECT_num(X509_STORE_get0_objects(SSL_CTX_get_cert_store(context)));
    SSL_CTX_free(context);
    return count;
}

// The loopback seeder's threads skip the bundle; every other caller in the process still
// reaches OpenSSL's own function (the engine's HTTPS trackers need it).
TEST(WithoutCaBundleTest, SkipsTheBundleOnlyOnTheThreadThatAskedAndOnlyWhileAsked)
{
    const std::filesystem::path bundle = X509_get_default_cert_file();
    if (!std::filesystem::exists(bundle))
        GTEST_SKIP() << "no CA bundle at " << bundle;
    EXPECT_GT(certificatesAfterDefaultPaths(), 0);
    {
        const velmor::WithoutCaBundle outer;
        {
            const velmor::WithoutCaBundle inner;
        }
        EXPECT_EQ(certificatesAfterDefaultPaths(), 0);
        int otherThread = 0;
        std::thread([&] { otherThread = certificatesAfterDefaultPaths(); }).join();
        EXPECT_GT(otherThread, 0);
    }
    EXPECT_GT(certificatesAfterDefaultPaths(), 0);
}

} // namespace
