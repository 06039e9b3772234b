#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "engine/stream_controller.h"
#include "engine/stream_source.h"

// The stream states as the feed reports them, driven by pieces and readers by hand.
// The torrent handle is empty: its calls fail and the controller carries on.

namespace velmor {
namespace {

constexpr std::int64_t MiB = 1 << 20;

class StreamControllerTest : public ::testing::Test {
protected:
    StreamControllerTest()
        : m_source(std::make_shared<StreamSource>(
            lt::torrent_handle(), FileLayout{"/nonexistent/film.mkv", "film.mkv", 16 * MiB, 0, static_cast<int>(MiB)},
            std::vector<bool>(16, false)))
        , m_deadlines(std::make_shared<PieceDeadlines>(lt::torrent_handle()))
        , m_controller(3, 0, 0, m_source, lt::torrent_handle(), m_deadlines, "http://127.0.0.1:1/t/film.mkv",
                       500 * MiB)
    {
        m_status.state = lt::torrent_status::downloading;
        m_controller.retarget(true);
    }

    StreamSnapshot snapshot() { return m_controller.snapshot(&m_status); }

    // Whether some reader is blocked on `piece` within a generous bound.
    bool awaiting(int piece) const
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < giveUp) {
            const std::vector<int> awaited = m_source->readers().awaited;
            if (std::find(awaited.begin(), awaited.end(), piece) != awaited.end())
                return true;
            std::this_thread::yield();
        }
        return false;
    }

    void finish(std::initializer_list<int> pieces)
    {
        for (int piece : pieces)
            m_source->pieceFinished(piece);
    }

    std::shared_ptr<StreamSource> m_source;
    std::shared_ptr<PieceDeadlines> m_deadlines;
    StreamController m_controller;
    lt::torrent_status m_status;
};

TEST_F(StreamControllerTest, IsIdleUntilJudgedAndWhileTheTorrentChecks)
{
    EXPECT_EQ(m_controller.snapshot(nullptr).state, StreamState::Idle);
    m_status.state = lt::torrent_status::checking_files;
    EXPECT_EQ(snapshot().state, StreamState::Idle);
}

TEST_F(StreamControllerTest, BuffersUntilTheStartUpPiecesAreThere)
{
    EXPECT_EQ(snapshot().state, StreamState::Buffering);
    finish({0, 1, 2, 3});
    EXPECT_EQ(snapshot().state, StreamState::Buffering);   // the last MiB is still missing
    finish({15});
    const StreamSnapshot ready = snapshot();
    EXPECT_EQ(ready.state, StreamState::Ready);
    EXPECT_EQ(ready.bufferedPieces, 5);
    EXPECT_EQ(ready.neededPieces, 16);
    EXPECT_DOUBLE_EQ(ready.bufferFraction, 5.0 / 16);
    EXPECT_EQ(ready.id, 3);
}

TEST_F(StreamControllerTest, AJumpOfTheReadHeadSeeksUntilTheNewPlaceIsReady)
{
    finish({0, 1, 2, 3, 15});
    const int reader = m_source->openReader(0);         // the player starts at the start
    m_controller.retarget();
    EXPECT_EQ(snapshot().state, StreamState::Ready);

    m_source->moveReader(reader, 10 * MiB);             // the player seeks
    m_controller.retarget();
    const StreamSnapshot seeking = snapshot();
    EXPECT_EQ(seeking.state, StreamState::Seeking);
    EXPECT_EQ(seeking.readHead, 10 * MiB);
    EXPECT_EQ(seeking.neededPieces, 7);                 // 10 to 15, and the first edge

    finish({10, 11, 12});
    EXPECT_EQ(snapshot().state, StreamState::Seeking);
    finish({13});
    EXPECT_EQ(snapshot().state, StreamState::Ready);

    m_source->moveReader(reader, 11 * MiB);             // reading on is no jump
    m_controller.retarget();
    EXPECT_EQ(snapshot().state, StreamState::Buffering);
    finish({14});
    EXPECT_EQ(snapshot().state, StreamState::Ready);
}

