/*
 * Tests AdminSite against a RecordingBackend whose sources and TMDB key sit in public fields that
 * the tests read back. The get and post helpers build requests for one fixed host. signIn posts
 * the password and returns the session cookie, and tokenOf derives the form token from a separate
 * AdminSession. The site's clock is m_now, which tests move forward to expire sessions. The cases
 * cover login and expiry, form token and origin checks, adding, testing and removing sources, and
 * escaping of outside text.
 */
#include <gtest/gtest.h>

#include "catalog/admin/admin_html.h"
#include "catalog/admin/admin_site.h"

namespace velmor::catalog {
namespace {

// Remembers what the page asked for; answers with fixed texts.
class RecordingBackend final : public AdminBackend {
public:
    std::vector<AdminSource> sources() const override { return m_sources; }
    std::string addSource(const std::string& name, const std::string& torznab, const std::string&) override
    {
        // An empty name is refused with this text, which the add-source test expects to see on a
        // 400 page.
        if (name.empty())
            return "Нужно имя";
        // The third argument, the source's key, is dropped here, so no page built from the backend
        // can contain it.
        m_sources.push_back({name, torznab, false, {}});
        return {};
    }
    std::string removeSource(const std::string& name) override
    {
        std::erase_if(m_sources, [&](const AdminSource& s) { return s.name == name; });
        return {};
    }
    std::string testSource(const std::string&) override { return "отвечает"; }
    bool tmdbKeySet() const override { return !m_tmdbKey.empty(); }
    std::string setTmdbKey(const std::string& key) override
    {
        m_tmdbKey = key;
        return {};
    }
    std::string search(const std::string&) const override
    {
        // Every search answer carries a script tag in its title, so any page showing results has
        // outside markup to escape.
        return R"({"results":[{"title":"<script>alert(1)</script>","category":"Зарубежные фильмы","variants":[{}]}]})";
    }

    std::vector<AdminSource> m_sources;
    std::string m_tmdbKey;
};

class AdminSiteTest : public ::testing::Test {
protected:
    AdminRequest get(const std::string& path, const std::string& cookie = {})
    {
        return {"GET", path, {}, cookie, {}, {}, "cat.example:8091"};
    }
    AdminRequest post(const std::string& path, std::map<std::string, std::string> params, const std::string& cookie)
    {
        // Unlike get, post fills an Origin equal to the page's own host, so forms pass the origin
        // check unless a case overrides it.
        return {"POST", path, std::move(params), cookie, "http://cat.example:8091", {}, "cat.example:8091"};
    }
    // Signs in and returns the Cookie header a browser would send afterwards.
    std::string signIn()
    {
        // A right password must answer with a 303 redirect whose Set-Cookie is HttpOnly and
        // SameSite=Strict.
        const AdminResponse response = m_site.handle(post("/admin/login", {{"password", "correct horse"}}, {}));
        EXPECT_EQ(response.status, 303);
        const auto cookie = response.headers.find("Set-Cookie");
        EXPECT_NE(cookie, response.headers.end());
        const std::string line = cookie == response.headers.end() ? std::string() : cookie->second;
        EXPECT_NE(line.find("HttpOnly"), std::string::npos);
        EXPECT_NE(line.find("SameSite=Strict"), std::string::npos);
        // Keeps only the name=value part before the first ';', as a browser sends it back.
        return line.substr(0, line.find(';'));
    }
    std::string tokenOf(const std::string& cookieHeader)
    {
        // The test relies on the form token depending only on the password and the cookie value,
        // so a fresh session object yields the site's token.
        AdminSession session(SecretText("correct horse"));
        return session.formToken(cookieValue(cookieHeader, "velmor_admin"));
    }

