#include <libtorrent/magnet_uri.hpp>

#include <gtest/gtest.h>

#include <QFile>

#include "engine/support/engine_fixture.h"
#include "engine/support/test_swarm.h"

// The engine against a real swarm of libtorrent seeders on 127.0.0.1.

namespace velmor {
namespace {

using test::fetch;
using test::fetchAsync;
using test::FetchOptions;
using test::TestSwarm;
using test::waitUntil;

constexpr qint64 kPreload = 524288000;

FetchOptions range(qint64 first, qint64 last = -1)
{
    const std::string to = last < 0 ? std::string() : std::to_string(last);
    return {"GET", {{"Range", "bytes=" + std::to_string(first) + "-" + to}}, {}, 0};
}

class EngineSwarmTest : public test::EngineFixture {};

TEST_F(EngineSwarmTest, MagnetGivesTheFileListAndTheStreamServesTheFile)
{
    TestSwarm swarm({});
    const int id = addAndAwaitFiles(swarm.magnet());
    EXPECT_EQ(id, 0);
    const QList<TorrentFileEntry> files = m_engine.listFiles(id);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0], (TorrentFileEntry{0, QStringLiteral("movie.mkv"), swarm.data().size(), true}));

    const StreamSnapshot stream = m_engine.streamFile(id, -1, kPreload);
    EXPECT_TRUE(stream.url.startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_TRUE(stream.url.endsWith(QStringLiteral("/movie.mkv")));

    const test::Fetched whole = fetch(stream.url);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("Content-Type"), "video/x-matroska");
    EXPECT_TRUE(whole.body == swarm.data().toStdString());

    const qint64 size = swarm.data().size();
    const std::pair<qint64, qint64> ranges[] = {
        {0, 0}, {0, 65535}, {size / 2 - 1000, size / 2 + 1000}, {size - 1, size - 1}, {size - 100, size - 1},
    };
    for (const auto& [first, last] : ranges) {
        const test::Fetched got = fetch(stream.url, range(first, last));
        EXPECT_EQ(got.status, 206) << first;
        EXPECT_TRUE(got.body == swarm.slice(first, last).toStdString()) << first << "-" << last;
    }
    EXPECT_TRUE(fetch(stream.url, range(size - 300)).body == swarm.slice(size - 300, size - 1).toStdString());
    const test::Fetched suffix = fetch(stream.url, {"GET", {{"Range", "bytes=-4096"}}, {}, 0});
    EXPECT_TRUE(suffix.body == swarm.slice(size - 4096, size - 1).toStdString());
    const test::Fetched multi = fetch(stream.url, {"GET", {{"Range", "bytes=10-19,40-49"}}, {}, 0});
    EXPECT_EQ(multi.header("Content-Range"), "bytes 10-19/" + std::to_string(size));
    EXPECT_TRUE(multi.body == swarm.slice(10, 19).toStdString());
    const test::Fetched past = fetch(stream.url, range(size));
    EXPECT_EQ(past.status, 416);
    EXPECT_EQ(past.header("Content-Range"), "bytes */" + std::to_string(size));
    const test::Fetched head = fetch(stream.url, {"HEAD", {}, {}, 0});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Length"), std::to_string(size));
    EXPECT_TRUE(head.body.empty());
}

TEST_F(EngineSwarmTest, ASeekIsAnsweredBeforeThePiecesBetweenArrive)
{
    // One seeder at 64 KiB/s: the whole 4 MiB would take a minute.
    TestSwarm swarm({.pieceSize = 16 << 10, .seeders = 1, .uploadRate = 64 << 10});
    const int id = addAndAwaitFiles(swarm.magnet());
    const StreamSnapshot stream = m_engine.streamFile(id, -1, kPreload);

    const qint64 size = swarm.data().size();
    const qint64 first = size * 9 / 10;
    const test::Fetched got = fetch(stream.url, range(first, first + 4095));
    ASSERT_EQ(got.status, 206);
    EXPECT_TRUE(got.body == swarm.slice(first, first + 4095).toStdString());

    // Once the next status is in, most of the file is still missing.
    m_torrents.clear();
    ASSERT_TRUE(awaitTorrent(id, [](const TorrentSnapshot&) { return true; }));
    EXPECT_LT(m_torrents.value(id).progress, 0.5);
    EXPECT_TRUE(waitUntil([&] { return m_streams.value(stream.id).readHead >= first; }));
}

