/*
 * Runs a whole `CatalogService` against fake Torznab indexers and a fake TMDB. It checks that
 * imports from each source are grouped into records and enriched with TMDB posters, ratings and
 * genres, and served over HTTP. The `Service` wrapper gives each service its own SQLite store in a
 * temporary folder and a free port, and `imported` polls `health()` until every source reports a
 * newer import. Because imports and enrichment run in the background, tests poll with `waitUntil`
 * and a time limit. Other tests cover failing sources, live text search while TMDB stalls,
 * bearer-token checks, two processes sharing one Postgres store, and the admin page's access
 * rules. No configured key may appear in logs or health output.
 */
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QMetaObject>
#include <QTemporaryDir>

#include "catalog/fake_tmdb.h"
#include "catalog/fake_torznab_indexer.h"
#include "catalog/service/catalog_service.h"
#include "catalog/store/test_postgres.h"
#include "catalog/store/open_catalog_store.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

using velmor::catalog::CatalogService;
using velmor::catalog::SecretText;
using velmor::catalog::ServiceConfig;
using velmor::test::FakeTmdb;
using velmor::test::FakeTorznabIndexer;
using velmor::test::HttpTestServer;
using velmor::test::LogCapture;
using velmor::test::waitUntil;
using namespace std::chrono_literals;

namespace {

const std::string indexerKey = "indexer-key-123";
const std::string tmdbKey = "0123456789abcdef0123456789abcdef";
// Each fake release's info hash is 40 copies of one letter, so a test can tell which release a
// magnet came from.
const std::string hash(char c) { return std::string(40, c); }

std::vector<FakeTorznabIndexer::Item> releases()
{
    // Four releases in two categories: the two Dune releases group into one record, so a full
    // import yields three records.
    return {
        {"Дюна: Часть вторая / Dune: Part Two (2024) WEB-DL 1080p | Дубляж", hash('a'), 2000, 50, 60, 4LL << 30},
        {"Dune.Part.Two.2024.2160p.WEB-DL.DV.HDR.x265-GROUP", hash('b'), 2000, 30, 35, 20LL << 30},
        {"Брат (1997) BDRip 720p", hash('c'), 2000, 12, 12, 1LL << 30},
        {"Метод / Metod (2015) S01 WEB-DL 1080p | Кириллица", hash('d'), 5000, 9, 10, 8LL << 30},
    };
}

// Only the two titles matched here get TMDB data; "Брат" stays without a poster.
void teachTmdb(FakeTmdb& tmdb)
{
    tmdb.add(false, "Dune: Part Two", {{"id", 693134}, {"title", "Дюна: Часть вторая"}, {"original_title", "Dune: Part Two"},
                                       {"original_language", "en"}, {"poster_path", "/dune.jpg"}, {"vote_average", 8.2},
                                       {"genre_ids", {878, 12}}, {"release_date", "2024-02-27"}, {"overview", "Пол"}});
    tmdb.add(true, "Metod", {{"id", 64196}, {"name", "Метод"}, {"original_name", "Метод"}, {"origin_country", {"RU"}},
                             {"poster_path", "/metod.jpg"}, {"vote_average", 7.9}, {"genre_ids", {80, 18}}});
}

struct Answer {
    int status = 0;
    nlohmann::json body;
};

Answer get(const std::string& base, const std::string& target, const std::string& bearer = {})
{
    httplib::Client client(base);
    // Read timeout of 30 seconds, so a request to a slow service does not fail while the test is
    // still polling.
    client.set_read_timeout(30, 0);
    httplib::Headers headers;
    if (!bearer.empty())
        headers.emplace("Authorization", "Bearer " + bearer);
    const auto result = client.Get(target, headers);
    // A failed connection returns status 0 and a null body.
    if (!result)
        return {};
    // Parsing with exceptions off turns a non-JSON body into a discarded value, so later indexing
    // on it cannot throw.
    return {result->status, nlohmann::json::parse(result->body, nullptr, false)};
}

// The returned pointer refers into `answer` and is valid only while that JSON value lives and is
// not reassigned.
const nlohmann::json* recordTitled(const nlohmann::json& answer, const std::string& title)
{
    for (const auto& record : answer["results"]) {
        if (record["title"] == title)
            return &record;
    }
    return nullptr;
}

// A service of its own store in a temporary folder, on a free port.
class Service {
public:
    // Port and store are always overridden, so parallel tests never share a port or a database
    // file.
    Service(ServiceConfig config, CatalogService::Options options = {})
    {
        options.port = 0;
        config.store = "sqlite:" + m_dir.filePath("catalog.db").toStdString();
        m_service = std::make_unique<CatalogService>(config, velmor::catalog::openCatalogStore(config.store), options);
        m_service->start();
    }

