#pragma once

#include <cstdint>
#include <vector>

#include "engine/file_layout.h"

namespace velmor {

// Which pieces of a streamed file are wanted now, and how urgently.
//
// The words of the stream feed mean this here:
// - preload window: the bytes from the read head onwards, as many as the stream's preload
//   figure (the app passes 500 MiB) but not past the end of the file;
// - edges: the first and the last MiB of the file, which players read before playing
//   (container headers at the start, the index - mp4 "moov", mkv cues - often at the end);
// - needed pieces: the edges plus the preload window; buffered pieces are those of them
//   that are verified on disk, so the buffer fraction is how much of the preload is there;
// - start-up pieces: the edges plus the first kReadyBytes of the preload window; the
//   stream is ready when they are all on disk, so a player can open the file and play
//   on from the read head without stalling at once.
//
// Urgency: the pieces just ahead of every open reader (and the edges) get deadlines, the
// nearest first, so libtorrent fetches them as time-critical pieces from the fastest peers.
// Deadlines alone are not enough: libtorrent only sends time-critical requests to peers
// with room in their queue, which a busy or rate-limited peer lacks, and its ordinary
// picker takes the highest priority first but picks at random within one priority. So the
// priorities are graded too: the first kTopPieces ahead of each reader and of each edge
// top, the rest of the deadline pieces one below, the rest of the preload window one
// below that (still above normal), and the rest of the file low, filling in last.
// Sequential mode is never used: it would fetch the file in order and ignore a jump of
// the read head.
class StreamPolicy {
public:
    static constexpr std::int64_t kEdgeBytes = 1 << 20;
    static constexpr std::int64_t kReadyBytes = 4 << 20;
    static constexpr std::int64_t kDeadlineBytes = 8 << 20;   // ahead of each reader
    static constexpr int kMinDeadlinePieces = 2;
    static constexpr int kMaxDeadlinePieces = 64;
    static constexpr int kDeadlineStepMs = 50;                  // per piece of distance
    static constexpr int kTopPieces = 2;

    // libtorrent's download priorities (0 to 7) of the grades above.
    static constexpr int kTopPriority = 7;
    static constexpr int kAheadPriority = 6;
    static constexpr int kWindowPriority = 5;
    static constexpr int kRestPriority = 1;

    struct Urgent {
        int piece = 0;
        int deadlineMs = 0;
        int priority = kTopPriority;
        bool operator==(const Urgent&) const = default;
    };

    struct Plan {
        std::vector<Urgent> urgent;   // most urgent first
        std::vector<int> needed;      // ascending
        std::vector<int> startup;     // ascending
    };

    // `head` is the read head; `readers` the positions of the open readers (may be empty).
    static Plan plan(const FileLayout& layout, std::int64_t preloadBytes, std::int64_t head,
                     const std::vector<std::int64_t>& readers);
};

} // namespace velmor