    RecordingBackend m_backend;
    // The start time is in milliseconds; tests add to it to age the session.
    std::int64_t m_now = 1'800'000'000'000;
    // The site reads the time through this lambda, so changes to m_now take effect at once.
    AdminSite m_site{SecretText("correct horse"), m_backend, [this] { return m_now; }};
};

TEST_F(AdminSiteTest, OnlyTheRightPasswordOpensThePageAndTheSessionEnds)
{
    // Without a cookie, /admin shows the login form; a wrong or empty password gets 403.
    EXPECT_NE(m_site.handle(get("/admin")).body.find("name=\"password\""), std::string::npos);
    EXPECT_EQ(m_site.handle(post("/admin/login", {{"password", "wrong"}}, {})).status, 403);
    EXPECT_EQ(m_site.handle(post("/admin/login", {{"password", ""}}, {})).status, 403);

    const std::string cookie = signIn();
    EXPECT_NE(m_site.handle(get("/admin", cookie)).body.find("Добавить источник"), std::string::npos);
    // A forged cookie, and the real one after its lifetime, lead back to the login.
    EXPECT_EQ(m_site.handle(get("/admin", "velmor_admin=99999999999999.00")).body.find("Добавить источник"),
              std::string::npos);
    // One millisecond past the lifetime, the same cookie no longer opens the page.
    m_now += AdminSession::lifetimeMs + 1;
    EXPECT_EQ(m_site.handle(get("/admin", cookie)).body.find("Добавить источник"), std::string::npos);
}

TEST_F(AdminSiteTest, AFormActsOnlyWithItsTokenAndFromThePagesOrigin)
{
    const std::string cookie = signIn();
    const std::string token = tokenOf(cookie);
    // Each case posts an add-source form and counts as acting when the source is stored and the
    // answer is 200. The look-alike cases require the whole origin to match, not just a prefix,
    // and a request with neither header is refused.
    struct Case {
        const char* what;
        std::string token, origin, referer;
        bool acts;
    } cases[] = {
        {"own origin and token", token, "http://cat.example:8091", "", true},
        {"referer of the page, no origin", token, "", "http://cat.example:8091/admin", true},
        {"no token", "", "http://cat.example:8091", "", false},
        {"another session's token", "0123", "http://cat.example:8091", "", false},
        {"another site", token, "http://evil.example", "", false},
        {"a look-alike origin", token, "http://cat.example:8091.evil.example", "", false},
        {"a look-alike referer", token, "", "http://cat.example:8091.evil.example/admin", false},
        {"neither origin nor referer", token, "", "", false},
    };
    for (const Case& c : cases) {
        // The sources are cleared each time, so a stored source proves that this case acted.
        m_backend.m_sources.clear();
        AdminRequest request = post("/admin/sources/add", {{"name", "home"}, {"torznab", "http://127.0.0.1:9117/api"},
                                                            {"form_token", c.token}}, cookie);
        // This overrides post's default origin; an empty string stands for a missing header.
        request.origin = c.origin;
        request.referer = c.referer;
        const AdminResponse response = m_site.handle(request);
        EXPECT_EQ(!m_backend.m_sources.empty(), c.acts) << c.what;
        EXPECT_EQ(response.status == 200, c.acts) << c.what;
    }
}

TEST_F(AdminSiteTest, SourcesAreAddedTestedAndRemovedAndTheKeyIsNeverShown)
{
    const std::string cookie = signIn();
    const std::string token = tokenOf(cookie);
    // The key is sent with the form and must not come back in the confirmation page.
    AdminResponse added = m_site.handle(post("/admin/sources/add", {{"name", "home"},
        {"torznab", "http://127.0.0.1:9117/api"}, {"apikey", "s3cret-key"}, {"form_token", token}}, cookie));
    EXPECT_NE(added.body.find("Источник «home» добавлен"), std::string::npos);
    EXPECT_EQ(added.body.find("s3cret-key"), std::string::npos);

    EXPECT_NE(m_site.handle(post("/admin/sources/test", {{"name", "home"}, {"form_token", token}}, cookie))
                  .body.find("«home»: отвечает"), std::string::npos);
    // With no name, the backend's refusal text comes back with status 400.
    const AdminResponse refused = m_site.handle(post("/admin/sources/add", {{"form_token", token}}, cookie));
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.body.find("Нужно имя"), std::string::npos);

    // After the TMDB key is set, the page says only that a key is set and never shows the key
    // itself.
    m_site.handle(post("/admin/tmdb", {{"apikey", "tmdb-key-1"}, {"form_token", token}}, cookie));
    EXPECT_EQ(m_backend.m_tmdbKey, "tmdb-key-1");
    const std::string page = m_site.handle(get("/admin", cookie)).body;
    EXPECT_NE(page.find("Ключ задан."), std::string::npos);
    EXPECT_EQ(page.find("tmdb-key-1"), std::string::npos);

    m_site.handle(post("/admin/sources/remove", {{"name", "home"}, {"form_token", token}}, cookie));
    EXPECT_TRUE(m_backend.m_sources.empty());
}

TEST_F(AdminSiteTest, TextFromOutsideIsShownNeverRun)
{
    const std::string cookie = signIn();
    // The source's name, address and nested fields all hold markup that must appear only escaped.
    m_backend.m_sources.push_back({"<img src=x onerror=alert(1)>", "http://x/\"><script>", false,
                                   {"x", 0, 0, "<b>broken</b>"}});
    AdminRequest search = get("/admin", cookie);
    // A query in params["q"] makes the page show the search answer too, whose title carries a
    // script tag.
    search.params["q"] = "\"><script>alert(2)</script>";
    const std::string page = m_site.handle(search).body;
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_EQ(page.find("<b>broken"), std::string::npos);
    // Finding the escaped title shows that the outside text is rendered as text, not dropped.
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    const AdminResponse response = m_site.handle(get("/admin", cookie));
    // The Content-Security-Policy must name no script source at all.
    EXPECT_EQ(response.headers.find("Content-Security-Policy")->second.find("script-src"), std::string::npos)
        << "no script source is allowed at all (default-src 'none')";
}

} // namespace
} // namespace velmor::catalog