    CatalogService& operator*() { return *m_service; }
    CatalogService* operator->() { return m_service.get(); }
    std::string url() const { return m_service->baseUrl(); }

    nlohmann::json health() const { return nlohmann::json::parse(m_service->health()); }
    // Whether every source has ended an import since `afterMs`.
    bool imported(std::int64_t afterMs = 0) const
    {
        const nlohmann::json now = health();
        for (const auto& source : now["sources"]) {
            // A source that has never imported reports 0, so with the default `afterMs` of 0 this
            // waits for at least one finished import, successful or not.
            if (source["last_import_ms"].get<std::int64_t>() <= afterMs)
                return false;
        }
        // With no sources configured, the loop does not run and the service counts as imported at
        // once.
        return true;
    }

private:
    // Declared before `m_service` so the folder exists while the service is built and is removed
    // only after the service is destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<CatalogService> m_service;
};

ServiceConfig configFor(std::vector<ServiceConfig::Source> sources, const std::string& tmdbUrl = {})
{
    ServiceConfig config;
    config.sources = std::move(sources);
    // The TMDB key, API address and image base are set only when a fake TMDB address is given;
    // without it, the service runs unenriched.
    if (!tmdbUrl.empty()) {
        config.tmdb.apikey = SecretText(tmdbKey);
        config.tmdb.url = tmdbUrl;
        config.tmdb.images = "http://img.test/w342";
    }
    return config;
}

} // namespace

TEST(CatalogService, ImportsGroupsEnrichesAndNamesEverySourceThatFails)
{
    FakeTorznabIndexer home(indexerKey, releases());
    HttpTestServer broken;
    broken.respondWith(500, "<html>oops</html>", "text/html");
    std::string deadUrl;
    {
        HttpTestServer gone;
        deadUrl = gone.baseUrl() + "/api";
    }
    FakeTmdb tmdb(tmdbKey);
    teachTmdb(tmdb);
    LogCapture log;
    Service service(configFor({{"home", home.endpoint(), SecretText(indexerKey)},
                               {"broken", broken.baseUrl() + "/api", SecretText("broken-key-456")},
                               {"dead", deadUrl, {}}},
                              tmdb.url()));

    ASSERT_TRUE(waitUntil([&] { return service.imported(); }, 60s));
    nlohmann::json answer;
    // Enrichment continues after the import, so the test polls until the Dune record has a poster;
    // the last answer is printed if time runs out.
    ASSERT_TRUE(waitUntil([&] {
        answer = get(service.url(), "/api/vm/search?q=&sort=seeds").body;
        const auto* dune = recordTitled(answer, "Дюна: Часть вторая / Dune: Part Two");
        return dune && (*dune)["poster_url"] != "";
    }, 60s)) << answer.dump();

    const auto* dune = recordTitled(answer, "Дюна: Часть вторая / Dune: Part Two");
    EXPECT_EQ((*dune)["poster_url"], "http://img.test/w342/dune.jpg");
    EXPECT_EQ((*dune)["rating"], 8.2);
    EXPECT_EQ((*dune)["genre_ids"], nlohmann::json({878, 12}));
    EXPECT_EQ((*dune)["category"], "Зарубежные фильмы");
    // The Russian release comes first in the variants, and its magnet starts with hash 'a'.
    ASSERT_EQ((*dune)["variants"].size(), 2u) << "the Russian and the scene release are one title";
    // "magnet:?xt=urn:btih:" is 20 characters, plus the 40-character hash gives the 60 that are
    // compared.
    EXPECT_EQ((*dune)["variants"][0]["magnet"].get<std::string>().substr(0, 60), "magnet:?xt=urn:btih:" + hash('a'));
    // TMDB's origin country makes a series with a Latin original title a domestic one.
    ASSERT_TRUE(waitUntil([&] {
        // The percent-encoded Cyrillic category must hold only the Metod series. That requires
        // TMDB's RU origin country to classify it, since its original title is Latin.
        answer = get(service.url(), "/api/vm/search?q=&sort=seeds&category=%D0%9D%D0%B0%D1%88%D0%B8%20%D1%81%D0%B5%D1%80%D0%B8%D0%B0%D0%BB%D1%8B").body;
        return answer["results"].size() == 1;
    }, 30s)) << answer.dump();
    EXPECT_EQ(answer["results"][0]["poster_url"], "http://img.test/w342/metod.jpg");

    const nlohmann::json health = service.health();
    ASSERT_EQ(health["sources"].size(), 3u);
    EXPECT_EQ(health["sources"][0]["error"], "");
    EXPECT_EQ(health["sources"][0]["releases"], 4);
    // Each failing source's error names the source and the cause, such as the HTTP status or
    // refused connection. The sources keep their configured order in `health`.
    EXPECT_NE(health["sources"][1]["error"].get<std::string>().find("source \"broken\": HTTP 500"), std::string::npos);
    EXPECT_NE(health["sources"][2]["error"].get<std::string>().find("source \"dead\": connection refused"), std::string::npos);
    const Answer served = get(service.url(), "/healthz");
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body["sources"][1]["name"], "broken");

    // The failing source is logged once per import, not once per request or category.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("[catalog] import skipped: source \"broken\": HTTP 500")).size(), 1);
    // Logs and the health JSON are searched together, so neither may contain any indexer key, the
    // TMDB key or the broken source's key.
    const QString everything = log.lines().join(QLatin1Char('\n')) + QString::fromStdString(health.dump());
    for (const std::string& key : {indexerKey, tmdbKey, std::string("broken-key-456")})
        EXPECT_FALSE(everything.contains(QString::fromStdString(key))) << key;
}

