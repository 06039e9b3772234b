#include <algorithm>

#include <gtest/gtest.h>

#include "engine/stream_policy.h"

namespace velmor {
namespace {

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t kPreload = 500 * MiB;

std::vector<int> span(int first, int last)
{
    std::vector<int> pieces;
    for (int piece = first; piece <= last; ++piece)
        pieces.push_back(piece);
    return pieces;
}

std::vector<int> join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const StreamPolicy::Urgent* urgentOf(const StreamPolicy::Plan& plan, int piece)
{
    for (const StreamPolicy::Urgent& urgent : plan.urgent) {
        if (urgent.piece == piece)
            return &urgent;
    }
    return nullptr;
}

int deadlineOf(const StreamPolicy::Plan& plan, int piece)
{
    const StreamPolicy::Urgent* urgent = urgentOf(plan, piece);
    return urgent ? urgent->deadlineMs : -1;
}

int priorityOf(const StreamPolicy::Plan& plan, int piece)
{
    const StreamPolicy::Urgent* urgent = urgentOf(plan, piece);
    return urgent ? urgent->priority : -1;
}

// A 100 MiB file in 1 MiB pieces, alone in its torrent.
const FileLayout kFilm{"/data/film.mkv", "film.mkv", 100 * MiB, 0, static_cast<int>(MiB)};

StreamPolicy::Plan planAt(const FileLayout& layout, std::int64_t preload, std::int64_t head,
                          std::vector<std::int64_t> probes = {}, std::vector<int> awaited = {},
                          std::int64_t start = StreamPolicy::kFixedStartBytes)
{
    return StreamPolicy::plan(layout, preload, start, {head, std::move(probes), std::move(awaited)});
}

TEST(StreamPolicy, AtTheStartWantsTheEdgesAndTheStartWindowAndPreloadsTheRest)
{
    const StreamPolicy::Plan plan = planAt(kFilm, kPreload, 0);
    EXPECT_EQ(plan.needed, join(span(0, 15), {99}));            // 16 MiB start window, the last MiB
    EXPECT_EQ(plan.window, span(0, 99));                        // the preload reaches the end
    EXPECT_EQ(plan.startup, join(span(0, 3), {99}));            // 4 MiB ahead, and the last MiB
    // The first pieces ahead and both edges first, nearest soonest.
    EXPECT_EQ(plan.urgent.front().piece, 0);
    EXPECT_EQ(deadlineOf(plan, 0), 0);
    EXPECT_EQ(deadlineOf(plan, 99), 0);
    EXPECT_EQ(deadlineOf(plan, 1), StreamPolicy::kDeadlineStepMs);
    EXPECT_EQ(deadlineOf(plan, 7), 7 * StreamPolicy::kDeadlineStepMs);
    EXPECT_EQ(deadlineOf(plan, 8), -1);                         // 8 MiB of deadlines, no more
    EXPECT_EQ(plan.urgent.size(), 9u);
    // Top priority is for a piece a reader is blocked on, no other.
    for (const StreamPolicy::Urgent& urgent : plan.urgent)
        EXPECT_EQ(urgent.priority, StreamPolicy::kAheadPriority) << urgent.piece;
    const StreamPolicy::Plan waiting = planAt(kFilm, kPreload, 0, {}, {0});
    EXPECT_EQ(priorityOf(waiting, 0), StreamPolicy::kTopPriority);
    EXPECT_EQ(priorityOf(waiting, 1), StreamPolicy::kAheadPriority);
    EXPECT_EQ(priorityOf(waiting, 99), StreamPolicy::kAheadPriority);
}

TEST(StreamPolicy, TheStartWindowCarriesHalfAMinuteAtTheFilesBitrate)
{
    struct Case {
        std::int64_t size;
        double seconds;
        std::int64_t window;
    };
    const Case cases[] = {
        {1400 * MiB, 5600, 7 * MiB + MiB / 2},    // 250 KiB/s: 30 s
        {100 * MiB, 600, 5 * MiB},                // 30 s of a short clip
        {100 * MiB, 60, 50 * MiB},
        {4000 * MiB, 600, StreamPolicy::kMaxStartBytes},   // a high bitrate is capped
        {10 * MiB, 600, StreamPolicy::kMinStartBytes},      // a low one has a floor
        {100 * MiB, 0, StreamPolicy::kFixedStartBytes},     // no duration known
        {100 * MiB, -1, StreamPolicy::kFixedStartBytes},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StreamPolicy::startWindowBytes(c.size, c.seconds), c.window) << c.size << " " << c.seconds;
    EXPECT_EQ(planAt(kFilm, kPreload, 0, {}, {}, 50 * MiB).needed, join(span(0, 49), {99}));
}

TEST(StreamPolicy, ThePreloadFigureCapsTheWindowAheadOfTheHead)
{
    const StreamPolicy::Plan plan = planAt(kFilm, 10 * MiB, 50 * MiB);
    EXPECT_EQ(plan.window, span(50, 59));
    EXPECT_EQ(plan.needed, join(join({0}, span(50, 59)), {99}));   // the start window is capped too
    EXPECT_EQ(plan.startup, join(join({0}, span(50, 53)), {99}));
    // A head inside a piece reaches one piece further.
    EXPECT_EQ(planAt(kFilm, 10 * MiB, 50 * MiB + 5).window, span(50, 60));
    EXPECT_EQ(deadlineOf(plan, 50), 0);
    EXPECT_EQ(deadlineOf(plan, 57), 7 * StreamPolicy::kDeadlineStepMs);
    EXPECT_EQ(deadlineOf(plan, 58), -1);
}

TEST(StreamPolicy, AProbeGetsItsOwnPiecesFirstWithoutTakingTheWindow)
{
    // Playback at 20 MiB while the player reads the index near the end.
    const StreamPolicy::Plan plan = planAt(kFilm, 10 * MiB, 20 * MiB, {97 * MiB});
    EXPECT_EQ(deadlineOf(plan, 20), 0);
    EXPECT_EQ(deadlineOf(plan, 27), 7 * StreamPolicy::kDeadlineStepMs);
    EXPECT_EQ(deadlineOf(plan, 97), 0);
    EXPECT_EQ(priorityOf(plan, 97), StreamPolicy::kTopPriority);
    EXPECT_EQ(deadlineOf(plan, 98), StreamPolicy::kDeadlineStepMs);   // two pieces for a probe
    EXPECT_EQ(priorityOf(plan, 98), StreamPolicy::kAheadPriority);
    EXPECT_EQ(deadlineOf(plan, 99), 0);   // the last MiB is an edge of its own
    // The preload window and the needed pieces follow the read head alone.
    EXPECT_EQ(plan.window, span(20, 29));
    EXPECT_EQ(plan.needed, join(join({0}, span(20, 29)), {99}));
    for (std::size_t i = 1; i < plan.urgent.size(); ++i)
        EXPECT_LE(plan.urgent[i - 1].deadlineMs, plan.urgent[i].deadlineMs);
}

TEST(StreamPolicy, AProbeWaitingAwayFromTheHeadIsASeekAndAloneOnTopPriority)
{
    // Playback at 20 MiB (blocked on piece 20 as it reads as fast as it can) and a second
    // connection somewhere else.
    struct Case {
        const char* what;
        std::int64_t probe;
        std::vector<int> awaited;
        std::vector<int> seek;
    };
    const Case cases[] = {
        {"waits at 64 MiB", 64 * MiB + 5, {20, 64}, {64}},
        {"waits behind the head", 10 * MiB, {10, 20}, {10}},
        {"waits in the last piece", 99 * MiB + 7, {20, 99}, {99}},
        {"is at 64 MiB but not waiting", 64 * MiB, {20}, {}},
        {"waits just ahead of the head", 27 * MiB, {20, 27}, {}},
        {"waits just past the deadlines ahead", 28 * MiB, {20, 28}, {28}},
    };
    for (const Case& c : cases) {
        const StreamPolicy::Plan plan = planAt(kFilm, kPreload, 20 * MiB, {c.probe}, c.awaited);
        EXPECT_EQ(plan.seek, c.seek) << c.what;
        for (const StreamPolicy::Urgent& urgent : plan.urgent) {
            // Without a seek, every blocked piece and the probe's own piece; with one, its first piece.
            const bool awaited = std::find(c.awaited.begin(), c.awaited.end(), urgent.piece) != c.awaited.end();
            const bool probes = urgent.piece == kFilm.pieceAt(c.probe);
            const bool top = c.seek.empty() ? awaited || probes : urgent.piece == c.seek.front();
            EXPECT_EQ(urgent.priority, top ? StreamPolicy::kTopPriority : StreamPolicy::kAheadPriority)
                << c.what << ", piece " << urgent.piece;
        }
        EXPECT_EQ(deadlineOf(plan, c.awaited.back()), 0) << c.what;
    }
}

TEST(StreamPolicy, CountsPiecesOfAFileThatStartsInsideThePieceOfAnother)
{
    // 3 MiB starting half-way through piece 4 of its torrent: pieces 4 to 7.
    const FileLayout episode{"/data/e2.mkv", "e2.mkv", 3 * MiB, 4 * MiB + MiB / 2, static_cast<int>(MiB)};
    const StreamPolicy::Plan plan = planAt(episode, kPreload, 0);
    EXPECT_EQ(plan.needed, span(4, 7));
    EXPECT_EQ(plan.startup, span(4, 7));
    EXPECT_EQ(deadlineOf(plan, 4), 0);
    EXPECT_EQ(deadlineOf(plan, 6), 0);   // the last MiB (pieces 6 and 7) counts from its own start
    EXPECT_EQ(deadlineOf(plan, 7), StreamPolicy::kDeadlineStepMs);
}

TEST(StreamPolicy, AFileSmallerThanAPieceIsOnePiece)
{
    const FileLayout tiny{"/data/t.avi", "t.avi", 1000, 0, static_cast<int>(MiB)};
    const StreamPolicy::Plan plan = planAt(tiny, kPreload, 999, {999}, {0});
    EXPECT_EQ(plan.needed, std::vector<int>{0});
    EXPECT_EQ(plan.startup, std::vector<int>{0});
    ASSERT_EQ(plan.urgent.size(), 1u);
    EXPECT_EQ(plan.urgent[0], (StreamPolicy::Urgent{0, 0, StreamPolicy::kTopPriority}));
}

} // namespace
} // namespace velmor
