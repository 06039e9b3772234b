/*
 * Computes a StreamPolicy::Plan from the file layout, the preload and start sizes, and the
 * readers' positions, as a pure function of its inputs. Byte ranges become sorted piece sets
 * through addSpan. Deadline candidates from the head, the probes, the awaited pieces and the edges
 * merge in a map keyed by piece, where the nearest distance wins and a top mark sticks. The map
 * then becomes Urgent entries whose deadline is the distance times kDeadlineStepMs, sorted most
 * urgent first.
 */
#include "engine/stream_policy.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace velmor {

namespace {

// The pieces holding the file bytes [from, to), clipped to the file.
void addSpan(std::set<int>& pieces, const FileLayout& layout, std::int64_t from, std::int64_t to)
{
    // Clipping lets callers pass spans past either end: the tail edge of a 600 KiB file starts at
    // a negative offset and becomes 0.
    from = std::clamp<std::int64_t>(from, 0, layout.size);
    to = std::clamp<std::int64_t>(to, 0, layout.size);
    if (from >= to)
        return;
    // The end is exclusive, so the last byte is to - 1; the check above keeps it at or after from.
    for (int piece = layout.pieceAt(from); piece <= layout.pieceAt(to - 1); ++piece)
        pieces.insert(piece);
}

struct Urgency {
    int distance = 0;
    bool top = false;
};

void addUrgent(std::map<int, Urgency>& urgent, int piece, int distance, bool top)
{
    // For a duplicate piece, the nearer distance and any top mark are kept. For example, a piece 3
    // ahead of the head that a reader also awaits ends with distance 0 and top.
    const auto [it, added] = urgent.emplace(piece, Urgency{distance, top});
    if (!added) {
        it->second.distance = std::min(it->second.distance, distance);
        it->second.top = it->second.top || top;
    }
}

// Deadlines for `count` pieces from the one holding `position`.
void addAhead(std::map<int, Urgency>& urgent, const FileLayout& layout, std::int64_t position, int count, bool top)
{
    // A position at or past the end maps to the last piece; plan has already checked that size is
    // positive.
    const int from = layout.pieceAt(std::clamp<std::int64_t>(position, 0, layout.size - 1));
    const int to = std::min(layout.lastPiece(), from + count - 1);
    for (int piece = from; piece <= to; ++piece)
        addUrgent(urgent, piece, piece - from, top && piece == from);
}

std::vector<int> sorted(const std::set<int>& pieces)
{
    return {pieces.begin(), pieces.end()};
}

} // namespace

std::int64_t StreamPolicy::startWindowBytes(std::int64_t size, double durationSeconds)
{
    // The negated comparison also rejects NaN, which fails every comparison.
    if (!(durationSeconds > 0) || !std::isfinite(durationSeconds) || size <= 0)
        return kFixedStartBytes;
    const double bytesPerSecond = static_cast<double>(size) / durationSeconds;
    const double window = std::min(bytesPerSecond * kStartSeconds, static_cast<double>(kMaxStartBytes));
    // 2 GiB over 7200 s is about 298 KB/s, and times 30 gives about 8.5 MiB, within the 4 to 96
    // MiB bounds. 1 GiB over 60 s would give about 512 MiB, so it is capped at 96 MiB.
    return std::max(static_cast<std::int64_t>(std::llround(window)), kMinStartBytes);
}

int StreamPolicy::deadlinePieces(const FileLayout& layout)
{
    // 4 MiB pieces give 8/4 = 2; 16 KiB pieces give 512, capped to 64; 16 MiB pieces give 0,
    // raised to 2.
    return std::clamp(static_cast<int>(kDeadlineBytes / layout.pieceLength), kMinDeadlinePieces, kMaxDeadlinePieces);
}

