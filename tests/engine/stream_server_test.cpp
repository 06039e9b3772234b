#include <random>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "engine/stream_server.h"
#include "engine/stream_source.h"
#include "engine/support/http_fetch.h"

// The server over a plain file whose pieces the test marks as present or missing: no
// torrent, so waiting, arriving pieces and hang-ups happen exactly when the test says.

namespace velmor {
namespace {

using test::fetch;
using test::fetchAsync;
using test::FetchOptions;
using test::waitUntil;

constexpr int kPiece = 64 << 10;
constexpr int kPieces = 10;
constexpr std::int64_t kSize = kPieces * kPiece - 1000;   // the last piece is short

class StreamServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::mt19937 random(7);
        m_data.resize(kSize);
        for (char& byte : m_data)
            byte = static_cast<char>(random() & 0xff);
        QFile file(m_dir.filePath(QStringLiteral("clip.mp4")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(m_data), kSize);
        file.close();
        m_server.start();
    }

    // Publishes the file with every piece present but `missing`.
    QString publish(std::vector<int> missing = {})
    {
        FileLayout layout;
        layout.path = m_dir.filePath(QStringLiteral("clip.mp4")).toStdString();
        layout.name = "clip.mp4";
        layout.size = kSize;
        layout.pieceLength = kPiece;
        std::vector<bool> have(kPieces, true);
        for (int piece : missing)
            have[piece] = false;
        m_source = std::make_shared<StreamSource>(lt::torrent_handle(), layout, have);
        return QString::fromStdString(m_server.publish(m_source));
    }

    std::string bytes(std::int64_t first, std::int64_t last) const
    {
        return m_data.mid(first, last - first + 1).toStdString();
    }

    std::size_t openReaders() const { return m_source->readers().positions.size(); }

    static FetchOptions range(const std::string& value) { return {"GET", {{"Range", value}}, {}, 0}; }

    QTemporaryDir m_dir;
    QByteArray m_data;
    StreamServer m_server;
    std::shared_ptr<StreamSource> m_source;
};

struct RangeRow {
    const char* range;           // nullptr: no Range header
    int status;
    std::int64_t first, last;    // the expected body, inclusive; for 416 unused
};

TEST_F(StreamServerTest, AnswersEveryRangeShapeWithTheFileBytes)
{
    const QString url = publish();
    const std::string size = std::to_string(kSize);
    const RangeRow rows[] = {
        {nullptr, 200, 0, kSize - 1},
        {"bytes=0-0", 206, 0, 0},
        {"bytes=0-99", 206, 0, 99},
        {"bytes=100000-300000", 206, 100000, 300000},             // across pieces
        {"bytes=654359-654359", 206, kSize - 1, kSize - 1},       // the last byte
        {"bytes=-1000", 206, kSize - 1000, kSize - 1},
        {"bytes=600000-", 206, 600000, kSize - 1},
        {"bytes=600000-99999999", 206, 600000, kSize - 1},
        {"bytes=0-9, 500-599", 206, 0, 9},                        // several ranges: the first
        {"bytes=654360-", 416, 0, 0},                             // starts at the end
        {"bytes=99999999-100000000", 416, 0, 0},
        {"bytes=300-200", 416, 0, 0},                             // malformed ones
        {"bytes=abc", 416, 0, 0},
        {"bytes=--5", 416, 0, 0},
        {"pages=1-2", 416, 0, 0},
    };
    ASSERT_EQ(rows[4].first, 654359);
    for (const RangeRow& row : rows) {
        SCOPED_TRACE(row.range ? row.range : "no Range");
        const test::Fetched got = fetch(url, row.range ? range(row.range) : FetchOptions{});
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.status, row.status);
        if (row.status == 416) {
            EXPECT_TRUE(got.body.empty());
            // cpp-httplib itself refuses most malformed headers, without a Content-Range.
            const std::string contentRange = got.header("Content-Range");
            EXPECT_TRUE(contentRange == "bytes */" + size || contentRange.empty()) << contentRange;
            continue;
        }
        EXPECT_EQ(got.header("Accept-Ranges"), "bytes");
        EXPECT_EQ(got.header("Content-Type"), "video/mp4");
        EXPECT_EQ(got.header("Content-Length"), std::to_string(row.last - row.first + 1));
        if (row.status == 206) {
            EXPECT_EQ(got.header("Content-Range"),
                      "bytes " + std::to_string(row.first) + "-" + std::to_string(row.last) + "/" + size);
        }
        EXPECT_TRUE(got.body == bytes(row.first, row.last));
    }
}

TEST_F(StreamServerTest, AnUnsatisfiableRangeNamesTheSize)
{
    const QString url = publish();
    for (const char* header : {"bytes=654360-", "bytes=99999999-100000000", "bytes=-0"}) {
        const test::Fetched got = fetch(url, range(header));
        EXPECT_EQ(got.status, 416) << header;
        EXPECT_EQ(got.header("Content-Range"), "bytes */" + std::to_string(kSize)) << header;
    }
}

TEST_F(StreamServerTest, HeadSendsTheHeadersAlone)
{
    const QString url = publish();
    const test::Fetched whole = fetch(url, {"HEAD", {}, {}, 0});
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("Content-Length"), std::to_string(kSize));
    EXPECT_EQ(whole.header("Accept-Ranges"), "bytes");
    EXPECT_EQ(whole.header("Content-Type"), "video/mp4");
    EXPECT_TRUE(whole.body.empty());

    const test::Fetched part = fetch(url, {"HEAD", {{"Range", "bytes=-10"}}, {}, 0});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.header("Content-Range"), "bytes " + std::to_string(kSize - 10) + "-" + std::to_string(kSize - 1)
                                                + "/" + std::to_string(kSize));
    EXPECT_EQ(part.header("Content-Length"), "10");
}

