/*
 * Guards the admin site with a password and signed cookies. The constructor keeps the password's
 * SHA-256 digest for login checks and an HMAC-SHA256 key hashed from a prefixed copy of it. issue
 * and valid make and check cookies of the form EXPIRY.SIGNATURE; formToken ties each form to the
 * cookie it was served with.
 */
#include "catalog/admin/admin_session.h"

#include <charconv>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

namespace velmor::catalog {
namespace {

// Two lowercase digits per byte, high nibble first: 0xA5 becomes "a5", so a 32-byte HMAC gives 64
// characters.
std::string hex(const unsigned char* bytes, std::size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

std::string sha256(std::string_view text)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

bool equalInConstantTime(std::string_view a, std::string_view b)
{
    // Unequal lengths return false at once; equal lengths go to CRYPTO_memcmp, whose time does not
    // depend on where the bytes differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

AdminSession::AdminSession(SecretText password)
    : m_key(sha256("velmor admin session\n" + password.reveal())), m_passwordDigest(sha256(password.reveal()))
{
}

bool AdminSession::passwordMatches(std::string_view attempt) const
{
    // Digests of equal length, so the comparison takes the same time whatever was typed.
    return equalInConstantTime(sha256(attempt), m_passwordDigest);
}

std::string AdminSession::sign(std::string_view text) const
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), m_key.data(), static_cast<int>(m_key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), mac, &size);
    return hex(mac, size);
}

std::string AdminSession::issue(std::int64_t nowMs) const
{
    const std::string expires = std::to_string(nowMs + lifetimeMs);
    // Example: nowMs 1000 gives E, a dot and 64 hex digits, where E is 1000 + lifetimeMs in
    // decimal; the "session " prefix keeps this signature from matching a form token's signed
    // text.
    return expires + "." + sign("session " + expires);
}

bool AdminSession::valid(std::string_view cookie, std::int64_t nowMs) const
{
    const auto dot = cookie.find('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view expires = cookie.substr(0, dot);
    std::int64_t until = 0;
    const auto [end, error] = std::from_chars(expires.data(), expires.data() + expires.size(), until);
    // Rejects an empty or non-numeric expiry, trailing characters such as "12x", and an expiry
    // already passed; one equal to nowMs still passes.
    if (error != std::errc{} || end != expires.data() + expires.size() || until < nowMs)
        return false;
    return equalInConstantTime(cookie.substr(dot + 1), sign("session " + std::string(expires)));
}

std::string AdminSession::formToken(std::string_view cookie) const
{
    return sign("form " + std::string(cookie));
}

bool AdminSession::formTokenMatches(std::string_view cookie, std::string_view token) const
{
    // An empty cookie never matches, though formToken("") would still produce a signature.
    return !cookie.empty() && equalInConstantTime(token, formToken(cookie));
}

std::string cookieValue(std::string_view header, std::string_view name)
{
    while (!header.empty()) {
        const auto end = header.find(';');
        std::string_view pair = header.substr(0, end);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        // Needs "name=" at a pair's start: for "sid", "sid=x" gives "x", while "xsid=1" and
        // "sidx=1" do not match. The first matching pair wins.
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
        if (end == std::string_view::npos)
            break;
        header.remove_prefix(end + 1);
    }
    return {};
}

bool sameOrigin(std::string_view origin, std::string_view referer, std::string_view host)
{
    if (host.empty())
        return false;
    const std::string http = "http://" + std::string(host);
    const std::string https = "https://" + std::string(host);
    // An Origin header, when present, decides alone and must equal scheme and host exactly.
    if (!origin.empty())
        return origin == http || origin == https;
    // The Referer is the page's whole address: its origin must be followed by a path or nothing.
    for (const std::string& own : {http, https})
        if (referer.starts_with(own) && (referer.size() == own.size() || referer[own.size()] == '/'))
            return true;
    return false;
}

} // namespace velmor::catalog
