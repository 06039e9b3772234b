/*
 * Starts a `CatalogServer` over a small JSON catalog fixture and a bundled update manifest, then
 * checks its HTTP surface with an httplib client. The fixture class starts the server on port 0 in
 * `SetUp` and keeps the stderr written while loading, so later tests can check the warnings for
 * rejected records. The tests cover search filtering, Cyrillic case folding and ё/е equivalence,
 * sort orders, byte-for-byte record output, the manifest route, 404 routing, Host header checks
 * and `stop`. Standalone tests cover startup errors: a missing manifest, unusable catalog files
 * and a busy port.
 */
#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "catalog/catalog_server.h"

using velmor::catalog::CatalogServer;

namespace {

// `VELMOR_SOURCE_DIR` is a string literal joined by the preprocessor, so these paths point into
// the source tree whatever the working directory is.
const std::string dataDir = VELMOR_SOURCE_DIR "/tests/data/";
const std::string smallCatalog = dataDir + "catalog_small.json";
const std::string bundledManifest = VELMOR_SOURCE_DIR "/data/update.json";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> titles(const nlohmann::ordered_json& answer)
{
    std::vector<std::string> out;
    for (const auto& record : answer.at("results"))
        out.push_back(record.at("title"));
    return out;
}

// A started server over the small fixture; stderr is captured because the fixture
// holds records the server has to reject.
class CatalogServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Capture must start before `start()`, because loading the fixture prints one warning per
        // rejected record and those lines are checked by `SkipsWronglyTypedRecordsWithAWarning`.
        testing::internal::CaptureStderr();
        m_server.start();
        m_loadLog = testing::internal::GetCapturedStderr();
    }

    // Sends `path` byte for byte (the client would otherwise escape '+' and non-ASCII).
    httplib::Result get(const std::string& path)
    {
        httplib::Client client(m_server.baseUrl());
        // Without this, the client would re-escape the hand-encoded query strings, and a '+' or
        // raw byte would not reach the server as written.
        client.set_url_encode(false);
        return client.Get(path.c_str());
    }

    nlohmann::ordered_json search(const std::string& q, const std::string& sort,
                                  const std::string& category = "")
    {
        httplib::Params params{{"q", q}, {"sort", sort}};
        if (!category.empty())
            params.emplace("category", category);
        httplib::Client client(m_server.baseUrl());
        // Here httplib encodes the parameters itself, so Cyrillic queries and category names
        // arrive percent-encoded. Any transport failure or non-200 status throws, which fails the
        // calling test.
        auto res = client.Get("/api/vm/search", params, httplib::Headers{});
        if (!res || res->status != 200)
            throw std::runtime_error("search failed");
        return nlohmann::ordered_json::parse(res->body);
    }

    // Port 0 lets the operating system pick a free port; `port()` and `baseUrl()` then report the
    // one actually bound.
    CatalogServer m_server{{smallCatalog, bundledManifest, "127.0.0.1", 0}};
    std::string m_loadLog;
};

} // namespace

TEST_F(CatalogServerTest, ListensOnTheLoopbackAddressItReports)
{
    ASSERT_GT(m_server.port(), 0);
    EXPECT_EQ(m_server.baseUrl(), "http://127.0.0.1:" + std::to_string(m_server.port()));
}

TEST_F(CatalogServerTest, MatchesTrimmedQueryCaseInsensitivelyWithinCategory)
{
    const struct {
        std::string q, category;
        std::vector<std::string> expected;   // in "seeds" order
    } cases[] = {
        {"матрица", "", {"Матрица", "Матрица: Перезагрузка"}},
        {"  МАТРИЦА\t", "", {"Матрица", "Матрица: Перезагрузка"}},
        {"рица: пере", "", {"Матрица: Перезагрузка"}},
        {"ёлки", "", {"Ёлки"}},
        {"ЁЖИК", "", {"Ёжик в тумане"}},
        {"Matrix", "", {"THE MATRIX ARCHIVE"}},
        {"елки", "", {"Ёлки"}},             // ё is read as е, both ways
        {"ЕЖИК В", "", {"Ёжик в тумане"}},
        {"", "", {"Матрица", "Ёлки", "Ёжик в тумане", "Матрица: Перезагрузка", "THE MATRIX ARCHIVE"}},
        {"   ", "Софт", {"THE MATRIX ARCHIVE"}},
        {"", "Зарубежные фильмы", {"Матрица", "Матрица: Перезагрузка"}},
        {"", "Наши фильмы", {"Ёлки"}},      // category only on the release
        {"матрица", "Софт", {}},
        {"", "Игры", {}},
        {"", "наши фильмы", {}},            // category names match exactly
    };
    // All cases use the "seeds" sort, so `expected` is also an ordering check. The empty query
    // with no category lists all five accepted records.
    for (const auto& c : cases)
        EXPECT_EQ(titles(search(c.q, "seeds", c.category)), c.expected)
            << "q=\"" << c.q << "\" category=\"" << c.category << "\"";
}

