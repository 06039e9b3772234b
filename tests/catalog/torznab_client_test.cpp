/*
 * Tests TorznabClient against FakeTorznabIndexer and HttpTestServer over a real
 * QNetworkAccessManager, driving each coroutine to its end with awaitTask. Searches are checked
 * for the query parameters they send and the items they return. Failures are checked for exact
 * messages that start with the source's name and leave out the API key. Torrent downloads are
 * checked against their size cap and their URL scheme.
 */
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "catalog/fake_torznab_indexer.h"
#include "catalog/sources/torznab_client.h"
#include "catalog/sources/torznab_error.h"
#include "support/await_task.h"

using velmor::catalog::ServiceConfig;
using velmor::catalog::TorznabClient;
using velmor::catalog::TorznabError;
using velmor::catalog::TorznabFunction;
using velmor::catalog::TorznabQuery;
using velmor::test::awaitTask;
using velmor::test::FakeTorznabIndexer;
using velmor::test::HttpTestServer;

namespace {

// Searched for in every error message of the failure test, where it must not appear.
const std::string key = "s3cret-key";
const std::string hashA = "0123456789abcdef0123456789abcdef01234567";
const std::string hashB = "89abcdef0123456789abcdef0123456789abcdef";

// The name 'home' is what each expected error message begins with.
ServiceConfig::Source source(const std::string& endpoint, const std::string& apikey = key)
{
    return {"home", endpoint, velmor::catalog::SecretText(apikey)};
}

// The error a task ends with, or "" when it ends well.
template <typename T>
std::string failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const TorznabError& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(TorznabClient, SearchesWithItsKeyAndReadsTheFeed)
{
    // The fake's first item has 50 seeders and 60 peers, which come back as 50 seeders and 10
    // leechers.
    FakeTorznabIndexer indexer(key, {{"Дюна: Часть вторая / Dune: Part Two (2024) WEB-DL 1080p | Дубляж", hashA, 2000, 50, 60, 1 << 30},
                                     {"Другой фильм (2020) BDRip", hashB, 2000, 5, 5, 1 << 20}});
    QNetworkAccessManager network;
    TorznabClient client(network, source(indexer.endpoint()), {});

    // Only the first item matches 'Дюна'. The categories are sent joined by commas, as checked
    // below.
    const auto feed = awaitTask(client.search({.text = "Дюна", .categories = {2000, 2040}, .limit = 50}));
    ASSERT_EQ(feed.items.size(), 1u);
    EXPECT_EQ(feed.items[0].infoHash, hashA);
    EXPECT_EQ(feed.items[0].seeders, 50);
    EXPECT_EQ(feed.items[0].leechers, 10);

    const auto requests = indexer.server().requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& params = requests[0].params;
    EXPECT_EQ(params.find("t")->second, "search");
    EXPECT_EQ(params.find("q")->second, "Дюна");
    EXPECT_EQ(params.find("cat")->second, "2000,2040");
    EXPECT_EQ(params.find("limit")->second, "50");
    EXPECT_EQ(params.find("apikey")->second, key);

    // Paging: the second page of one item.
    const auto page = awaitTask(client.search({.limit = 1, .offset = 1}));
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_EQ(page.items[0].infoHash, hashB);

    const auto caps = awaitTask(client.caps());
    EXPECT_TRUE(caps.movieSearch.supports("imdbid"));
    EXPECT_EQ(caps.limitMax, 100);
}

TEST(TorznabClient, FailuresNameTheSourceAndTheReasonButNeverTheKey)
{
    using Responder = HttpTestServer::Responder;
    // The cases cover a 401 with an indexer error, a bare 500, XML cut short, a key echoed back, a
    // body that never ends, and a server that never answers.
    const struct {
        std::string what;
        Responder responder;
        std::string message;
    } cases[] = {
        {"wrong key", nullptr, "source \"home\": HTTP 401, the indexer answered error 100: Invalid API Key"},
        {"server error",
         [](const HttpTestServer::Request&, httplib::Response& res) {
             res.status = 500;
             res.set_content("<html>oops</html>", "text/html");
         },
         "source \"home\": HTTP 500"},
        {"broken XML",
         [](const HttpTestServer::Request&, httplib::Response& res) { res.set_content("<rss><channel><item>", "application/xml"); },
         "source \"home\": the feed ends before its last element is closed (line 1)"},
        {"error that quotes the key",
         [](const HttpTestServer::Request&, httplib::Response& res) {
             // The server quotes the key in its description, and the expected message shows it
             // masked as ***.
             res.set_content("<error code=\"100\" description=\"Key " + key + " is unknown\"/>", "application/xml");
         },
         "source \"home\": the indexer answered error 100: Key *** is unknown"},
        {"endless body",
         [](const HttpTestServer::Request&, httplib::Response& res) {
             // A body announced as a gigabyte, sent for as long as the client reads.
             res.set_content_provider(std::size_t(1) << 30, "application/octet-stream",
                                      [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                          // Each call sends up to 64 KiB of spaces, so the client
                                          // must stop at its 1 << 20 = 1,048,576-byte maxFeedBytes
                                          // rather than read the announced gigabyte.
                                          const std::string chunk(std::min<std::size_t>(length, 64 * 1024), ' ');
                                          return sink.write(chunk.data(), chunk.size());
                                      });
         },
         "source \"home\": the answer is larger than 1048576 bytes"},
        {"no answer", nullptr, "source \"home\": no complete answer within 500 ms"},
    };
    // A fresh indexer and network manager for each case, so a held connection cannot leak into the
    // next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTorznabIndexer indexer(key, {});
        if (c.responder)
            indexer.server().respond(c.responder);
        // This responder blocks until release() at the end of the iteration, so the client meets
        // its 500 ms total; the release also lets the server finish.
        if (c.what == "no answer")
            indexer.server().respond([&indexer](const HttpTestServer::Request&, httplib::Response&) {
                indexer.server().holdUntilReleased();
            });
        QNetworkAccessManager network;
        // Only 'wrong key' sends the key 'other', which the fake answers with HTTP 401. Only 'no
        // answer' gets a 500 ms total; the others get 10 s.
        TorznabClient client(network, source(indexer.endpoint(), c.what == "wrong key" ? "other" : key),
                             {.total = std::chrono::milliseconds(c.what == "no answer" ? 500 : 10000), .maxFeedBytes = 1 << 20});
        const std::string message = failureOf(client.search({.text = "x"}));
        EXPECT_EQ(message, c.message);
        // Checked in every case, not only the one whose server quotes the key.
        EXPECT_EQ(message.find(key), std::string::npos);
        indexer.server().release();
    }
}

