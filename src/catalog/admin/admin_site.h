#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "catalog/admin/admin_backend.h"
#include "catalog/admin/admin_http.h"
#include "catalog/admin/admin_html.h"
#include "catalog/admin/admin_session.h"

namespace velmor::catalog {

// The admin page at /admin: a login with the configured password, then the sources with
// their last import, adding, testing and removing a source, the TMDB key, and a search that
// shows what the app would get. Server-rendered HTML; every form carries the session's form
// token and must come from the page's own origin.
class AdminSite {
public:
    using Clock = std::function<std::int64_t()>;  // milliseconds since the epoch

    AdminSite(SecretText password, AdminBackend& backend, Clock clock);

    AdminResponse handle(const AdminRequest& request);

private:
    AdminView view(const std::string& cookie) const;  // the page's lists, for this session
    AdminResponse loginPage(const std::string& message, int status);
    AdminResponse act(const AdminRequest& request, const std::string& cookie);

    AdminSession m_session;
    AdminBackend& m_backend;
    Clock m_clock;
};

} // namespace velmor::catalog