TEST_F(EngineSwarmTest, ConcurrentReadersOfOneStreamAreServedTogether)
{
    TestSwarm swarm({.pieceSize = 16 << 10, .seeders = 2, .uploadRate = 512 << 10});
    const int id = addAndAwaitFiles(swarm.magnet());
    const StreamSnapshot stream = m_engine.streamFile(id, -1, kPreload);
    const qint64 size = swarm.data().size();

    // A player's header probe, index read and playback, all at once.
    auto probe = fetchAsync(stream.url, range(0, 16383));
    auto index = fetchAsync(stream.url, range(size - 20000));
    auto playback = fetchAsync(stream.url, range(size / 3, size / 3 + 300000));
    for (auto* pending : {&probe, &index, &playback})
        ASSERT_TRUE(test::await(*pending));
    EXPECT_TRUE(probe.get().body == swarm.slice(0, 16383).toStdString());
    EXPECT_TRUE(index.get().body == swarm.slice(size - 20000, size - 1).toStdString());
    EXPECT_TRUE(playback.get().body == swarm.slice(size / 3, size / 3 + 300000).toStdString());
}

TEST_F(EngineSwarmTest, ASeekOnASecondConnectionWhileThePlayerReadsIsServedAndThePlayerReadsOnExactly)
{
    // Two seeders at 1 MiB/s: the whole 16 MiB takes some 8 s, a 256 KiB piece a fraction;
    // the seek lands well past the 8 MiB of deadlines ahead of the player.
    TestSwarm swarm({.size = 16 << 20, .pieceSize = 256 << 10, .seeders = 2, .uploadRate = 1 << 20});
    const int id = addAndAwaitFiles(swarm.magnet());
    const StreamSnapshot stream = m_engine.streamFile(id, -1, kPreload);
    const qint64 size = swarm.data().size();

    auto playback = fetchAsync(stream.url, range(0));   // a player reading as fast as it gets data
    ASSERT_TRUE(waitUntil([&] { return m_streams.value(stream.id).readHead >= (1 << 20); }));
    const qint64 seek = size * 9 / 10;
    const test::Fetched sought = fetch(stream.url, range(seek, seek + 65535));
    ASSERT_EQ(sought.status, 206);
    EXPECT_TRUE(sought.body == swarm.slice(seek, seek + 65535).toStdString());
    EXPECT_NE(playback.wait_for(std::chrono::seconds(0)), std::future_status::ready);

    // While the seek waited, the rest of the file was passed over; it is all fetched again
    // after it, and the requests cancelled for the seek come again.
    ASSERT_TRUE(test::await(playback, 60000));
    EXPECT_TRUE(playback.get().body == swarm.data().toStdString());
}

TEST_F(EngineSwarmTest, EndStreamEndsARequestThatWaits)
{
    TestSwarm swarm({.pieceSize = 16 << 10, .seeders = 1, .uploadRate = 16 << 10});
    const int id = addAndAwaitFiles(swarm.magnet());
    swarm.seeder().stop();   // no piece arrives from now on
    const StreamSnapshot stream = m_engine.streamFile(id, -1, kPreload);

    const qint64 first = swarm.data().size() / 2;
    auto pending = fetchAsync(stream.url, range(first));
    ASSERT_TRUE(waitUntil([&] { return m_streams.value(stream.id).readHead == first; }));
    EXPECT_NE(pending.wait_for(std::chrono::seconds(0)), std::future_status::ready);

    m_engine.endStream(stream.id);
    ASSERT_TRUE(test::await(pending));
    EXPECT_FALSE(pending.get().ok);
    EXPECT_TRUE(waitUntil([&] { return !m_streams.contains(stream.id); }));
    EXPECT_THROW(m_engine.endStream(stream.id), EngineError);
}

