#include "seeder/without_ca_bundle.h"

#include <dlfcn.h>

#include <openssl/ssl.h>

namespace velmor {
namespace {
thread_local bool t_withoutCaBundle = false;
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
// lands here; it hands every call to OpenSSL's own unless the thread asked to skip.
extern "C" int SSL_CTX_set_default_verify_paths(SSL_CTX* context)
{
    if (velmor::t_withoutCaBundle)
        return 1;
    using Function = int (*)(SSL_CTX*);
    static const auto openssl = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "SSL_CTX_set_default_verify_paths"));
    return openssl ? openssl(context) : 0;
}
