/*
 * Turns one admin HTTP request into one response, with no session state kept on the server beyond
 * the password-derived key in m_session. handle() refuses any POST from another origin, then
 * handles a login POST, then requires a valid session cookie, then serves GET /admin. Every other
 * signed-in request must be a POST carrying the session's form token before act() passes it to the
 * backend and re-renders the page. The clock is read per request, and every response is built by
 * html() so it carries the same protective headers.
 */
#include "catalog/admin/admin_site.h"

#include "catalog/admin/admin_html.h"

namespace velmor::catalog {
namespace {

// The name read from the Cookie header and the name set by sessionCookie must agree, or a freshly
// issued session is never seen as signed in.
constexpr std::string_view cookieName = "velmor_admin";

// A missing parameter comes back as an empty string, so an absent field reaches the password,
// token and backend checks as "".
std::string param(const AdminRequest& request, const std::string& name)
{
    const auto found = request.params.find(name);
    return found == request.params.end() ? std::string() : found->second;
}

// Pages, errors and redirects all pass through here; redirects use an empty body but still get
// every header.
AdminResponse html(int status, std::string body)
{
    AdminResponse response;
    response.status = status;
    response.body = std::move(body);
    // No scripts, no frames, forms only to this site, nothing kept by caches.
    response.headers.emplace("Content-Security-Policy",
                             "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                             "frame-ancestors 'none'; base-uri 'none'");
    response.headers.emplace("X-Frame-Options", "DENY");
    response.headers.emplace("X-Content-Type-Options", "nosniff");
    response.headers.emplace("Referrer-Policy", "same-origin");
    response.headers.emplace("Cache-Control", "no-store");
    return response;
}

// Path=/admin keeps the cookie off the search API, and SameSite=Strict stops browsers sending it
// on requests started by other sites. An empty value with Max-Age=0, as logout sends, makes the
// browser drop the cookie.
std::string sessionCookie(const std::string& value, std::int64_t maxAgeSeconds)
{
    return std::string(cookieName) + "=" + value + "; Path=/admin; HttpOnly; SameSite=Strict; Max-Age="
           + std::to_string(maxAgeSeconds);
}

} // namespace

AdminSite::AdminSite(SecretText password, AdminBackend& backend, Clock clock)
    : m_session(std::move(password)), m_backend(backend), m_clock(std::move(clock))
{
}

AdminResponse AdminSite::loginPage(const std::string& message, int status)
{
    return html(status, loginHtml(message));
}

// The form token is derived from this cookie, so every form on the rendered page carries exactly
// what formTokenMatches expects for this session.
AdminView AdminSite::view(const std::string& cookie) const
{
    AdminView view;
    view.sources = m_backend.sources();
    view.tmdbKeySet = m_backend.tmdbKeySet();
    view.formToken = m_session.formToken(cookie);
    return view;
}

AdminResponse AdminSite::handle(const AdminRequest& request)
{
    const std::string cookie = cookieValue(request.cookie, cookieName);
    const bool signedIn = m_session.valid(cookie, m_clock());
    const bool post = request.method == "POST";

    // Checked before the password and the token, so even the login form must come from this site.
    if (post && !sameOrigin(request.origin, request.referer, request.host))
        return html(403, loginHtml("Форма пришла с другого сайта — ничего не сделано"));

    if (request.path == "/admin/login" && post) {
        if (!m_session.passwordMatches(param(request, "password")))
            return loginPage("Неверный пароль", 403);
        const std::string issued = m_session.issue(m_clock());
        AdminResponse response = html(303, "");
        // Max-Age is lifetimeMs / 1000 = 43200 seconds, matching the 12 hours the signed value
        // itself stays valid; the 303 makes the browser follow with a GET of /admin.
        response.headers.emplace("Set-Cookie", sessionCookie(issued, AdminSession::lifetimeMs / 1000));
        response.headers.emplace("Location", "/admin");
        return response;
    }
    // Without a session, a plain GET of /admin is the normal way to reach the login form (200);
    // any other path or any POST gets the same form with 403.
    if (!signedIn)
        return loginPage("", request.path == "/admin" && !post ? 200 : 403);

    if (request.path == "/admin" && !post) {
        AdminView shown = view(cookie);
        if (const auto q = request.params.find("q"); q != request.params.end()) {
            shown.query = q->second;
            shown.searchAnswer = m_backend.search(q->second);
        }
        return html(200, adminHtml(shown));
    }
    // Only GET /admin reads; every other signed-in GET is refused, since actions need a POST with
    // a token.
    if (!post)
        return html(405, loginHtml("Так этой страницей не пользуются"));
    // A page opened under an earlier session carries that session's token and fails here.
    if (!m_session.formTokenMatches(cookie, param(request, "form_token")))
        return html(403, loginHtml("Форма устарела — откройте страницу заново"));
    return act(request, cookie);
}

AdminResponse AdminSite::act(const AdminRequest& request, const std::string& cookie)
{
    const std::string name = param(request, "name");
    std::string error;
    std::string done;
    // Logout touches no backend state; it only overwrites the cookie and redirects.
    if (request.path == "/admin/logout") {
        AdminResponse response = html(303, "");
        response.headers.emplace("Set-Cookie", sessionCookie("", 0));
        response.headers.emplace("Location", "/admin");
        return response;
    }
    // Backend setters return an error text, empty on success; `done` is prepared in advance and
    // shown only if `error` stays empty.
    if (request.path == "/admin/sources/add") {
        error = m_backend.addSource(name, param(request, "torznab"), param(request, "apikey"));
        done = "Источник «" + name + "» добавлен";
    } else if (request.path == "/admin/sources/remove") {
        error = m_backend.removeSource(name);
        done = "Источник «" + name + "» удалён";
    } else if (request.path == "/admin/sources/test") {
        // A test never sets `error`, so its result text is always shown as a success with status
        // 200, whatever it says.
        done = "«" + name + "»: " + m_backend.testSource(name);
    } else if (request.path == "/admin/tmdb") {
        error = m_backend.setTmdbKey(param(request, "apikey"));
        done = "Ключ TMDB сохранён";
    } else {
        return html(404, loginHtml("Нет такой страницы"));
    }
    // The page is re-rendered directly with fresh lists rather than redirected. Example:
    // removeSource returning a non-empty text gives status 400 and that text marked as an error.
    AdminView shown = view(cookie);
    shown.message = error.empty() ? done : error;
    shown.messageIsError = !error.empty();
    return html(error.empty() ? 200 : 400, adminHtml(shown));
}

} // namespace velmor::catalog
