/*
 * Tests an HTTP server that streams a file from disk while the test decides which of its pieces
 * are present, checking range answers, Host and size limits, connection limits, and reads that
 * block until a piece arrives. Each test first calls publish to wrap the fixture's file in a
 * StreamSource with a chosen piece bitmap and get back a tokenised URL, then fetches it through
 * the shared test helpers. A request for a missing piece shows up as a reader in the source; tests
 * wait for openReaders to reach the expected count before calling pieceFinished or withdraw, so
 * the change reliably lands while the request is blocked.
 */
#include <algorithm>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "engine/stream_server.h"
#include "engine/stream_source.h"
#include "engine/support/http_fetch.h"
#include "engine/support/raw_client.h"

// The server over a plain file whose pieces the test marks as present or missing: no
// torrent, so waiting, arriving pieces and hang-ups happen exactly when the test says.

namespace velmor {
namespace {

using test::fetch;
using test::fetchAsync;
using test::FetchOptions;
using test::waitUntil;
using namespace std::chrono_literals;

// Ten pieces of 64 KiB (65536 bytes) each; the rows below hard-code offsets derived from these two
// numbers.
constexpr int kPiece = 64 << 10;
constexpr int kPieces = 10;
// 10 * 65536 - 1000 = 654360 bytes, so the last byte is at 654359 and piece 9 holds only 64536
// bytes.
constexpr std::int64_t kSize = kPieces * kPiece - 1000;   // the last piece is short

// Every test gets its own temporary directory, a freshly written clip.mp4 of random bytes and a
// started server on a loopback port.
class StreamServerTest : public ::testing::Test {
protected:
    // The file is written before the server starts, and publish is called later by each test.
    void SetUp() override
    {
        m_data = randomBytes(kSize);
        writeFile("clip.mp4", m_data);
        m_server.start();
    }

    // The generator is seeded with the same constant on every call, so the bytes are the same from
    // run to run and a mismatch can be reproduced.
    static QByteArray randomBytes(std::int64_t size)
    {
        std::mt19937 random(7);
        QByteArray data(size, Qt::Uninitialized);
        for (char& byte : data)
            byte = static_cast<char>(random() & 0xff);
        return data;
    }

    void writeFile(const char* name, const QByteArray& data)
    {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(data), data.size());
    }

    // Publishes the file with every piece present but `missing`.
    QString publish(std::vector<int> missing = {}, const char* name = "clip.mp4", std::int64_t size = kSize,
                    int pieceLength = kPiece)
    {
        // Fields not set here keep their defaults, so a published file starts at offset 0 of its
        // torrent.
        FileLayout layout;
        layout.path = m_dir.filePath(QString::fromLatin1(name)).toStdString();
        layout.name = name;
        layout.size = size;
        layout.pieceLength = pieceLength;
        // One flag per piece, rounded up: (654360 + 65535) / 65536 = 10 flags for the default
        // clip, 16 for the 16 MiB film in 1 MiB pieces.
        std::vector<bool> have(static_cast<std::size_t>((size + pieceLength - 1) / pieceLength), true);
        // Each entry of missing must be a valid piece index below the flag count; nothing here
        // checks it.
        for (int piece : missing)
            have[piece] = false;
        // A default-constructed torrent handle: only the bitmap and later pieceFinished calls
        // decide what can be read. Each call replaces m_source, so openReaders and pieceFinished
        // act on the most recent stream.
        m_source = std::make_shared<StreamSource>(lt::torrent_handle(), layout, have);
        return QString::fromStdString(m_server.publish(m_source));
    }

    // The encoded path of a published URL, for request lines that the raw client writes by hand.
    std::string pathOf(const QString& url) const { return QUrl(url).path(QUrl::FullyEncoded).toStdString(); }
    // The one Host value that the accepting rows below expect over HTTP/1.1.
    std::string hostLine() const { return "Host: 127.0.0.1:" + std::to_string(m_server.port()) + "\r\n"; }

    // Inclusive on both ends, as HTTP byte ranges are: bytes(0, 9) is ten bytes.
    std::string bytes(std::int64_t first, std::int64_t last) const
    {
        return m_data.mid(first, last - first + 1).toStdString();
    }

    // Counts the reader positions the source holds; a request that is blocked on a piece or still
    // sending a body is one of them.
    std::size_t openReaders() const { return m_source->readers().positions.size(); }

