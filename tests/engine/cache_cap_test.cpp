#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QUrl>

#include <sys/stat.h>

#include "engine/cache_cap.h"
#include "engine/support/engine_fixture.h"
#include "engine/support/raw_client.h"
#include "engine/support/test_swarm.h"

namespace velmor {
namespace {

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t GiB = std::int64_t(1) << 30;

TEST(CacheCap, DropsTheLongestUnusedUntilTheRestFit)
{
    using T = CacheCap::Torrent;
    struct Row {
        const char* what;
        std::vector<T> torrents;   // id, bytes, in use, last use
        std::int64_t cap;
        std::vector<int> dropped;
    };
    const Row rows[] = {
        {"within the cap", {{0, 4 * MiB, false, 1}, {1, 4 * MiB, true, 2}}, 8 * MiB, {}},
        {"the oldest goes first", {{1, 4 * MiB, false, 2}, {0, 4 * MiB, false, 1}, {2, 4 * MiB, true, 3}}, 8 * MiB, {0}},
        {"as many as it takes", {{0, 4 * MiB, false, 1}, {1, 4 * MiB, false, 2}, {2, 4 * MiB, true, 3}}, 5 * MiB, {0, 1}},
        {"one being read stays", {{0, 4 * MiB, true, 1}, {1, 4 * MiB, false, 2}, {2, 4 * MiB, true, 3}}, 8 * MiB, {1}},
        {"in use alone over the cap", {{0, 4 * MiB, true, 1}, {1, 4 * MiB, true, 2}}, 6 * MiB, {}},
        {"nothing to gain from an empty one", {{0, 0, false, 1}, {1, 2 * MiB, false, 2}, {2, 5 * MiB, true, 3}}, 6 * MiB, {1}},
        {"the last use counts, not the id", {{5, MiB, false, 9}, {3, MiB, false, 4}, {7, MiB, true, 10}}, 2 * MiB, {3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(CacheCap::torrentsToDrop(row.torrents, row.cap), row.dropped);
    }
}

TEST(CacheCap, DefaultIsTenGibibytesOrAFifthOfTheFreeSpace)
{
    const std::pair<std::int64_t, std::int64_t> rows[] = {
        {0, 0}, {-1, 0}, {10 * GiB, 2 * GiB}, {50 * GiB, 10 * GiB}, {2000 * GiB, 10 * GiB},
    };
    for (const auto& [free, cap] : rows)
        EXPECT_EQ(CacheCap::defaultCap(free), cap) << free;
}

// What a folder takes on disk.
std::int64_t diskUse(const QString& folder)
{
    std::int64_t bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat status {};
        if (::lstat(QFile::encodeName(it.next()).constData(), &status) == 0)
            bytes += std::int64_t(status.st_blocks) * 512;
    }
    return bytes;
}

class CappedEngineTest : public test::EngineFixture {
protected:
    static constexpr std::int64_t kCap = 6 * MiB;   // one 4 MiB film fits, two do not
    static constexpr qint64 kPreload = 524288000;

    void SetUp() override
    {
        EngineFixture::SetUp();
        EngineConfig config = loopbackConfig(m_dataDir.path());
        config.cacheCapBytes = kCap;
        m_engine.configure(config);
    }

    QString folderOf(int torrentId) const { return QDir(m_dataDir.path()).filePath(QString::number(torrentId)); }
};

// Three films watched one after the other with a cap that holds one: each new one makes
// room by dropping the one watched longest ago, but never one that a player is reading.
TEST_F(CappedEngineTest, ANewTorrentMakesRoomButAStreamBeingReadKeepsItsData)
{
    test::TestSwarm first({.name = "first.mkv"});
    const int a = addAndAwaitFiles(first.magnet());
    const StreamSnapshot streamA = m_engine.streamFile(a, -1, kPreload);
    ASSERT_TRUE(test::fetch(streamA.url).body == first.data().toStdString());
    ASSERT_TRUE(awaitTorrent(a, [](const TorrentSnapshot& t) { return t.progress == 1.0; }));

    // The second is read by a player that waits for a piece no one sends (its seeder is slow
    // and stops before it could have sent it).
    test::TestSwarm second({.name = "second.mkv", .uploadRate = 16 << 10});
    const int b = addAndAwaitFiles(second.magnet());
    second.seeder().stop();
    const StreamSnapshot streamB = m_engine.streamFile(b, -1, kPreload);
    const QUrl urlB(streamB.url);
    test::RawClient player(urlB.port());
    ASSERT_TRUE(player.send("GET " + urlB.path().toStdString() + " HTTP/1.1\r\nHost: 127.0.0.1:"
                            + std::to_string(urlB.port()) + "\r\nRange: bytes=3000000-\r\n\r\n"));
    ASSERT_TRUE(test::waitUntil([&] { return !m_torrents.contains(a); })) << "the first was kept over the cap";
    EXPECT_TRUE(test::waitUntil([&] { return !QFile::exists(folderOf(a)); })) << "its files stayed";
    EXPECT_EQ(test::fetch(streamA.url).status, 404);

    // The third is in use as the newest; the second is read: both stay, over the cap.
    test::TestSwarm third({.name = "third.mkv"});
    const int c = addAndAwaitFiles(third.magnet());
    const StreamSnapshot streamC = m_engine.streamFile(c, -1, kPreload);
    ASSERT_TRUE(test::fetch(streamC.url).body == third.data().toStdString());
    // The poll that publishes the third as complete has judged the cap with it.
    ASSERT_TRUE(awaitTorrent(c, [](const TorrentSnapshot& t) { return t.progress == 1.0; }));
    EXPECT_TRUE(m_torrents.contains(b)) << "a stream being read lost its data";

    // The player lets go: now the second goes, and the folder holds what the cap allows.
    player.close();
    ASSERT_TRUE(test::waitUntil([&] { return !m_torrents.contains(b); }));
    EXPECT_TRUE(test::waitUntil([&] { return !QFile::exists(folderOf(b)); }));
    EXPECT_TRUE(m_torrents.contains(c));
    EXPECT_EQ(QDir(m_dataDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QString::number(c)});
    EXPECT_LE(diskUse(m_dataDir.path()), kCap);
}

} // namespace
} // namespace velmor