StreamPolicy::Plan StreamPolicy::plan(const FileLayout& layout, std::int64_t preloadBytes, std::int64_t startBytes,
                                      const Readers& readers)
{
    Plan plan;
    // An empty plan is returned here, which also keeps deadlinePieces from dividing by zero.
    if (layout.size <= 0 || layout.pieceLength <= 0)
        return plan;
    const std::int64_t head = std::clamp<std::int64_t>(readers.head, 0, layout.size - 1);
    // The preload window always spans at least one piece.
    const std::int64_t preload = std::max<std::int64_t>(preloadBytes, layout.pieceLength);
    const std::int64_t start = std::clamp<std::int64_t>(startBytes, kReadyBytes, preload);

    std::set<int> edges;
    addSpan(edges, layout, 0, kEdgeBytes);
    addSpan(edges, layout, layout.size - kEdgeBytes, layout.size);

    // Both needed and startup start from the edges; the window does not include them.
    std::set<int> needed = edges;
    addSpan(needed, layout, head, head + start);
    plan.needed = sorted(needed);

    std::set<int> startup = edges;
    addSpan(startup, layout, head, head + kReadyBytes);
    plan.startup = sorted(startup);

    std::set<int> window;
    addSpan(window, layout, head, head + preload);
    plan.window = sorted(window);

    // Distance in pieces from the reader that wants a piece; edges count from their own start.
    std::map<int, Urgency> urgent;
    const int ahead = deadlinePieces(layout);
    addAhead(urgent, layout, head, ahead, false);
    const int headPiece = layout.pieceAt(head);
    std::set<int> seek;
    for (std::int64_t probe : readers.probes) {
        addAhead(urgent, layout, probe, kProbePieces, true);
        const int piece = layout.pieceAt(std::clamp<std::int64_t>(probe, 0, layout.size - 1));
        // With the head in piece 100 and 8 deadline pieces, pieces 99 through 107 are near, while
        // 98 or 108 count as away.
        const bool away = piece < headPiece - 1 || piece >= headPiece + ahead;
        // An away probe counts as a seek only while some reader is blocked on its piece.
        if (away && std::find(readers.awaited.begin(), readers.awaited.end(), piece) != readers.awaited.end())
            seek.insert(piece);
    }
    plan.seek = sorted(seek);
    // Awaited pieces outside this file are ignored; those inside get distance 0 and a top mark.
    for (int piece : readers.awaited) {
        if (piece >= layout.firstPiece() && piece <= layout.lastPiece())
            addUrgent(urgent, piece, 0, true);
    }
    // Each edge counts its distance from its own first piece, so an edge's first piece gets
    // deadline 0.
    const int headEdgeLast = layout.pieceAt(std::min(kEdgeBytes, layout.size) - 1);
    for (int piece = layout.firstPiece(); piece <= headEdgeLast; ++piece)
        addUrgent(urgent, piece, piece - layout.firstPiece(), false);
    const int tailEdgeFirst = layout.pieceAt(std::max<std::int64_t>(0, layout.size - kEdgeBytes));
    for (int piece = tailEdgeFirst; piece <= layout.lastPiece(); ++piece)
        addUrgent(urgent, piece, piece - tailEdgeFirst, false);

    for (const auto& [piece, urgency] : urgent) {
        // While a seek is pending, top priority goes only to the seek pieces, and the others
        // marked top step down to kAheadPriority.
        const bool top = urgency.top && (seek.empty() || seek.contains(piece));
        plan.urgent.push_back({piece, urgency.distance * kDeadlineStepMs, top ? kTopPriority : kAheadPriority});
    }
    // Entries with equal deadlines put the higher priority first; the stable sort keeps ascending
    // piece order among full ties.
    std::stable_sort(plan.urgent.begin(), plan.urgent.end(), [](const Urgent& a, const Urgent& b) {
        return a.deadlineMs < b.deadlineMs || (a.deadlineMs == b.deadlineMs && a.priority > b.priority);
    });
    return plan;
}

} // namespace velmor