    // A GET carrying only the given Range header.
    static FetchOptions range(const std::string& value) { return {"GET", {{"Range", value}}, {}, 0}; }

    QTemporaryDir m_dir;
    QByteArray m_data;
    StreamServer m_server;
    std::shared_ptr<StreamSource> m_source;
};

struct RangeRow {
    // Both first and last are inclusive byte offsets into m_data.
    const char* range;           // nullptr: no Range header
    int status;
    std::int64_t first, last;    // the expected body, inclusive; for 416 unused
};

// Covers suffix, open-ended and over-long ranges, multiple ranges (only the first is served), a
// unit in any letter case, and headers that are ignored so the whole file comes back with 200.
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
        {"Bytes=0-99", 206, 0, 99},                               // the unit in any case
        {"BYTES=-10", 206, kSize - 10, kSize - 1},
        {"bytes=654360-", 416, 0, 0},                             // starts at the end
        {"bytes=99999999-100000000", 416, 0, 0},
        {"pages=1-2", 200, 0, kSize - 1},                         // another unit: ignored
        {"bytes=300-200", 200, 0, kSize - 1},                     // malformed ones: ignored
        {"bytes=abc", 200, 0, kSize - 1},
        {"bytes=--5", 200, 0, kSize - 1},
    };
    // Ties the hard-coded 654359 in that row to kSize - 1, so a change to kPiece or kPieces fails
    // here first.
    ASSERT_EQ(rows[4].first, 654359);
    for (const RangeRow& row : rows) {
        SCOPED_TRACE(row.range ? row.range : "no Range");
        const test::Fetched got = fetch(url, row.range ? range(row.range) : FetchOptions{});
        ASSERT_TRUE(got.ok);
        EXPECT_EQ(got.status, row.status);
        // An unsatisfiable range gets no body, only the total size in Content-Range.
        if (row.status == 416) {
            EXPECT_TRUE(got.body.empty());
            EXPECT_EQ(got.header("Content-Range"), "bytes */" + size);
            continue;
        }
        EXPECT_EQ(got.header("Accept-Ranges"), "bytes");
        EXPECT_EQ(got.header("Content-Type"), "video/mp4");
        EXPECT_EQ(got.header("Content-Length"), std::to_string(row.last - row.first + 1));
        // A 206 names the served span and the total size; a plain 200 must not carry Content-Range
        // at all.
        if (row.status == 206) {
            EXPECT_EQ(got.header("Content-Range"),
                      "bytes " + std::to_string(row.first) + "-" + std::to_string(row.last) + "/" + size);
        } else {
            EXPECT_FALSE(got.headers.count("Content-Range"));
        }
        EXPECT_TRUE(got.body == bytes(row.first, row.last));
    }
}

TEST_F(StreamServerTest, AnUnsatisfiableRangeNamesTheSize)
{
    const QString url = publish();
    // A suffix of zero bytes is unsatisfiable too, just like a start at or past the end.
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

    // A HEAD with a range reports the same 206 headers as the GET would, while sending no body.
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
    // Accepted hosts are the loopback address or localhost, in any case, with the server's exact
    // port; anything else is 403, including a value that merely begins with the right address and
    // port.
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
        // An accepted request carries a Range, so it is answered 206 with ten bytes; a refused one
        // gets no body.
        EXPECT_EQ(got.status, status == 200 ? 206 : status);
        EXPECT_EQ(got.body, status == 200 ? bytes(0, 9) : std::string());
    }
}

TEST_F(StreamServerTest, AnHttp10PlayerMaySendNoHost)
{
    const QString url = publish();
    // With no Host line at all, HTTP/1.0 is served and HTTP/1.1 is refused.
    const std::pair<const char*, int> rows[] = {{"HTTP/1.0", 206}, {"HTTP/1.1", 403}};
    for (const auto& [version, status] : rows) {
        SCOPED_TRACE(version);
        test::RawClient client(m_server.port());
        ASSERT_TRUE(client.send("GET " + pathOf(url) + " " + version
                                + "\r\nRange: bytes=0-9\r\nConnection: close\r\n\r\n"));
        std::string received;
        ASSERT_TRUE(client.receiveAll(received, 20s));
        const test::RawResponse response = test::splitResponse(received);
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.body, status == 206 ? bytes(0, 9) : std::string());
    }
}

