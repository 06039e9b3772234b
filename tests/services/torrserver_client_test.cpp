#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QTcpServer>

#include "services/torrserver_client.h"
#include "support/await_task.h"
#include "support/fake_torrserver.h"
#include "support/http_test_server.h"
#include "support/oversized_body.h"

using velmor::TorrServerClient;
using velmor::TorrServerConfig;
using velmor::TorrServerError;
using velmor::test::awaitTask;
using velmor::test::FakeTorrServer;

namespace {

const QString magnet = QStringLiteral("magnet:?xt=urn:btih:ABCDEFABCDEFABCDEFABCDEFABCDEFABCDEFABCD&dn=Film");
const QString hash = QStringLiteral("abcdefabcdefabcdefabcdefabcdefabcdefabcd");

TorrServerConfig at(const std::string& base, QString user = {}, QString password = {})
{
    TorrServerConfig config;
    config.address = QString::fromStdString(base);
    config.user = std::move(user);
    config.password = std::move(password);
    return config;
}

// The step and reason of the error a call ends with; empty when it succeeds.
template <typename T>
std::pair<QString, std::string> failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const TorrServerError& e) {
        return {e.step(), e.what()};
    }
    return {};
}

} // namespace

TEST(TorrServerClientTest, EchoAddGetAndStatSpeakTheApi)
{
    FakeTorrServer server({{"Film/film.mkv", std::string(1000, 'x')}});
    QNetworkAccessManager network;
    TorrServerClient client(network, at(server.baseUrl()));

    EXPECT_EQ(awaitTask(client.echo()), QStringLiteral("1.2.3"));

    const velmor::TorrServerStatus added = awaitTask(client.add(magnet, QStringLiteral("Фильм"), QStringLiteral("https://img/p.jpg")));
    EXPECT_EQ(added.hash, hash);
    EXPECT_TRUE(added.files.isEmpty()) << "no file list before the metadata";

    const velmor::TorrServerStatus got = awaitTask(client.get(hash));
    ASSERT_EQ(got.files.size(), 1);
    EXPECT_EQ(got.files[0], (velmor::TorrServerFile{1, QStringLiteral("Film/film.mkv"), 1000}));
    EXPECT_EQ(got.connectedSeeders, 1);
    EXPECT_EQ(got.activePeers, 2);

    const velmor::TorrServerStatus stat = awaitTask(client.stat(hash, 1, QStringLiteral("film.mkv")));
    EXPECT_EQ(stat.stat, int(velmor::TorrServerStat::Working));

    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], "GET /echo");
    EXPECT_EQ(requests[1], "POST /torrents {\"action\":\"add\",\"link\":\"" + magnet.toStdString()
                               + "\",\"title\":\"Фильм\",\"poster\":\"https://img/p.jpg\",\"save_to_db\":false}");
    EXPECT_EQ(requests[2], "POST /torrents {\"action\":\"get\",\"hash\":\"" + hash.toStdString() + "\"}");
    EXPECT_EQ(requests[3], "GET /stream/film.mkv?link=" + hash.toStdString() + "&index=1&stat");
}

TEST(TorrServerClientTest, StreamAddressEncodesEveryPart)
{
    QNetworkAccessManager network;
    const struct {
        const char* address;
        const char* name;
        const char* expected;
    } cases[] = {
        {"http://127.0.0.1:8090", "film.mkv", "http://127.0.0.1:8090/stream/film.mkv?link=HASH&index=2&play"},
        {"http://nas.local:8090/ts/", "Сериал S01E01 [1080p]&co.mkv",
         "http://nas.local:8090/ts/stream/%D0%A1%D0%B5%D1%80%D0%B8%D0%B0%D0%BB%20S01E01%20%5B1080p%5D%26co.mkv"
         "?link=HASH&index=2&play"},
        {"http://user:secret@10.0.0.5:8090", "a+b#c?.mp4", "http://10.0.0.5:8090/stream/a%2Bb%23c%3F.mp4?link=HASH&index=2&play"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        TorrServerClient client(network, at(c.address));
        const QUrl url = client.streamUrl(QStringLiteral("HASH"), 2, QString::fromUtf8(c.name));
        EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(), c.expected);
        EXPECT_TRUE(client.isStreamUrl(url));
    }
    TorrServerClient local(network, at("http://127.0.0.1:8090"));
    EXPECT_FALSE(local.isStreamUrl(QUrl(QStringLiteral("http://127.0.0.1:8091/stream/a?link=x&index=1&play"))));
    EXPECT_FALSE(local.isStreamUrl(QUrl(QStringLiteral("http://127.0.0.1:8090/torrents"))));
    EXPECT_FALSE(local.isStreamUrl(QUrl(QStringLiteral("file:///etc/passwd"))));
}

