#include "seeder/without_ca_bundle.h"

#include <dlfcn.h>

#include <mutex>

#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace velmor {
namespace {
thread_local bool t_withoutCaBundle = false;

using LoadFunction = int (*)(SSL_CTX*);

LoadFunction opensslLoad()
{
    static const auto function = reinterpret_cast<LoadFunction>(dlsym(RTLD_NEXT, "SSL_CTX_set_default_verify_paths"));
    return function;
}

void loadOnce(SSL_CTX* context)
{
    static std::mutex lock;
    // Marks a context whose bundle is loaded.
    static const int loaded = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    const std::lock_guard hold(lock);
    if (SSL_CTX_get_ex_data(context, loaded))
        return;
    const LoadFunction load = opensslLoad();
    if (load && load(context) == 1)
        SSL_CTX_set_ex_data(context, loaded, context);
}

// OpenSSL's certificate check, after the context's bundle is in its store. Every check takes
// the lock until the bundle is in, so none reads the store while it is being filled.
int loadThenVerify(X509_STORE_CTX* check, void* context)
{
    loadOnce(static_cast<SSL_CTX*>(context));
    return X509_verify_cert(check);
}
} // namespace

WithoutCaBundle::WithoutCaBundle() : m_outer(t_withoutCaBundle)
{
    t_withoutCaBundle = true;
}

WithoutCaBundle::~WithoutCaBundle()
{
    t_withoutCaBundle = m_outer;
}

} // namespace velmor

// libtorrent has no setting for it: its session start calls this OpenSSL function. Defined in
// the executable, this one comes first in the dynamic linker's lookup, so libtorrent's call
// lands here. None of the callers (libtorrent, cpp-httplib) sets a certificate check of its
// own on the context, so this one takes that place.
extern "C" int SSL_CTX_set_default_verify_paths(SSL_CTX* context)
{
    if (velmor::t_withoutCaBundle)
        return 1;
    if (!velmor::opensslLoad())
        return 0;
    SSL_CTX_set_cert_verify_callback(context, &velmor::loadThenVerify, context);
    return 1;
}