TEST_F(CatalogServerTest, DecodesPercentEncodedCyrillicCategory)
{
    // "Наши фильмы", with the blank as %20 and as '+'.
    for (const char* blank : {"%20", "+"}) {
        // The two percent-encoded Cyrillic words are joined first by "%20" and then by '+', so the
        // server must read '+' as a blank in the query string.
        auto res = get(std::string("/api/vm/search?q=&sort=seeds&category=%D0%9D%D0%B0%D1%88%D0%B8") + blank
                       + "%D1%84%D0%B8%D0%BB%D1%8C%D0%BC%D1%8B");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        EXPECT_EQ(titles(nlohmann::ordered_json::parse(res->body)), std::vector<std::string>{"Ёлки"})
            << "blank as " << blank;
    }
}

TEST_F(CatalogServerTest, SortsByFirstReleaseHighestFirstKeepingTies)
{
    // The sequel's second release outranks everything; only the first one counts.
    // "Ёлки" and "Ёжик в тумане" tie on seeders and keep the file's order.
    const std::vector<std::string> bySeeds{"Матрица", "Ёлки", "Ёжик в тумане", "Матрица: Перезагрузка",
                                           "THE MATRIX ARCHIVE"};
    const struct {
        std::string sort;
        std::vector<std::string> expected;
    } cases[] = {
        {"seeds", bySeeds},
        {"date", {"THE MATRIX ARCHIVE", "Матрица: Перезагрузка", "Ёлки", "Матрица", "Ёжик в тумане"}},
        {"size", {"THE MATRIX ARCHIVE", "Матрица: Перезагрузка", "Матрица", "Ёлки", "Ёжик в тумане"}},
        // "Матрица" gives its 7 as `peers`.
        {"leech", {"Матрица: Перезагрузка", "Ёжик в тумане", "Матрица", "THE MATRIX ARCHIVE", "Ёлки"}},
        {"rating", bySeeds},
        {"", bySeeds},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(search("", c.sort)), c.expected) << "sort=" << c.sort;
}

TEST_F(CatalogServerTest, ServesRecordsExactlyAsStored)
{
    // The fixture is parsed with `ordered_json` so that comparing `dump()` output also checks key
    // order. Non-object entries are skipped in `find_if` because the fixture holds one.
    const auto stored = nlohmann::ordered_json::parse(readFile(smallCatalog))["results"];
    httplib::Client client(m_server.baseUrl());
    auto res = client.Get("/api/vm/search?q=&sort=seeds");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");

    const auto served = nlohmann::ordered_json::parse(res->body)["results"];
    ASSERT_EQ(served.size(), 5u);
    for (const auto& record : served) {
        const auto original = std::find_if(stored.begin(), stored.end(), [&](const auto& s) {
            return s.is_object() && s["title"] == record["title"];
        });
        ASSERT_NE(original, stored.end());
        // Same keys in the same order: the flat form keeps `peers`, variants stay variants.
        EXPECT_EQ(record.dump(), original->dump());
    }
}

