#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkAccessManager>

#include "catalog/fake_tmdb.h"
#include "catalog/tmdb/tmdb_client.h"
#include "catalog/tmdb/tmdb_error.h"
#include "support/await_task.h"

using velmor::catalog::SecretText;
using velmor::catalog::ServiceConfig;
using velmor::catalog::TmdbClient;
using velmor::catalog::TmdbError;
using velmor::test::awaitTask;
using velmor::test::FakeTmdb;
using velmor::test::HttpTestServer;
using namespace std::chrono_literals;

namespace {

const std::string v3Key = "0123456789abcdef0123456789abcdef";
const std::string readToken = "eyJhbGciOiJIUzI1NiJ9.eyJhdWQiOiJ4In0.c2lnbmF0dXJl";

ServiceConfig::Tmdb config(const std::string& url, const std::string& key)
{
    ServiceConfig::Tmdb tmdb;
    tmdb.apikey = SecretText(key);
    tmdb.url = url;
    tmdb.images = "https://img.example/w342";
    return tmdb;
}

const nlohmann::json duneResult = {{"id", 693134}, {"title", "Дюна: Часть вторая"}, {"original_title", "Dune: Part Two"},
                                   {"original_language", "en"}, {"poster_path", "/dune.jpg"}, {"release_date", "2024-02-27"},
                                   {"vote_average", 8.2}, {"genre_ids", {878, 12}}, {"overview", "Пол Атрейдес"}};

std::string failureOf(QCoro::Task<std::optional<velmor::catalog::TmdbMatch>> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const TmdbError& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(TmdbClient, SearchesWithAKeyOrAReadAccessToken)
{
    for (const std::string& key : {v3Key, readToken}) {
        FakeTmdb tmdb(key);
        tmdb.add(false, "Dune: Part Two", duneResult);
        tmdb.add(true, "The Boys", {{"id", 76479}, {"name", "Пацаны"}, {"original_name", "The Boys"}, {"origin_country", {"US"}}});
        QNetworkAccessManager network;
        TmdbClient client(network, config(tmdb.url(), key), {});

        const auto film = awaitTask(client.search({"Dune: Part Two", 2024, false}));
        ASSERT_TRUE(film) << key;
        EXPECT_EQ(film->posterUrl, "https://img.example/w342/dune.jpg");
        EXPECT_EQ(film->title, "Дюна: Часть вторая");
        const auto series = awaitTask(client.search({"The Boys", 2024, true}));
        ASSERT_TRUE(series) << key;
        EXPECT_EQ(series->title, "Пацаны");
        EXPECT_FALSE(awaitTask(client.search({"Nothing Like It", 0, false})));

        const auto requests = tmdb.server().requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[0].path, "/3/search/movie");
        EXPECT_EQ(requests[0].params.find("language")->second, "ru-RU");
        EXPECT_EQ(requests[0].params.find("year")->second, "2024");
        EXPECT_EQ(requests[1].path, "/3/search/tv");
        EXPECT_EQ(requests[1].params.count("year"), 0u) << "a release's year is its season's, not the first air date's";
        // A read access token travels only in the header, a v3 key only in the query.
        const bool token = key == readToken;
        EXPECT_EQ(requests[0].params.count("api_key"), token ? 0u : 1u);
        EXPECT_EQ(requests[0].headers.count("Authorization"), token ? 1u : 0u);
    }
}

TEST(TmdbClient, ATitleWithReservedCharactersIsOneQueryValue)
{
    FakeTmdb tmdb(v3Key);
    tmdb.add(false, "Tom & Jerry + Co #1", duneResult);
    QNetworkAccessManager network;
    TmdbClient client(network, config(tmdb.url(), v3Key), {});
    EXPECT_TRUE(awaitTask(client.search({"Tom & Jerry + Co #1", 0, false})));
}

TEST(TmdbClient, FailuresNameTheFaultAndNeverTheKey)
{
    struct Case {
        const char* name;
        std::function<void(FakeTmdb&)> arrange;
        std::string key;
        std::string expected;
    };
    const Case cases[] = {
        {"wrong key", [](FakeTmdb&) {}, "ffffffffffffffffffffffffffffffff", "the key was refused (HTTP 401)"},
        {"garbage", [](FakeTmdb& t) { t.answerGarbage("<html>" + v3Key + "</html>"); }, v3Key, "not JSON"},
        {"wrong types", [](FakeTmdb& t) { t.answerGarbage(R"({"results":[{"id":1,"title":[]}]})"); }, v3Key, "is not a string"},
        {"endless rate limit", [](FakeTmdb& t) { t.rateLimitNext(100, "0"); }, v3Key, "rate limited (HTTP 429) 4 times"},
        {"huge body", [](FakeTmdb& t) { t.answerGarbage(std::string(3 << 20, ' ')); }, v3Key, "larger than"},
    };
    for (const Case& c : cases) {
        FakeTmdb tmdb(v3Key);
        c.arrange(tmdb);
        QNetworkAccessManager network;
        TmdbClient client(network, config(tmdb.url(), c.key), {});
        const std::string failure = failureOf(client.search({"Dune", 2024, false}));
        EXPECT_NE(failure.find(c.expected), std::string::npos) << c.name << ": " << failure;
        EXPECT_EQ(failure.find(c.key), std::string::npos) << c.name << ": " << failure;
        EXPECT_EQ(failure.find(v3Key), std::string::npos) << c.name << ": " << failure;
    }
}

TEST(TmdbClient, ARateLimitWaitsItsRetryAfterAndAsksAgain)
{
    FakeTmdb tmdb(v3Key);
    tmdb.add(false, "Dune: Part Two", duneResult);
    tmdb.rateLimitNext(1, "1");
    QNetworkAccessManager network;
    TmdbClient client(network, config(tmdb.url(), v3Key), {});
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(awaitTask(client.search({"Dune: Part Two", 2024, false})));
    EXPECT_GE(clock.elapsed(), 1000) << "asked again before Retry-After";
    EXPECT_EQ(tmdb.server().requests().size(), 2u);
}

TEST(TmdbClient, ASlowServerEndsAtTheTimeLimit)
{
    FakeTmdb tmdb(v3Key);
    tmdb.server().respond([&tmdb](const HttpTestServer::Request&, httplib::Response&) { tmdb.server().holdUntilReleased(); });
    QNetworkAccessManager network;
    TmdbClient client(network, config(tmdb.url(), v3Key), {.total = 300ms});
    EXPECT_NE(failureOf(client.search({"Dune", 2024, false})).find("no complete answer within 300 ms"), std::string::npos);
}

TEST(TmdbClient, WithoutAKeyItIsOff)
{
    QNetworkAccessManager network;
    TmdbClient client(network, config("http://127.0.0.1:9", ""), {});
    EXPECT_FALSE(client.enabled());
}