TEST_F(StreamControllerTest, AFastReaderPassingPiecesThatAreThereIsNoJump)
{
    finish({0, 1, 2, 3, 4, 5, 6, 7, 8, 15});
    const int reader = m_source->openReader(0);
    m_controller.retarget();
    m_source->moveReader(reader, 9 * MiB);               // it read 9 MiB between two looks
    m_controller.retarget();
    EXPECT_EQ(snapshot().state, StreamState::Buffering);
    EXPECT_EQ(snapshot().readHead, 9 * MiB);
}

TEST_F(StreamControllerTest, ATailProbeDuringPlaybackLeavesThePlaybackPlanInPlace)
{
    const int playback = m_source->openReader(0);
    m_source->moveReader(playback, 3 * MiB);             // the player has read 3 MiB
    m_controller.retarget();
    const StreamPolicy::Plan before = m_controller.plan();
    const std::set<int> deadlinesBefore = m_controller.deadlines();

    const int probe = m_source->openReader(15 * MiB + 100);   // it looks at the index
    m_source->moveReader(probe, 15 * MiB + 4096);
    m_controller.retarget();
    const StreamPolicy::Plan& during = m_controller.plan();
    EXPECT_EQ(during.window, before.window);
    EXPECT_EQ(during.needed, before.needed);
    for (const StreamPolicy::Urgent& urgent : before.urgent) {
        if (urgent.piece == 15)
            continue;   // the last MiB: an edge, and now the probe's piece too
        const auto kept = std::find(during.urgent.begin(), during.urgent.end(), urgent);
        EXPECT_NE(kept, during.urgent.end()) << "piece " << urgent.piece;
        EXPECT_TRUE(m_controller.deadlines().contains(urgent.piece)) << urgent.piece;
    }
    EXPECT_TRUE(std::includes(m_controller.deadlines().begin(), m_controller.deadlines().end(),
                              deadlinesBefore.begin(), deadlinesBefore.end()));
    // The probe's own piece comes first.
    const auto probePiece = std::find_if(during.urgent.begin(), during.urgent.end(),
                                         [](const auto& u) { return u.piece == 15; });
    ASSERT_NE(probePiece, during.urgent.end());
    EXPECT_EQ(probePiece->deadlineMs, 0);
    EXPECT_EQ(probePiece->priority, StreamPolicy::kTopPriority);
    const StreamSnapshot snap = snapshot();
    EXPECT_EQ(snap.readHead, 3 * MiB);
    EXPECT_NE(snap.state, StreamState::Seeking);

    // The probe ends; playback reads on: still no jump.
    m_source->closeReader(probe);
    m_source->moveReader(playback, 4 * MiB);
    m_controller.retarget();
    EXPECT_EQ(snapshot().readHead, 4 * MiB);
    EXPECT_NE(snapshot().state, StreamState::Seeking);
}

TEST_F(StreamControllerTest, ASeekOnASecondConnectionHoldsOnlyItsOwnDeadlinesUntilItHasItsPieces)
{
    struct Case {
        bool alone;
        int probePiece;
    };
    for (const Case c : {Case{true, 12}, Case{false, 11}}) {
        SCOPED_TRACE(c.alone ? "alone on its torrent" : "beside another stream");
        m_controller.setAlone(c.alone);
        const int playback = m_source->openReader(0);
        m_source->moveReader(playback, 3 * MiB);   // the player reads on at 3 MiB
        m_controller.retarget();
        const std::set<int> playing = m_controller.deadlines();
        EXPECT_TRUE(playing.contains(3));

        // The player seeks on a new connection and keeps the old one reading.
        const int probe = m_source->openReader(c.probePiece * MiB);
        auto waited = std::async(std::launch::async, [&] {
            return m_source->waitForPiece(probe, c.probePiece * MiB, [] { return false; });
        });
        ASSERT_TRUE(awaiting(c.probePiece));
        m_controller.retarget();
        EXPECT_EQ(m_controller.plan().seek, std::vector<int>{c.probePiece});
        if (c.alone) {   // its piece alone
            EXPECT_EQ(m_controller.deadlines(), std::set<int>{c.probePiece});
        } else {         // another stream's requests are not to be cancelled: the plan stays whole
            EXPECT_TRUE(std::includes(m_controller.deadlines().begin(), m_controller.deadlines().end(),
                                      playing.begin(), playing.end()));
        }

        finish({c.probePiece});
        EXPECT_EQ(waited.get(), StreamSource::Wait::Ready);
        m_source->closeReader(probe);
        m_controller.retarget();
        EXPECT_TRUE(m_controller.plan().seek.empty());
        if (c.alone) {   // the player's deadlines are back
            EXPECT_EQ(m_controller.deadlines(), (std::set<int>{0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15}));
        }
        m_source->closeReader(playback);
    }
}