TEST_F(EngineSwarmTest, DropTorrentRemovesItsFiles)
{
    TestSwarm swarm({});
    const int id = addAndAwaitFiles(swarm.magnet());
    const StreamSnapshot stream = m_engine.streamFile(id, -1, kPreload);
    ASSERT_TRUE(awaitTorrent(id, [](const TorrentSnapshot& t) { return t.progress == 1.0; }));
    EXPECT_EQ(m_engine.addLink(swarm.magnet()), id);   // the same torrent keeps its id
    const QString saved = QDir(m_dataDir.path()).filePath(QStringLiteral("%1/movie.mkv").arg(id));
    ASSERT_TRUE(QFile::exists(saved));

    m_engine.dropTorrent(id);
    EXPECT_TRUE(waitUntil([&] { return !m_torrents.contains(id) && !m_streams.contains(stream.id); }));
    EXPECT_TRUE(m_engine.listFiles(id).isEmpty());
    EXPECT_THROW(m_engine.streamFile(id, -1, kPreload), EngineError);
    EXPECT_THROW(m_engine.dropTorrent(id), EngineError);

    // The file and the torrent's own folder go; nothing else is left.
    EXPECT_TRUE(waitUntil([&] { return QDir(m_dataDir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }))
        << QDir(m_dataDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(' ').toStdString();

    // Added again, it is a new torrent with the next id, in a folder of its own, and whole.
    const int again = m_engine.addLink(swarm.magnet());
    EXPECT_EQ(again, id + 1);
    ASSERT_TRUE(waitUntil([&] { return !m_engine.listFiles(again).isEmpty(); }));
    const StreamSnapshot second = m_engine.streamFile(again, -1, kPreload);
    EXPECT_TRUE(fetch(second.url).body == swarm.data().toStdString());
}

TEST_F(EngineSwarmTest, EpisodeBAfterEpisodeAStartsWithItsOwnBytes)
{
    // A ends inside a piece that B starts in: while A streams, B is not wanted, so B's part
    // of that piece goes to libtorrent's part file until B is asked for.
    TestSwarm swarm({.name = "Show",
                     .size = 0,
                     .pieceSize = 32 << 10,
                     .files = {{"e1.mkv", (1 << 20) + 10000}, {"e2.mkv", (1 << 20) + 5000}}});
    const int id = addAndAwaitFiles(swarm.magnet());
    const QList<TorrentFileEntry> files = m_engine.listFiles(id);
    ASSERT_EQ(files.size(), 2);
    // libtorrent lists a folder's files in its own order: A is the first of them.
    const auto bytesOf = [&](const TorrentFileEntry& file) {
        return swarm.fileData(file.name == QStringLiteral("e1.mkv") ? 0 : 1).toStdString();
    };
    const StreamSnapshot a = m_engine.streamFile(id, files[0].index, kPreload);
    const test::Fetched whole = fetch(a.url);
    ASSERT_EQ(whole.status, 200);
    ASSERT_TRUE(whole.body == bytesOf(files[0]));

    m_engine.endStream(a.id);
    const StreamSnapshot b = m_engine.streamFile(id, files[1].index, kPreload);
    const test::Fetched head = fetch(b.url, range(0, 65535));
    ASSERT_EQ(head.status, 206);
    EXPECT_TRUE(head.body == bytesOf(files[1]).substr(0, 65536));
    EXPECT_TRUE(fetch(b.url).body == bytesOf(files[1]));
    EXPECT_TRUE(waitUntil([&] { return m_streams.contains(b.id); }));
    EXPECT_NE(m_streams.value(b.id).state, StreamState::Error);
}

TEST_F(EngineSwarmTest, EpisodesAskedForAfterTheFirstWasFetchedStreamWhole)
{
    // Until a stream asks, only the first episode is wanted; blocks of the others that were
    // on their way by then land in libtorrent's part file, some of them pieces that came
    // only in part. Asking for another episode moves its blocks out of the part file, which
    // must not fail the torrent.
    TestSwarm swarm({.name = "Show.S01",
                     .size = 0,
                     .pieceSize = 32 << 10,
                     .files = {{"Show.S01E01.mkv", 1 << 20}, {"Show.S01E02.mkv", 1 << 20},
                               {"Show.S01E03.mkv", 1 << 20}, {"notes.txt", 4096}}});
    const int id = addAndAwaitFiles(swarm.magnet());
    ASSERT_TRUE(awaitTorrent(id, [](const TorrentSnapshot& t) { return t.state == TorrentState::Seeding; }));

    const QList<TorrentFileEntry> files = m_engine.listFiles(id);
    for (const int episode : {1, 2}) {
        const QString name = QStringLiteral("Show.S01E0%1.mkv").arg(episode + 1);
        const auto file = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.name == name; });
        ASSERT_NE(file, files.end());
        const StreamSnapshot stream = m_engine.streamFile(id, file->index, kPreload);
        EXPECT_TRUE(fetch(stream.url).body == swarm.fileData(episode).toStdString()) << name.toStdString();
        EXPECT_TRUE(waitUntil([&] { return m_streams.contains(stream.id); }));
        EXPECT_NE(m_streams.value(stream.id).state, StreamState::Error) << name.toStdString();
        EXPECT_NE(m_torrents.value(id).state, TorrentState::Error) << m_torrents.value(id).errorText.toStdString();
        m_engine.endStream(stream.id);
    }
}