TEST(TorrServerClientTest, BadAnswersAreErrorsOfTheirStep)
{
    const struct {
        const char* name;
        const char* body;
        const char* reason;   // the start of the reason
    } cases[] = {
        {"broken JSON", "{\"hash\": \"abc\", ", "the answer is not valid JSON"},
        {"not an object", "[1, 2]", "the answer is not a JSON object"},
        {"hash of a wrong type", "{\"hash\": 12}", "the answer has a field of a wrong type"},
        {"file list not an array", "{\"hash\": \"a\", \"file_stats\": {}}", "'file_stats' is not an array"},
        {"file entry not an object", "{\"hash\": \"a\", \"file_stats\": [3]}", "an entry of 'file_stats' is not an object"},
        {"file length as text", "{\"file_stats\": [{\"id\": 1, \"length\": \"big\"}]}", "the answer has a field of a wrong type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TorrServerClient::parseStatus(QByteArray(c.body), QStringLiteral("get"));
            ADD_FAILURE() << "parsed";
        } catch (const TorrServerError& e) {
            EXPECT_EQ(e.step(), QStringLiteral("get"));
            EXPECT_EQ(std::string(e.what()).rfind(c.reason, 0), 0u) << e.what();
        }
    }
    // Absent and null fields read as nothing.
    const velmor::TorrServerStatus bare = TorrServerClient::parseStatus("{\"hash\": null, \"file_stats\": null}", {});
    EXPECT_TRUE(bare.hash.isEmpty());
    EXPECT_TRUE(bare.files.isEmpty());
}

TEST(TorrServerClientTest, LoginGoesOnlyInTheHeader)
{
    FakeTorrServer server({{"film.mkv", "data"}});
    server.requireLogin("admin", "p@ss:word");
    QNetworkAccessManager network;

    TorrServerClient anonymous(network, at(server.baseUrl()));
    EXPECT_EQ(awaitTask(anonymous.echo()), QStringLiteral("1.2.3")) << "/echo needs no login";
    EXPECT_EQ(failureOf(anonymous.add(magnet, {}, {})), std::make_pair(QStringLiteral("add"), std::string("HTTP 401")));

    TorrServerClient wrong(network, at(server.baseUrl(), QStringLiteral("admin"), QStringLiteral("nope")));
    EXPECT_EQ(failureOf(wrong.get(hash)), std::make_pair(QStringLiteral("get"), std::string("HTTP 401")));

    TorrServerClient user(network, at(server.baseUrl(), QStringLiteral("admin"), QStringLiteral("p@ss:word")));
    EXPECT_EQ(awaitTask(user.add(magnet, {}, {})).hash, hash);
    EXPECT_EQ(server.authorizations().back(), "Basic YWRtaW46cEBzczp3b3Jk");
    // The address handed to a player carries no credentials.
    EXPECT_FALSE(user.streamUrl(hash, 1, QStringLiteral("film.mkv")).toString().contains(QStringLiteral("word")));
}

TEST(TorrServerClientTest, DeadSlowAndHugeServersEndInTime)
{
    QNetworkAccessManager network;

    // A port that was just free: nothing answers there.
    quint16 deadPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        deadPort = probe.serverPort();
    }
    TorrServerClient dead(network, at("http://127.0.0.1:" + std::to_string(deadPort)));
    EXPECT_EQ(failureOf(dead.echo()).first, QStringLiteral("echo"));

    TorrServerClient notHttp(network, at("ftp://127.0.0.1:8090"));
    EXPECT_EQ(failureOf(notHttp.echo()).second.rfind("the TorrServer address is not an http(s) address", 0), 0u);

    velmor::test::HttpTestServer silent;
    silent.respond([&silent](const auto&, httplib::Response& res) {
        silent.holdUntilReleased();
        res.set_content("late", "text/plain");
    });
    TorrServerConfig slowConfig = at(silent.baseUrl());
    slowConfig.echoLimit = std::chrono::milliseconds(300);
    TorrServerClient slow(network, slowConfig);
    EXPECT_EQ(failureOf(slow.echo()), std::make_pair(QStringLiteral("echo"), std::string("no answer within 300 ms")));
    silent.release();

    velmor::test::HttpTestServer huge;
    huge.respondWith(200, std::string(TorrServerClient::kEchoBytes + 1, 'v'), "text/plain");
    TorrServerClient big(network, at(huge.baseUrl()));
    EXPECT_EQ(failureOf(big.echo()), std::make_pair(QStringLiteral("echo"), std::string("the answer is larger than 4 KiB")));
}

TEST(TorrServerClientTest, AnEndlessAnswerStopsAtTheCap)
{
    QNetworkAccessManager network;
    velmor::test::HttpTestServer endless;
    velmor::test::OversizedBody{}.serve(endless);
    TorrServerConfig floodConfig = at(endless.baseUrl());
    floodConfig.requestLimit = std::chrono::minutes(5);   // the cap ends it, however slow the machine
    TorrServerClient flood(network, floodConfig);
    EXPECT_EQ(failureOf(flood.stat(hash, 1, QStringLiteral("film.mkv"))),
              std::make_pair(QStringLiteral("stat"), std::string("the answer is larger than 4 MiB")));
}