// A request head longer than the server takes (16 KiB) is answered 431 before the connection
// closes; one just under the limit is served.
TEST_F(StreamServerTest, ARequestHeadOverTheLimitIsAnswered431)
{
    const QString url = publish();
    // Fields of 1 KiB each: the library refuses a single line over 8 KiB on its own.
    const std::pair<int, int> rows[] = {{12, 206}, {20, 431}};
    for (const auto& [fields, status] : rows) {
        SCOPED_TRACE(fields);
        std::string padding;
        for (int i = 0; i < fields; ++i)
            padding += "X-Padding-" + std::to_string(i) + ": " + std::string(1000, 'a') + "\r\n";
        test::RawClient client(m_server.port());
        ASSERT_TRUE(client.send("GET " + pathOf(url) + " HTTP/1.1\r\n" + hostLine() + padding
                                + "Range: bytes=0-9\r\nConnection: close\r\n\r\n"));
        std::string received;
        ASSERT_TRUE(client.receiveAll(received, 20s));
        EXPECT_EQ(test::splitResponse(received).status, status);
    }
}

TEST_F(StreamServerTest, ServesTheStreamsOwnFileAndNothingElse)
{
    const QString url = publish();
    const std::string token = url.section('/', 3, 3).toStdString();
    ASSERT_EQ(token.size(), 32u);
    EXPECT_NE(token, publish().section('/', 3, 3).toStdString());   // a new token per stream

    // A well-formed token that was never published is 404, the same as a path that escapes upward
    // or the bare root.
    EXPECT_EQ(fetch(url, {"GET", {}, "/0123456789abcdef0123456789abcdef/clip.mp4", 0}).status, 404);
    EXPECT_EQ(fetch(url, {"GET", {}, "/../../etc/hostname", 0}).status, 404);
    EXPECT_EQ(fetch(url, {"GET", {}, "/", 0}).status, 404);
    // Whatever follows the token, only the stream's file can come back.
    const test::Fetched escaped = fetch(url, {"GET", {{"Range", "bytes=0-9"}}, "/" + token + "/../../../etc/hostname", 0});
    // Either outcome is accepted: a 404, or the first ten bytes of the published file.
    EXPECT_TRUE(escaped.status == 404 || escaped.body == bytes(0, 9)) << escaped.status;
}

TEST_F(StreamServerTest, NeverReadsThroughALinkInPlaceOfTheFile)
{
    // link.mp4 is a symbolic link to the real clip; publishing it by name must not yield any of
    // the target's bytes.
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("clip.mp4")), m_dir.filePath(QStringLiteral("link.mp4"))));
    const QString url = publish({}, "link.mp4");
    const test::Fetched got = fetch(url, range("bytes=0-9"));
    EXPECT_FALSE(got.ok);
    EXPECT_TRUE(got.body.empty());
}

TEST_F(StreamServerTest, ChoosesTheContentTypeByExtension)
{
    // The extension is matched without regard to case, and a name with no dot, like "mkv", falls
    // back to application/octet-stream.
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
    // 5 * 65536 + 10 = 327690, inside piece 5, which was published as missing.
    const std::int64_t first = 5 * kPiece + 10;
    auto pending = fetchAsync(url, range("bytes=" + std::to_string(first) + "-" + std::to_string(first + 99)));
    // One reader means the request has reached the server and is blocked; the zero-length wait
    // confirms it has not finished early.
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
    // The early request needs only piece 2, while the late one runs from piece 7 to the end;
    // releasing 7 must finish the late one and leave the early one waiting.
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
    // Piece 3 is present and piece 4 missing, so the server sends piece 3 and then blocks;
    // hangUpAfter makes the client leave partway.
    FetchOptions options = range("bytes=" + std::to_string(3 * kPiece) + "-");
    options.hangUpAfter = 1;
    auto pending = fetchAsync(url, options);
    ASSERT_TRUE(test::await(pending));
    const test::Fetched got = pending.get();
    EXPECT_FALSE(got.ok);
    // Some of piece 3 arrived before the client left, and the reader count falling back to zero
    // shows the blocked server side let go of its reader.
    EXPECT_FALSE(got.body.empty());
    EXPECT_TRUE(waitUntil([&] { return openReaders() == 0; }));
}

