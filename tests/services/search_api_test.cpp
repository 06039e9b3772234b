#include <gtest/gtest.h>

#include <QCoroTask>
#include <QTcpServer>

#include "services/body_limit.h"
#include "services/search_api.h"
#include "support/http_test_server.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/oversized_body.h"

using velmor::BodyLimit;
using velmor::SearchApi;
using velmor::test::HttpTestServer;
using velmor::test::LogCapture;
using velmor::test::OversizedBody;
using velmor::test::awaitTask;

namespace {

class SearchApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        search.setBaseUrl(QUrl(QString::fromStdString(server.baseUrl())));
        search.setTimeout(std::chrono::seconds(60));
    }

    // The error message of a failing search, or "" when it succeeded.
    std::string failureOf(const QString& query, const QString& sort, const QString& category = {})
    {
        try {
            awaitTask(search.search(query, sort, category));
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    HttpTestServer server;
    SearchApi search;
};

TEST_F(SearchApiTest, TrimsTheQueryAndSendsNoCategoryWhenEmpty)
{
    server.respondWith(200, R"({"results":[{"title":"A"}]})");
    LogCapture log;
    const auto records = awaitTask(search.search(QStringLiteral("  матрица "), QStringLiteral("seeds")));

    ASSERT_EQ(records.size(), 1u);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/vm/search");
    EXPECT_EQ(requests[0].target,
              "/api/vm/search?q=%D0%BC%D0%B0%D1%82%D1%80%D0%B8%D1%86%D0%B0&sort=seeds");
    EXPECT_EQ(requests[0].params.count("category"), 0u);

    const QString base = QString::fromStdString(server.baseUrl());
    EXPECT_EQ(log.lines(), (QStringList{
        QStringLiteral("[vm-search] GET q=\"матрица\" cat=\"\" -> ") + base
            + QStringLiteral("/api/vm/search?q=%D0%BC%D0%B0%D1%82%D1%80%D0%B8%D1%86%D0%B0&sort=seeds"),
        QStringLiteral("[vm-search] \"  матрица \" -> HTTP 200, 1 результатов"),
    }));
}

TEST_F(SearchApiTest, SendsEmptyQuerySortAndEncodedCategory)
{
    server.respondWith(200, "{}");
    awaitTask(search.search(QString(), QStringLiteral("date"), QStringLiteral("Игры")));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/vm/search?q=&sort=date&category=%D0%98%D0%B3%D1%80%D1%8B");
    EXPECT_EQ(requests[0].params.find("category")->second, "Игры");
    EXPECT_EQ(requests[0].params.find("q")->second, "");
}

TEST_F(SearchApiTest, TheServerReceivesTheTextAsTyped)
{
    // Texts that an encoder taking its input as already encoded would change.
    struct Case {
        const char* query;
        const char* category;
    };
    const Case cases[] = {
        {"100%", ""},
        {"100%41", ""},
        {"x%D0", ""},
        {"%", "%"},
        {"a+b", "c+d"},
        {"a&sort=x", "Игры&q=1"},
        {"k=v", "="},
        {"#1 hit", "#"},
        {"Матрица: перезагрузка", "Зарубежные фильмы"},
        {"кино 🎬", "🎬"},
        {"%E2%82%AC", "%2B"},
    };
    server.respondWith(200, "{}");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto before = server.requests().size();
        awaitTask(search.search(QString::fromUtf8(c.query), QStringLiteral("seeds"),
                                    QString::fromUtf8(c.category)));
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1);
        const auto& params = requests.back().params;
        ASSERT_EQ(params.count("q"), 1u) << requests.back().target;
        EXPECT_EQ(params.find("q")->second, c.query) << requests.back().target;
        ASSERT_EQ(params.count("sort"), 1u) << requests.back().target;
        EXPECT_EQ(params.find("sort")->second, "seeds");
        if (*c.category) {
            ASSERT_EQ(params.count("category"), 1u) << requests.back().target;
            EXPECT_EQ(params.find("category")->second, c.category) << requests.back().target;
        } else {
            EXPECT_EQ(params.count("category"), 0u) << requests.back().target;
        }
    }
}

