#include "engine/stream_policy.h"

#include <algorithm>
#include <map>
#include <set>

namespace velmor {

namespace {

// The pieces holding the file bytes [from, to), clipped to the file.
void addSpan(std::set<int>& pieces, const FileLayout& layout, std::int64_t from, std::int64_t to)
{
    from = std::clamp<std::int64_t>(from, 0, layout.size);
    to = std::clamp<std::int64_t>(to, 0, layout.size);
    if (from >= to)
        return;
    for (int piece = layout.pieceAt(from); piece <= layout.pieceAt(to - 1); ++piece)
        pieces.insert(piece);
}

void addUrgent(std::map<int, int>& distances, int piece, int distance)
{
    const auto [it, added] = distances.emplace(piece, distance);
    if (!added)
        it->second = std::min(it->second, distance);
}

} // namespace

StreamPolicy::Plan StreamPolicy::plan(const FileLayout& layout, std::int64_t preloadBytes, std::int64_t head,
                                      const std::vector<std::int64_t>& readers)
{
    Plan plan;
    if (layout.size <= 0 || layout.pieceLength <= 0)
        return plan;
    head = std::clamp<std::int64_t>(head, 0, layout.size - 1);
    const std::int64_t preload = std::max<std::int64_t>(preloadBytes, layout.pieceLength);

    std::set<int> edges;
    addSpan(edges, layout, 0, kEdgeBytes);
    addSpan(edges, layout, layout.size - kEdgeBytes, layout.size);

    std::set<int> needed = edges;
    addSpan(needed, layout, head, head + preload);
    plan.needed.assign(needed.begin(), needed.end());

    std::set<int> startup = edges;
    addSpan(startup, layout, head, head + std::min(preload, kReadyBytes));
    plan.startup.assign(startup.begin(), startup.end());

    // Distance in pieces from the reader that wants a piece; edges count from their own start.
    std::map<int, int> distances;
    const int deadlinePieces = std::clamp(static_cast<int>(kDeadlineBytes / layout.pieceLength),
                                          kMinDeadlinePieces, kMaxDeadlinePieces);
    std::vector<std::int64_t> positions = readers;
    positions.push_back(head);
    for (std::int64_t position : positions) {
        const int from = layout.pieceAt(std::clamp<std::int64_t>(position, 0, layout.size - 1));
        const int to = std::min(layout.lastPiece(), from + deadlinePieces - 1);
        for (int piece = from; piece <= to; ++piece)
            addUrgent(distances, piece, piece - from);
    }
    const int headEdgeLast = layout.pieceAt(std::min(kEdgeBytes, layout.size) - 1);
    for (int piece = layout.firstPiece(); piece <= headEdgeLast; ++piece)
        addUrgent(distances, piece, piece - layout.firstPiece());
    const int tailEdgeFirst = layout.pieceAt(std::max<std::int64_t>(0, layout.size - kEdgeBytes));
    for (int piece = tailEdgeFirst; piece <= layout.lastPiece(); ++piece)
        addUrgent(distances, piece, piece - tailEdgeFirst);

    for (const auto& [piece, distance] : distances)
        plan.urgent.push_back({piece, distance * kDeadlineStepMs, distance < kTopPieces ? kTopPriority : kAheadPriority});
    std::stable_sort(plan.urgent.begin(), plan.urgent.end(),
                     [](const Urgent& a, const Urgent& b) { return a.deadlineMs < b.deadlineMs; });
    return plan;
}

} // namespace velmor
