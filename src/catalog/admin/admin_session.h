#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/config/secret_text.h"

namespace velmor::catalog {

// Who may use the admin page, without state on the server: a signed session cookie and a
// form token derived from it, so any number of service processes in front of one database
// accept each other's sessions. The signing key is derived from the admin password; changing
// the password ends every session.
class AdminSession {
public:
    static constexpr std::int64_t lifetimeMs = 12LL * 60 * 60 * 1000;

    explicit AdminSession(SecretText password);

    // Whether `attempt` is the password (compared in constant time).
    bool passwordMatches(std::string_view attempt) const;

    // A new session's cookie value, valid for lifetimeMs from `nowMs`.
    std::string issue(std::int64_t nowMs) const;
    // Whether a cookie value is a session this password signed and that has not ended.
    bool valid(std::string_view cookie, std::int64_t nowMs) const;

    // The token a session's forms carry; a forged form from another site cannot know it.
    std::string formToken(std::string_view cookie) const;
    bool formTokenMatches(std::string_view cookie, std::string_view token) const;

private:
    std::string sign(std::string_view text) const;

    std::string m_key;   // HMAC key derived from the password
    std::string m_passwordDigest;
};

// The cookie's value from a Cookie header ("a=1; velmor_admin=VALUE"); "" when absent.
std::string cookieValue(std::string_view header, std::string_view name);

// Whether a form came from the page's own origin: an Origin header (or, without one, the
// Referer) must name exactly "http://HOST" or "https://HOST" for the request's Host. A form
// with neither header is refused.
bool sameOrigin(std::string_view origin, std::string_view referer, std::string_view host);

} // namespace velmor::catalog