TEST_F(StreamControllerTest, PlaceholderDeadlinesOutliveTheDeadlinesAhead)
{
    const int playback = m_source->openReader(0);
    m_controller.retarget();
    // Pieces 0 to 7 and the last hold deadlines; 8 and 9 are the placeholders.
    EXPECT_EQ(m_controller.deadlines(), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15}));
    // Every deadline ahead has finished: the placeholders are still there, and move on.
    finish({0, 1, 2, 3, 4, 5, 6, 7, 8, 15});
    m_source->moveReader(playback, 1 * MiB);
    m_controller.retarget();
    EXPECT_EQ(m_controller.deadlines(), (std::set<int>{9, 10}));
    m_controller.release();
    EXPECT_TRUE(m_controller.deadlines().empty());
}

TEST_F(StreamControllerTest, AStreamLeavingAPieceLeavesItsDeadlineToAnotherStreamOfTheTorrent)
{
    // The same file streamed a second time (another player), on the same torrent.
    auto otherSource = std::make_shared<StreamSource>(lt::torrent_handle(), m_source->layout(),
                                                      std::vector<bool>(16, false));
    StreamController other(4, 0, 0, otherSource, lt::torrent_handle(), m_deadlines, "http://127.0.0.1:1/t/2", 500 * MiB);
    const int first = m_source->openReader(0);
    otherSource->openReader(0);
    m_controller.retarget();
    other.retarget();
    const std::set<int> start{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15};
    EXPECT_EQ(m_deadlines->held(), start);
    EXPECT_EQ(m_deadlines->holders(5), (std::set<int>{3, 4}));
    // The fetch before the streams held the first piece too; letting it go leaves theirs.
    m_deadlines->hold(PieceDeadlines::kPrefetch, 0, 0);
    m_deadlines->releaseAll(PieceDeadlines::kPrefetch);
    EXPECT_EQ(m_deadlines->holders(0), (std::set<int>{3, 4}));
    EXPECT_EQ(m_deadlines->held(), start);

    // The first player seeks away: the pieces the other still wants keep their deadlines.
    m_source->moveReader(first, 12 * MiB);
    m_controller.retarget();
    EXPECT_FALSE(m_controller.deadlines().contains(5));
    EXPECT_EQ(m_deadlines->holders(5), (std::set<int>{4}));
    for (int piece : start)
        EXPECT_TRUE(m_deadlines->held().contains(piece)) << piece;

    // The other stream ends: only the first one's pieces are left, and then none.
    other.release();
    EXPECT_EQ(m_deadlines->held(), m_controller.deadlines());
    EXPECT_FALSE(m_deadlines->held().contains(5));
    m_controller.release();
    EXPECT_TRUE(m_deadlines->held().empty());
}

TEST_F(StreamControllerTest, ReportsErrorsOfTheTorrentAndOfTheDisk)
{
    m_status.errc = lt::errors::make_error_code(lt::errors::file_too_short);
    EXPECT_EQ(snapshot().state, StreamState::Error);

    m_status.errc.clear();
    finish({0});
    char byte = 0;
    EXPECT_EQ(m_source->read(0, &byte, 1), -1);          // the file is not on disk
    EXPECT_EQ(snapshot().state, StreamState::Error);
}

} // namespace
} // namespace velmor