TEST_F(CatalogServerTest, SkipsWronglyTypedRecordsWithAWarning)
{
    // Only five records are served; the searches for the broken entries return nothing, so
    // rejected records are absent rather than partly served.
    EXPECT_EQ(titles(search("", "seeds")).size(), 5u);
    EXPECT_TRUE(titles(search("Битая", "seeds")).empty());
    EXPECT_TRUE(titles(search("Bad release", "seeds")).empty());

    // One line per rejected record: positions 5 (string seeders), 6 (not an object),
    // 8 (a release with a string size).
    std::istringstream lines(m_loadLog);
    std::vector<std::string> warnings;
    for (std::string line; std::getline(lines, line);)
        warnings.push_back(line);
    ASSERT_EQ(warnings.size(), 3u) << m_loadLog;
    const std::string prefix = "[catalog] " + smallCatalog + ": skipping record ";
    // `rfind(prefix, 0) == 0` is a starts-with test. The rest of the line is only checked for the
    // name of the offending field, so the reason's wording can change.
    EXPECT_EQ(warnings[0].rfind(prefix + "5: ", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find("seeders"), std::string::npos) << warnings[0];
    EXPECT_EQ(warnings[1], prefix + "6: not an object");
    EXPECT_EQ(warnings[2].rfind(prefix + "8: ", 0), 0u) << warnings[2];
    EXPECT_NE(warnings[2].find("size_mb"), std::string::npos) << warnings[2];
}

TEST_F(CatalogServerTest, ServesTheManifestAsJson)
{
    auto res = get("/api/vm-support/update.json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The manifest carries a plain `application/json` type, unlike search answers, which add a
    // UTF-8 charset; its body must equal the file's bytes.
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(res->body, readFile(bundledManifest));
}

TEST_F(CatalogServerTest, AnswersOtherPathsWith404)
{
    // Only exact paths match: trailing slashes, longer names and the manifest's on-disk path all
    // give 404.
    for (const char* path : {"/", "/api/vm/search/", "/api/vm/searchx?q=a", "/api/vm", "/api/vm-support/",
                             "/api/vm-support/update.jsonx", "/data/update.json"}) {
        auto res = get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
    }
    httplib::Client client(m_server.baseUrl());
    // The search route answers only GET; a POST to the same path is a 404, not a 405.
    auto post = client.Post("/api/vm/search", "q=a", "application/x-www-form-urlencoded");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 404);
}

// A web page that rebinds its own name to 127.0.0.1 reaches the port but still sends its
// own name in Host: every path refuses it.
TEST_F(CatalogServerTest, RefusesHostHeadersOtherThanItsOwnLoopbackAddress)
{
    const std::string port = std::to_string(m_server.port());
    // Only the loopback address or localhost, in any letter case, with the server's own port is
    // accepted. A missing or wrong port, a suffixed name or an empty Host gives 403.
    const std::pair<std::string, int> rows[] = {
        {"127.0.0.1:" + port, 200},
        {"localhost:" + port, 200},
        {"LOCALHOST:" + port, 200},
        {"evil.example:" + port, 403},
        {"evil.example", 403},
        {"127.0.0.1:1", 403},
        {"127.0.0.1", 403},
        {"127.0.0.1:" + port + ".evil.example", 403},
        {"", 403},
    };
    // Both routes are checked with the same rows, so the Host check applies before routing.
    for (const char* path : {"/api/vm/search?q=", "/api/vm-support/update.json"}) {
        for (const auto& [host, status] : rows) {
            SCOPED_TRACE(std::string(path) + " Host: " + host);
            httplib::Client client(m_server.baseUrl());
            auto res = client.Get(path, httplib::Headers{{"Host", host}});
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, status);
            if (status == 403) {
                // A refusal carries an empty body.
                EXPECT_EQ(res->body, "");
            }
        }
    }
}

// Bound to every interface, the service is reached by whatever name it is published under.
TEST(CatalogServerSetup, AServiceOnAllInterfacesTakesAnyHost)
{
    CatalogServer server({smallCatalog, bundledManifest, "0.0.0.0", 0, nullptr});
    server.start();
    httplib::Client client("127.0.0.1", server.port());
    auto res = client.Get("/api/vm-support/update.json", httplib::Headers{{"Host", "catalog.example"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(CatalogServerTest, StopClosesTheSocket)
{
    const int port = m_server.port();
    m_server.stop();
    // After `stop()` the port no longer accepts connections, so the request yields no result
    // rather than an error status.
    EXPECT_FALSE(httplib::Client("127.0.0.1", port).Get("/api/vm/search"));
}

TEST(CatalogServerSetup, ManifestMissingOrNotConfiguredIs404)
{
    // An empty manifest path and a path to a missing file both start the server, and both make the
    // manifest route answer 404. The stderr from startup is captured and discarded.
    for (const std::string& manifest : {std::string(), dataDir + "no-such-update.json"}) {
        CatalogServer server({smallCatalog, manifest, "127.0.0.1", 0});
        testing::internal::CaptureStderr();
        server.start();
        testing::internal::GetCapturedStderr();
        auto res = httplib::Client(server.baseUrl()).Get("/api/vm-support/update.json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << manifest;
    }
}

TEST(CatalogServerSetup, UnusableCatalogFileFailsStartNamingTheFile)
{
    const struct {
        std::string path, reason;
    } cases[] = {
        {dataDir + "catalog_truncated.json", "not valid JSON"},
        {dataDir + "catalog_wrong_shape.json", "expected {\"results\":[...]}"},
        {dataDir + "no-such-catalog.json", "cannot be opened"},
    };
    for (const auto& c : cases) {
        // A catalog that is missing, truncated, or not shaped as an object with a `results` array
        // makes `start()` throw `std::runtime_error`. The message must contain both the file path
        // and the reason.
        CatalogServer server({c.path, "", "127.0.0.1", 0});
        try {
            server.start();
            ADD_FAILURE() << "started over " << c.path;
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.path), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

TEST(CatalogServerSetup, BusyPortFailsStart)
{
    testing::internal::CaptureStderr();
    CatalogServer first({smallCatalog, "", "127.0.0.1", 0});
    first.start();
    // The second server asks for the port the first already holds; binding fails and `start()`
    // throws instead of picking another port.
    CatalogServer second({smallCatalog, "", "127.0.0.1", first.port()});
    EXPECT_THROW(second.start(), std::runtime_error);
    testing::internal::GetCapturedStderr();
}