TEST(TorznabClient, AnIndexerThatIsDownIsAnError)
{
    std::string endpoint;
    {
        // The server is destroyed at the end of this block, leaving its address with no listener.
        HttpTestServer gone;
        endpoint = gone.baseUrl() + "/api";
    }
    QNetworkAccessManager network;
    TorznabClient client(network, source(endpoint), {});
    EXPECT_EQ(failureOf(client.search({})), "source \"home\": connection refused");

    TorznabClient unusable(network, source("http://"), {});
    EXPECT_EQ(failureOf(unusable.caps()), "source \"home\": the Torznab address is not an http or https address");
}

TEST(TorznabClient, FetchesTorrentFilesUpToTheirCap)
{
    HttpTestServer server;
    server.respond([](const HttpTestServer::Request& request, httplib::Response& res) {
        // 1000 and 3000 bytes lie on either side of the 2000-byte cap set below.
        const std::size_t size = request.path == "/small.torrent" ? 1000 : 3000;
        res.set_content(std::string(size, 'd'), "application/x-bittorrent");
    });
    QNetworkAccessManager network;
    TorznabClient client(network, source(server.baseUrl() + "/api"), {.maxTorrentBytes = 2000});
    EXPECT_EQ(awaitTask(client.torrentFile(server.baseUrl() + "/small.torrent")).size(), 1000);
    EXPECT_EQ(failureOf(client.torrentFile(server.baseUrl() + "/big.torrent")),
              "source \"home\": the answer is larger than 2000 bytes");
    // A file: link is refused by its scheme, not by its size.
    EXPECT_EQ(failureOf(client.torrentFile("file:///etc/passwd")),
              "source \"home\": the torrent link is not an http(s) address");
}
