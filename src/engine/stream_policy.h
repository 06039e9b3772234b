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
// nearest first, so libtorrent fetches them as time-critical pieces from the fastest peers;
// the needed pieces get top priority; the rest of the file keeps a low priority and fills
// in after them. Sequential mode is never used: it would fetch the file in order and
// ignore a jump of the read head.
class StreamPolicy {
public:
    static constexpr std::int64_t kEdgeBytes = 1 << 20;
    static constexpr std::int64_t kReadyBytes = 4 << 20;
    static constexpr std::int64_t kDeadlineBytes = 8 << 20;   // ahead of each reader
    static constexpr int kMinDeadlinePieces = 2;
    static constexpr int kMaxDeadlinePieces = 64;
    static constexpr int kDeadlineStepMs = 50;                  // per piece of distance

    struct Urgent {
        int piece = 0;
        int deadlineMs = 0;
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