// Threads of this process now (the server runs one per connection).
int processThreads()
{
    // Reads the Threads line of the Linux proc status file; without it the result is -1 on both
    // calls, so the later thread check passes trivially.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

TEST_F(StreamServerTest, ThirtyTwoReadersOfOneStreamWhileItArrives)
{
    // 32 readers at once, each from its own offset past the first piece, while the pieces
    // arrive one by one; every fourth hangs up after its first bytes. The others get exactly
    // the file's bytes, and afterwards no reader and no connection thread is left.
    const int threadsBefore = processThreads();
    std::vector<int> missing;
    for (int piece = 1; piece < kPieces; ++piece)
        missing.push_back(piece);
    const QString url = publish(missing);
    constexpr int kReaders = 32;
    std::vector<std::int64_t> firsts;
    std::vector<std::future<test::Fetched>> pending;
    for (int i = 0; i < kReaders; ++i) {
        // The step is (654360 - 65536) / 32 = 18400, so offsets run from 65536 up to 65536 + 31 *
        // 18400 = 635936, all past piece 0 and so all initially blocked.
        firsts.push_back(kPiece + i * ((kSize - kPiece) / kReaders));
        FetchOptions options = range("bytes=" + std::to_string(firsts.back()) + "-");
        // Readers 3, 7, 11, ... 31 hang up: 8 of the 32.
        if (i % 4 == 3)
            options.hangUpAfter = 1;
        pending.push_back(fetchAsync(url, options));
    }
    // All 32 readers must be registered before any piece finishes, so each one starts out blocked
    // rather than racing ahead.
    ASSERT_TRUE(waitUntil([&] { return openReaders() == kReaders; }));
    for (int piece = 1; piece < kPieces; ++piece)
        m_source->pieceFinished(piece);

    for (int i = 0; i < kReaders; ++i) {
        ASSERT_TRUE(test::await(pending[i])) << i;
        const test::Fetched got = pending[i].get();
        if (i % 4 == 3) {
            EXPECT_FALSE(got.ok) << i;
            continue;
        }
        EXPECT_EQ(got.status, 206) << i;
        EXPECT_TRUE(got.body == bytes(firsts[i], kSize - 1)) << i;
    }
    EXPECT_TRUE(waitUntil([&] { return openReaders() == 0; }));
    // Connection threads are released after their responses end, so the count returns to no more
    // than before the test.
    EXPECT_TRUE(waitUntil([&] { return processThreads() <= threadsBefore; }))
        << processThreads() << " threads, " << threadsBefore << " before";
}

TEST_F(StreamServerTest, APausedPlayerKeepsItsResponseAndOneThatLeavesFreesIt)
{
    // Larger than the socket buffers of both ends, so the server has to wait for the player.
    constexpr std::int64_t kFilm = 16 << 20;
    const QByteArray film = randomBytes(kFilm);
    writeFile("film.mkv", film);
    // 16 MiB in 1 MiB pieces, all present, so only the player's reading pace limits the response.
    const QString url = publish({}, "film.mkv", kFilm, 1 << 20);

    enum class Then { ReadsOn, Leaves, IsWithdrawn };
    struct Row {
        const char* what;
        std::chrono::seconds pause;
        Then then;
    };
    const Row rows[] = {
        {"pauses for 10 s and reads on", 10s, Then::ReadsOn},
        {"leaves while the server waits for it", 0s, Then::Leaves},
        {"pauses while its stream is withdrawn", 0s, Then::IsWithdrawn},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::RawClient player(m_server.port(), 64 << 10);
        ASSERT_TRUE(player.send("GET " + pathOf(url) + " HTTP/1.1\r\n" + hostLine() + "Connection: close\r\n\r\n"));
        std::string received;
        // Takes the first 1 MiB, then stops reading while the server still has most of the body to
        // send.
        ASSERT_TRUE(player.receive(received, 1 << 20, 20s));
        // The player stops reading (its pause is what is tested, not a wait for something).
        std::this_thread::sleep_for(row.pause);
        switch (row.then) {
        case Then::ReadsOn: {
            // After a 10 s pause the rest of the body still arrives intact, so the server did not
            // abandon a response that was stalled that long.
            ASSERT_TRUE(player.receiveAll(received, 60s));
            const test::RawResponse response = test::splitResponse(received);
            EXPECT_EQ(response.status, 200);
            ASSERT_EQ(response.body.size(), static_cast<std::size_t>(kFilm));
            EXPECT_TRUE(response.body == film.toStdString());
            break;
        }
        case Then::Leaves:
            player.close();
            EXPECT_TRUE(waitUntil([&] { return openReaders() == 0; }));
            break;
        case Then::IsWithdrawn:
            m_server.withdraw(url.toStdString());
            EXPECT_TRUE(waitUntil([&] { return openReaders() == 0; }));
            // What was sent before is still there to read; then the response ends short.
            EXPECT_TRUE(player.receiveAll(received, 20s));
            EXPECT_LT(test::splitResponse(received).body.size(), static_cast<std::size_t>(kFilm));
            break;
        }
    }
}

TEST_F(StreamServerTest, SlowRequestHeadsDoNotKeepOutTheStreamsOwnPlayer)
{
    const QString url = publish({5});
    // A full GET that sends pieces 0 to 4 and then blocks on piece 5.
    auto playing = fetchAsync(url);   // the player, waiting for piece 5
    ASSERT_TRUE(waitUntil([&] { return openReaders() == 1; }));

    // Other local processes connect and send half a request head each, then nothing.
    constexpr int kSlow = 200;
    std::vector<std::unique_ptr<test::RawClient>> slow;
    for (int i = 0; i < kSlow; ++i) {
        slow.push_back(std::make_unique<test::RawClient>(m_server.port()));
        // Each slow client sends a request line with a token-shaped path and half a Host line,
        // then nothing.
        ASSERT_TRUE(slow.back()->send("GET /" + std::string(32, 'a') + "/x HTTP/1.1\r\nHost: 127.0"));
    }

    // The player seeks on a new connection and is answered...
    const test::Fetched seek = fetch(url, range("bytes=100-199"));
    EXPECT_EQ(seek.status, 206);
    EXPECT_TRUE(seek.body == bytes(100, 199));
    // ... and its first request carries on when its piece comes.
    m_source->pieceFinished(5);
    ASSERT_TRUE(test::await(playing));
    const test::Fetched played = playing.get();
    EXPECT_TRUE(played.ok);
    EXPECT_TRUE(played.body == m_data.toStdString());

    // The server kept no more connections than its limit: the rest were refused or closed.
    const auto closed = [&] {
        return std::count_if(slow.begin(), slow.end(), [](const auto& client) { return client->closedByServer(); });
    };
    // At least kSlow minus kMaxConnections of the slow clients must end up closed by the server.
    EXPECT_TRUE(waitUntil([&] { return closed() >= kSlow - StreamServer::kMaxConnections; })) << closed();
}

TEST_F(StreamServerTest, WhenEveryConnectionIsServingANewOneIsRefusedAtOnce)
{
    // Piece 5 is missing, so every full GET blocks there and each one keeps its connection slot.
    const QString url = publish({5});
    const std::string request = "GET " + pathOf(url) + " HTTP/1.1\r\n" + hostLine() + "Connection: close\r\n\r\n";
    std::vector<std::unique_ptr<test::RawClient>> readers;
    for (int i = 0; i < StreamServer::kMaxConnections; ++i) {
        readers.push_back(std::make_unique<test::RawClient>(m_server.port()));
        ASSERT_TRUE(readers.back()->send(request));
    }
    ASSERT_TRUE(waitUntil([&] { return openReaders() == static_cast<std::size_t>(StreamServer::kMaxConnections); }));

    test::RawClient excess(m_server.port());
    // The result is not checked, since the server may close the connection before the request is
    // written.
    excess.send(request);
    std::string refused;
    ASSERT_TRUE(excess.receiveAll(refused, 20s));
    // Refused at once: a 503, or closed before it could be read.
    EXPECT_TRUE(test::splitResponse(refused).status == 503 || refused.empty()) << refused;

    // The readers were not disturbed.
    m_source->pieceFinished(5);
    for (const auto& reader : readers) {
        std::string received;
        ASSERT_TRUE(reader->receiveAll(received, 20s));
        EXPECT_TRUE(test::splitResponse(received).body == m_data.toStdString());
    }
}

TEST_F(StreamServerTest, WithdrawingAStreamEndsTheRequestsThatWait)
{
    // Piece 0 is missing, so the request blocks before any body byte; after withdraw, the same URL
    // answers 404.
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