TEST_F(StreamServerTest, RefusesHostHeadersOtherThanItsOwnLoopbackAddress)
{
    const QString url = publish();
    const std::string port = std::to_string(m_server.port());
    const std::pair<std::string, int> rows[] = {
        {"127.0.0.1:" + port, 200},
        {"localhost:" + port, 200},
        {"LOCALHOST:" + port, 200},
        {"evil.example:" + port, 403},     // a rebound DNS name
        {"127.0.0.1:1", 403},              // another port
        {"127.0.0.1", 403},
        {"127.0.0.1:" + port + ".evil.example", 403},
        {"", 403},
    };
    for (const auto& [host, status] : rows) {
        SCOPED_TRACE("Host: " + host);
        const test::Fetched got = fetch(url, {"GET", {{"Host", host}, {"Range", "bytes=0-9"}}, {}, 0});
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.status, status == 200 ? 206 : status);
        EXPECT_EQ(got.body, status == 200 ? bytes(0, 9) : std::string());
    }
}

TEST_F(StreamServerTest, ServesTheStreamsOwnFileAndNothingElse)
{
    const QString url = publish();
    const std::string token = url.section('/', 3, 3).toStdString();
    ASSERT_EQ(token.size(), 32u);
    EXPECT_NE(token, publish().section('/', 3, 3).toStdString());   // a new token per stream

    EXPECT_EQ(fetch(url, {"GET", {}, "/0123456789abcdef0123456789abcdef/clip.mp4", 0}).status, 404);
    EXPECT_EQ(fetch(url, {"GET", {}, "/../../etc/hostname", 0}).status, 404);
    EXPECT_EQ(fetch(url, {"GET", {}, "/", 0}).status, 404);
    // Whatever follows the token, only the stream's file can come back.
    const test::Fetched escaped = fetch(url, {"GET", {{"Range", "bytes=0-9"}}, "/" + token + "/../../../etc/hostname", 0});
    EXPECT_TRUE(escaped.status == 404 || escaped.body == bytes(0, 9)) << escaped.status;
}

TEST_F(StreamServerTest, ChoosesTheContentTypeByExtension)
{
    const std::pair<const char*, const char*> rows[] = {
        {"a.mkv", "video/x-matroska"}, {"A.MKV", "video/x-matroska"}, {"a.mp4", "video/mp4"},
        {"a.avi", "video/x-msvideo"},  {"a.txt", "application/octet-stream"}, {"mkv", "application/octet-stream"},
    };
    for (const auto& [name, type] : rows)
        EXPECT_EQ(StreamServer::contentType(name), type) << name;
}

TEST_F(StreamServerTest, ARequestWaitsForItsPieceAndThenGetsIt)
{
    const QString url = publish({5});
    const std::int64_t first = 5 * kPiece + 10;
    auto pending = fetchAsync(url, range("bytes=" + std::to_string(first) + "-" + std::to_string(first + 99)));
    ASSERT_TRUE(waitUntil([&] { return openReaders() == 1; }));
    EXPECT_NE(pending.wait_for(std::chrono::seconds(0)), std::future_status::ready);

    m_source->pieceFinished(5);
    ASSERT_TRUE(test::await(pending));
    const test::Fetched got = pending.get();
    EXPECT_EQ(got.status, 206);
    EXPECT_TRUE(got.body == bytes(first, first + 99));
}

TEST_F(StreamServerTest, ReadersWaitingForDifferentPiecesAreServedIndependently)
{
    const QString url = publish({2, 7});
    auto early = fetchAsync(url, range("bytes=" + std::to_string(2 * kPiece) + "-" + std::to_string(2 * kPiece + 9)));
    auto late = fetchAsync(url, range("bytes=" + std::to_string(7 * kPiece) + "-"));
    ASSERT_TRUE(waitUntil([&] { return openReaders() == 2; }));

    m_source->pieceFinished(7);
    ASSERT_TRUE(test::await(late));
    EXPECT_TRUE(late.get().body == bytes(7 * kPiece, kSize - 1));
    EXPECT_NE(early.wait_for(std::chrono::seconds(0)), std::future_status::ready);

    m_source->pieceFinished(2);
    ASSERT_TRUE(test::await(early));
    EXPECT_TRUE(early.get().body == bytes(2 * kPiece, 2 * kPiece + 9));
}

TEST_F(StreamServerTest, AClientThatHangsUpMidBodyFreesItsWorker)
{
    // Piece 3 comes, piece 4 never does: the client leaves while the server waits for it.
    const QString url = publish({4});
    FetchOptions options = range("bytes=" + std::to_string(3 * kPiece) + "-");
    options.hangUpAfter = 1;
    auto pending = fetchAsync(url, options);
    ASSERT_TRUE(test::await(pending));
    const test::Fetched got = pending.get();
    EXPECT_FALSE(got.ok);
    EXPECT_FALSE(got.body.empty());
    EXPECT_TRUE(waitUntil([&] { return openReaders() == 0; }));
}

TEST_F(StreamServerTest, WithdrawingAStreamEndsTheRequestsThatWait)
{
    const QString url = publish({0});
    auto pending = fetchAsync(url);
    ASSERT_TRUE(waitUntil([&] { return openReaders() == 1; }));

    m_server.withdraw(url.toStdString());
    ASSERT_TRUE(test::await(pending));
    EXPECT_FALSE(pending.get().ok);   // the body was cut short
    EXPECT_TRUE(waitUntil([&] { return openReaders() == 0; }));
    EXPECT_EQ(fetch(url, range("bytes=0-0")).status, 404);
}

} // namespace
} // namespace velmor