TEST_F(EngineSwarmTest, SteadyReadingSendsNoCancel)
{
    // Two seeders at 1 MiB/s each; the player reads 1 MiB at a time, each once the download
    // is well ahead of it, as in playback: the deadlines ahead of it have all finished when
    // it moves on, while requests for the rest of the window are in flight.
    constexpr int kMiB = 1 << 20;
    TestSwarm swarm({.size = 24 * kMiB, .pieceSize = 256 << 10, .seeders = 2, .uploadRate = kMiB});
    const int id = addAndAwaitFiles(swarm.magnet());
    const StreamSnapshot stream = m_engine.streamFile(id, -1, kPreload);
    const double size = swarm.data().size();
    // The stream's first deadline may cancel the requests of the slow fetch that ran before
    // it (random pieces of the file): count from the first read on.
    ASSERT_TRUE(fetch(stream.url, range(0, 0)).ok);
    const std::int64_t atStart = swarm.seeder().incomingCancels();
    for (qint64 at = 0; at < 8 * kMiB; at += kMiB) {
        const double ahead = (at + 8 * kMiB + 1) / size;
        ASSERT_TRUE(awaitTorrent(id, [ahead](const TorrentSnapshot& t) { return t.progress >= ahead; })) << at;
        const test::Fetched got = fetch(stream.url, range(at, at + kMiB - 1));
        ASSERT_EQ(got.status, 206);
        ASSERT_TRUE(got.body == swarm.slice(at, at + kMiB - 1).toStdString()) << at;
    }
    EXPECT_LT(m_torrents.value(id).progress, 0.8);   // before libtorrent's end game
    EXPECT_EQ(swarm.seeder().incomingCancels() - atStart, 0);
}

TEST_F(EngineSwarmTest, ABrokenMagnetLinkFailsWithLibtorrentsMessage)
{
    const char* links[] = {
        "",
        "not a magnet link",
        "magnet:?dn=no-hash",
        "magnet:?xt=urn:btih:1234",
        "http://example.com/file.torrent",
    };
    for (const char* link : links) {
        lt::error_code expected;
        lt::parse_magnet_uri(link, expected);
        ASSERT_TRUE(expected) << link;
        try {
            m_engine.addLink(QString::fromUtf8(link));
            ADD_FAILURE() << "accepted " << link;
        } catch (const EngineError& error) {
            EXPECT_EQ(std::string(error.what()), expected.message()) << link;
        }
    }
    EXPECT_TRUE(m_torrents.isEmpty());
    // Nothing was lost: the next good link still gets the first id.
    TestSwarm swarm({});
    EXPECT_EQ(m_engine.addLink(swarm.magnet()), 0);
}

TEST_F(EngineSwarmTest, StreamFileRefusesWhatItCannotServe)
{
    TestSwarm swarm({});
    EXPECT_THROW(m_engine.streamFile(7, -1, kPreload), EngineError);
    const int id = addAndAwaitFiles(swarm.magnet());
    EXPECT_THROW(m_engine.streamFile(id, 1, kPreload), EngineError);
    EXPECT_THROW(m_engine.streamFile(id, -2, kPreload), EngineError);
    EXPECT_NO_THROW(m_engine.streamFile(id, 0, kPreload));
}

TEST_F(EngineSwarmTest, AWrongHostHeaderIsRefused)
{
    TestSwarm swarm({});
    const int id = addAndAwaitFiles(swarm.magnet());
    const StreamSnapshot stream = m_engine.streamFile(id, -1, kPreload);
    const test::Fetched got = fetch(stream.url, {"GET", {{"Host", "attacker.example"}}, {}, 0});
    EXPECT_EQ(got.status, 403);
    EXPECT_TRUE(got.body.empty());
}

// libtorrent drops alerts when its queue is full; a lost file_prio_alert must not leave a
// stream waiting for its file priorities for good.
class EngineWithAFullAlertQueueTest : public test::EngineFixture {
protected:
    EngineConfig engineConfig() const override
    {
        EngineConfig config = test::EngineFixture::engineConfig();
        config.alertQueueSize = 1;   // nearly every alert of a busy moment is lost
        return config;
    }
};

TEST_F(EngineWithAFullAlertQueueTest, StreamsServeTheirFilesWhenAlertsAreLost)
{
    // Two files, each streamed in turn: each stream waits for its own file priority change.
    TestSwarm swarm({.files = {{"a.mkv", 1 << 20}, {"b.mkv", 1 << 20}}});
    const int id = addAndAwaitFiles(swarm.magnet());
    for (int file = 0; file < 2; ++file) {
        const StreamSnapshot stream = m_engine.streamFile(id, file, kPreload);
        const test::Fetched whole = fetch(stream.url);
        EXPECT_EQ(whole.status, 200) << file;
        EXPECT_TRUE(whole.body == swarm.fileData(file).toStdString()) << file;
        m_engine.endStream(stream.id);
    }
}

} // namespace
} // namespace velmor
