/*
 * Tests the torrentFeed and streamFeed signals against a local test swarm. Feeds must arrive on
 * the application's main thread and only when a snapshot changed. A finished stream must report
 * all its pieces buffered. The held ranges of a streamed file must be sorted, disjoint byte ranges
 * of that file alone. A torrent whose peers have gone must show no download rate. EngineFixture
 * supplies the engine, its latest torrent and stream maps, and the wait helpers.
 */
#include <gtest/gtest.h>

#include <QThread>

#include "engine/support/engine_fixture.h"
#include "engine/support/test_swarm.h"

namespace velmor {
namespace {

class EngineFeedTest : public test::EngineFixture {};

TEST_F(EngineFeedTest, FeedsArriveOnTheUiThreadOnlyWhenSomethingChanged)
{
    QList<QMap<int, TorrentSnapshot>> torrentEvents;
    QList<QMap<int, StreamSnapshot>> streamEvents;
    QList<QThread*> threads;
    // Every emission is recorded together with the thread that ran the slot, for the checks after
    // the download.
    QObject::connect(&m_engine, &TorrentEngine::torrentFeed, &m_engine, [&](const auto& torrents) {
        torrentEvents.append(torrents);
        threads.append(QThread::currentThread());
    });
    QObject::connect(&m_engine, &TorrentEngine::streamFeed, &m_engine, [&](const auto& streams) {
        streamEvents.append(streams);
        threads.append(QThread::currentThread());
    });

    test::TestSwarm swarm({});
    const int id = addAndAwaitFiles(swarm.magnet());
    const StreamSnapshot stream = m_engine.streamFile(id, -1, 524288000);
    // A new stream starts Idle, and its needed pieces are the file size divided by the piece size,
    // an exact count in this swarm.
    EXPECT_EQ(stream.state, StreamState::Idle);
    EXPECT_EQ(stream.neededPieces, swarm.data().size() / swarm.pieceSize());
    // The wait reads the recorded feed itself, so the Ready state must have been sent as an event.
    ASSERT_TRUE(test::waitUntil([&] {
        return !streamEvents.isEmpty() && streamEvents.last().value(stream.id).state == StreamState::Ready;
    }));
    ASSERT_TRUE(awaitTorrent(id, [](const TorrentSnapshot& t) { return t.progress == 1.0; }));

    // Every slot ran on the application's main thread.
    for (QThread* thread : threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    // No two consecutive events are equal: a feed is sent only when something changed.
    for (qsizetype i = 1; i < torrentEvents.size(); ++i)
        EXPECT_NE(torrentEvents[i], torrentEvents[i - 1]) << "torrent event " << i;
    for (qsizetype i = 1; i < streamEvents.size(); ++i)
        EXPECT_NE(streamEvents[i], streamEvents[i - 1]) << "stream event " << i;

    const TorrentSnapshot done = torrentEvents.last().value(id);
    EXPECT_TRUE(done.hasMetadata);
    EXPECT_NE(done.state, TorrentState::Error);
    const StreamSnapshot ready = streamEvents.last().value(stream.id);
    EXPECT_EQ(ready.url, stream.url);
    // A Ready stream has every needed piece buffered and a buffer fraction of exactly 1.0.
    EXPECT_EQ(ready.bufferedPieces, ready.neededPieces);
    EXPECT_EQ(ready.bufferFraction, 1.0);
}

TEST_F(EngineFeedTest, TheHeldPartsOfTheStreamedFileFollowItsPieces)
{
    // The middle file shares its first and last pieces with its neighbours, which are not
    // wanted: its held parts are its own bytes only.
    const qint64 size = 300001;
    // The sizes do not fall on piece boundaries, so e2's first and last pieces also hold bytes of
    // e1 and e3.
    test::TestSwarm swarm({.name = "series", .files = {{"e1.mkv", 100000}, {"e2.mkv", int(size)}, {"e3.mkv", 50000}}});
    const int id = addAndAwaitFiles(swarm.magnet());
    QList<QList<HeldRange>> seen;
    QObject::connect(&m_engine, &TorrentEngine::streamFeed, &m_engine, [&](const auto& streams) {
        for (const StreamSnapshot& stream : streams)
            seen.append(stream.heldRanges);
    });
    // Index 1 must be e2, as the file size check below confirms.
    const StreamSnapshot stream = m_engine.streamFile(id, 1, 524288000);
    const QList<HeldRange> whole{{0, size}};
    // The finished file is a single range from 0 to its size, so a range's end is exclusive.
    ASSERT_TRUE(test::waitUntil([&] { return m_streams.value(stream.id).heldRanges == whole; }));
    EXPECT_EQ(m_streams.value(stream.id).fileSize, size);
    // In every feed seen, each range starts after the previous one ended (not even touching it),
    // is non-empty and lies within the file.
    for (const QList<HeldRange>& ranges : seen) {
        qint64 end = -1;
        for (const HeldRange& range : ranges) {
            EXPECT_GT(range.from, end) << "ranges overlap, touch or go backwards";
            EXPECT_LT(range.from, range.to);
            EXPECT_LE(range.to, size);
            end = range.to;
        }
    }
}

TEST_F(EngineFeedTest, ATorrentThatLostItsPeersShowsNoSpeed)
{
    // The upload rate is limited so that a download rate can be seen before the file completes.
    test::TestSwarm swarm({.uploadRate = 512 << 10});
    const int id = addAndAwaitFiles(swarm.magnet());
    const StreamSnapshot stream = m_engine.streamFile(id, -1, 524288000);
    ASSERT_TRUE(awaitTorrent(id, [](const TorrentSnapshot& t) { return t.downloadRate > 0; }));
    swarm.seeder().stop();
    // The status that says the peers have gone is the last one libtorrent posts.
    ASSERT_TRUE(awaitTorrent(id, [](const TorrentSnapshot& t) { return t.peers == 0; }));
    // Once the peers are gone the reported rate is 0, not the last rate that was measured.
    EXPECT_EQ(m_torrents.value(id).downloadRate, 0);
    ASSERT_TRUE(test::waitUntil([&] { return m_streams.contains(stream.id); }));
    // The stream snapshot shows the same zero rate as its torrent.
    EXPECT_EQ(m_streams.value(stream.id).downloadRate, 0);
}

} // namespace
} // namespace velmor