TEST_F(SearchApiTest, AnswersThatAreRecords)
{
    struct Case {
        const char* body;
        std::size_t records;
    };
    const Case cases[] = {
        {"{}", 0},
        {R"({"results":null,"other":1})", 0},
        {R"({"results":[{"title":"A"}, 5, {"title":"B"}, "x"]})", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.respondWith(200, c.body);
        EXPECT_EQ(awaitTask(search.search(QStringLiteral("x"), QStringLiteral("seeds"))).size(),
                  c.records);
    }
}

TEST_F(SearchApiTest, MalformedAnswersFailTheWholeCall)
{
    struct Case {
        std::string body;
        const char* messagePart;
    };
    const Case cases[] = {
        // Malformed UTF-8 is named as such by the decoder, before the JSON parser sees it.
        {"{\"results\":[{\"title\":\"\xC3\x28\"}]}", "not valid UTF-8 text"},
        {"{\"results\":[{\"title\":\"\xC0\xAF\"}]}", "not valid UTF-8 text"},     // overlong
        {"{\"results\":[{\"title\":\"\xED\xA0\x80\"}]}", "not valid UTF-8 text"}, // surrogate
        {"{\"results\":[{\"title\":\"A\"}]} \xD0", "not valid UTF-8 text"},       // cut short
        {"{\"results\":[", "JSON"},
        {"[1,2]", "not a JSON object"},
        {R"({"results":{"title":"A"}})", "'results' must be an array"},
        {R"({"results":[{"title":"A"},{"seeders":"12"}]})", "'seeders'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.respondWith(200, c.body);
        const std::string failure = failureOf(QStringLiteral("x"), QStringLiteral("seeds"));
        EXPECT_NE(failure.find(c.messagePart), std::string::npos) << failure;
    }
}

TEST_F(SearchApiTest, StatusOtherThan200FailsWithApiCode)
{
    server.respondWith(404, "not here", "text/plain");
    LogCapture log;
    EXPECT_EQ(failureOf(QStringLiteral(" x "), QStringLiteral("seeds")), "API 404");
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("[vm-search] ОШИБКА")),
              QStringList{QStringLiteral("[vm-search] ОШИБКА HTTP 404 для \" x \"")});
}

TEST_F(SearchApiTest, SilentServerTimesOutAtTheLimit)
{
    server.respond([this](const HttpTestServer::Request&, httplib::Response& res) {
        server.holdUntilReleased();
        res.set_content("{}", "application/json");
    });
    search.setTimeout(std::chrono::milliseconds(300));
    EXPECT_NE(failureOf(QStringLiteral("x"), QStringLiteral("seeds")).find("time-out"), std::string::npos);
    server.release();
}

// A body past 16 MiB ends the request at once, whether its length is declared or it simply
// never ends: the server sees the client go away long before it could fill the app's memory.
TEST_F(SearchApiTest, AnAnswerPastTheSizeCapFailsAndIsNotReadOn)
{
    // A whole answer, then blanks: only its size is wrong.
    const std::string start = R"({"results":[{"title":"A"}]})";
    // A type the test server does not compress: the sizes here are the bytes on the wire.
    const char* type = "application/octet-stream";
    const OversizedBody bodies[] = {
        {type, start, -1},                          // endless, chunked
        {type, start, BodyLimit::kSearchBytes + 1}, // declared, one byte over
        {type, start, 8LL << 30},                   // declared 8 GiB
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body.declaredLength);
        body.serve(server);
        EXPECT_EQ(failureOf(QStringLiteral("x"), QStringLiteral("seeds")), "the answer is larger than 16 MiB");
        EXPECT_LT(body.sent(), 3 * BodyLimit::kSearchBytes) << "the client went on reading";
    }
}

TEST_F(SearchApiTest, AnAnswerOfExactlyTheCapIsRead)
{
    std::string body = R"({"results":[{"title":"A"}]})";
    body.resize(static_cast<std::size_t>(BodyLimit::kSearchBytes), ' ');
    server.respondWith(200, body, "application/octet-stream");   // not compressed on the way
    EXPECT_EQ(awaitTask(search.search(QStringLiteral("x"), QStringLiteral("seeds"))).size(), 1u);
}

TEST(SearchApiNetwork, ConnectionRefusedIsReported)
{
    // A port that was free a moment ago: nothing listens there now.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    SearchApi search;
    search.setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    try {
        awaitTask(search.search(QStringLiteral("x"), QStringLiteral("seeds")));
        FAIL() << "expected a failure";
    } catch (const velmor::SearchError& e) {
        EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
    }
}

} // namespace

TEST_F(SearchApiTest, ATokenInTheAddressIsSentAsABearerHeaderAndNeverLogged)
{
    server.respondWith(200, R"({"results":[]})");
    const QString port = QString::number(QUrl(QString::fromStdString(server.baseUrl())).port());
    struct Case {
        QString address;
        std::string header; // "" for none
    };
    const Case cases[] = {
        {QStringLiteral("http://s3cret-T0ken@127.0.0.1:") + port, "Bearer s3cret-T0ken"},
        {QStringLiteral("http://:s3cret-T0ken@127.0.0.1:") + port, "Bearer s3cret-T0ken"},
        {QStringLiteral("http://127.0.0.1:") + port, ""},
    };
    for (const Case& c : cases) {
        search.setBaseUrl(QUrl(c.address));
        LogCapture log;
        awaitTask(search.search(QStringLiteral("x"), QStringLiteral("seeds")));
        const auto request = server.requests().back();
        const auto header = request.headers.find("Authorization");
        EXPECT_EQ(header == request.headers.end() ? std::string() : header->second, c.header) << c.address.toStdString();
        EXPECT_EQ(search.baseUrl(), QUrl(QStringLiteral("http://127.0.0.1:") + port));
        EXPECT_FALSE(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("s3cret"))) << c.address.toStdString();
    }
}