TEST(CatalogService, TheLastGoodImportKeepsServingWhenTheSourceBreaks)
{
    FakeTorznabIndexer home(indexerKey, releases());
    Service service(configFor({{"home", home.endpoint(), SecretText(indexerKey)}}));
    ASSERT_TRUE(waitUntil([&] { return service.imported(); }, 60s));
    // The time of the good import; each forced re-import below must end after it.
    const std::int64_t firstImport = service.health()["sources"][0]["last_import_ms"];

    // A truncated RSS body with status 200 and an invalid-key 401 are both import failures.
    for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
             {200, "<rss><channel><item><title>cut"}, {401, R"(<error code="100" description="Invalid API Key"/>)"}}) {
        home.server().respondWith(status, body, "application/xml");
        // `importAll` is queued onto the importer's own thread instead of being called from the
        // test thread.
        QMetaObject::invokeMethod(&service->importer(), [&service] { service->importer().importAll(); });
        ASSERT_TRUE(waitUntil([&] { return service.imported(firstImport); }, 60s));
        EXPECT_NE(service.health()["sources"][0]["error"], "") << body;
        const Answer answer = get(service.url(), "/api/vm/search?q=&sort=seeds");
        // Both failures set the source's error, yet the three records from the good import are
        // still served.
        EXPECT_EQ(answer.body["results"].size(), 3u) << body;
    }
}

TEST(CatalogService, ATextSearchAsksTheSourcesLiveAndIsNotHeldByTmdb)
{
    FakeTorznabIndexer home(indexerKey, releases());
    FakeTmdb tmdb(tmdbKey);
    // Every TMDB request is held until `release()`, so enrichment cannot finish during this test.
    tmdb.server().respond([&tmdb](const HttpTestServer::Request&, httplib::Response&) { tmdb.server().holdUntilReleased(); });
    CatalogService::Options options;
    // With one page, the import keeps one release from category 2000 and one from 5000, which
    // gives the two records checked below.
    options.importer.pageLimit = 1;  // the regular import sees the first release of each category only
    // A long TMDB time budget keeps the held requests pending instead of timing out during the
    // test.
    options.importer.tmdb.total = 120s;
    Service service(configFor({{"home", home.endpoint(), SecretText(indexerKey)}}, tmdb.url()), options);
    ASSERT_TRUE(waitUntil([&] { return service.imported(); }, 60s));

    // Only two records came from the limited import; "Брат" is not among them.
    EXPECT_EQ(get(service.url(), "/api/vm/search?q=&sort=seeds").body["results"].size(), 2u);
    // The percent-encoded Cyrillic query must find "Брат" by asking the indexer live, and it must
    // answer while TMDB is still held.
    const Answer answer = get(service.url(), "/api/vm/search?q=%D0%91%D1%80%D0%B0%D1%82&sort=seeds");
    ASSERT_EQ(answer.body["results"].size(), 1u) << answer.body.dump();
    EXPECT_EQ(answer.body["results"][0]["title"], "Брат");
    // The live result is served without waiting for TMDB, so its poster is empty.
    EXPECT_EQ(answer.body["results"][0]["poster_url"], "");
    // Releases the held TMDB requests so the fake server and service can shut down.
    tmdb.server().release();
}

TEST(CatalogService, ATokenGuardsEveryAddress)
{
    ServiceConfig config = configFor({});
    config.token = SecretText("tok-en");
    Service service(config);
    struct Case {
        std::string bearer;
        int status;
    };
    for (const std::string path : {"/api/vm/search?q=&sort=seeds", "/healthz", "/api/vm-support/update.json"}) {
        // Only the exact token passes: a different letter case, an extra character or a prefix all
        // get 401.
        for (const Case& c : {Case{"", 401}, Case{"tok-eN", 401}, Case{"tok-en2", 401}, Case{"tok", 401}, Case{"tok-en", 200}}) {
            // With the right token, the manifest route gives 404 because no manifest is
            // configured; the token check still comes first and gives 401.
            const int expected = path == "/api/vm-support/update.json" && c.status == 200 ? 404 : c.status;
            EXPECT_EQ(get(service.url(), path, c.bearer).status, expected) << path << " with \"" << c.bearer << '"';
        }
    }
}

TEST(CatalogService, ProcessesSharingADatabaseImportOneAtATimeAndTakeOver)
{
    FakeTorznabIndexer home(indexerKey, releases());
    QTemporaryDir folder;
    ServiceConfig config = configFor({{"home", home.endpoint(), SecretText(indexerKey)}});
    config.store = velmor::catalog::testing::postgresStoreFor(folder.path().toStdString());
    CatalogService::Options options;
    options.port = 0;
    // A short lease retry lets the second process notice quickly that the first has gone.
    options.importer.leaseRetry = 200ms;
    LogCapture log;

    auto first = std::make_unique<CatalogService>(config, velmor::catalog::openCatalogStore(config.store), options);
    first->start();
    // Waits for the first service's first import before starting the second, so the second finds
    // the store already held.
    ASSERT_TRUE(waitUntil([&] { return nlohmann::json::parse(first->health())["sources"][0]["last_import_ms"] != 0; }, 60s));
    CatalogService second(config, velmor::catalog::openCatalogStore(config.store), options);
    second.start();
    ASSERT_TRUE(waitUntil([&] {
        return !log.linesStartingWith(QStringLiteral("[catalog] another service process imports into this store")).isEmpty();
    }, 60s));
    // The second answers from what the first imported.
    EXPECT_EQ(get(second.baseUrl(), "/api/vm/search?q=&sort=seeds").body["results"].size(), 3u);

    // Destroying the first service closes its database connections. The second must then log that
    // it has taken over importing.
    first.reset();  // its connections close, as when its process is killed
    EXPECT_TRUE(waitUntil([&] {
        return !log.linesStartingWith(QStringLiteral("[catalog] this service process now imports into the store")).isEmpty();
    }, 60s));
}

TEST(CatalogService, TheAdminPageHasItsOwnLoginAndIsServedOnlyWithAPassword)
{
    ServiceConfig config = configFor({});
    config.token = SecretText("service-token-789");
    {
        Service withoutPassword(config);
        // Without an admin password, `/admin` is 404 even with the right service token.
        EXPECT_EQ(get(withoutPassword.url(), "/admin", "service-token-789").status, 404);
    }
    config.adminPassword = SecretText("a-long-admin-password");
    Service service(config);
    EXPECT_EQ(get(service.url(), "/api/vm/search?q=").status, 401) << "the app's calls still need the token";
    // The admin page skips the bearer check that the API still applies.
    EXPECT_EQ(get(service.url(), "/admin").status, 200) << "a browser sends no bearer token";
    httplib::Client client(service.url());
    const auto refused = client.Post("/admin/sources/add", "name=x&torznab=http%3A%2F%2Fa%2Fapi",
                                     "application/x-www-form-urlencoded");
    ASSERT_TRUE(refused);
    // A form post to an admin action without a session or an Origin header is refused with 403 and
    // changes nothing.
    EXPECT_EQ(refused->status, 403) << "a form without a session and from no origin does nothing";
}
