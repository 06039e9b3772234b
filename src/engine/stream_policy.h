#pragma once

#include <cstdint>
#include <vector>

#include "engine/file_layout.h"

namespace velmor {

// Which pieces of a streamed file are wanted now, and how urgently.
//
// The words of the stream feed mean this here:
// - read head: where the playback reader is (see StreamSource); other open readers are
//   probes, which get their own pieces first but do not move anything else;
// - edges: the first and the last MiB of the file, which players read before playing
//   (container headers at the start, the index - mp4 "moov", mkv cues - often at the end);
// - start window: the bytes from the read head on that carry kStartSeconds of playback,
//   sized from the file's bitrate (size / duration, when the container states its
//   duration; see startWindowBytes) and kFixedStartBytes when it does not;
// - needed pieces: the edges plus the start window. Buffered pieces are those of them that
//   are verified on disk, so the buffer fraction tells how much of "enough to start and
//   keep playing" is there: at 75 % a player can open the file and play for most of
//   kStartSeconds while the rest arrives;
// - preload window: the bytes from the read head on, as many as the stream's preload figure
//   (the app passes 500 MiB) but not past the end of the file. It is fetched ahead of the
//   rest of the file and follows the read head, but is not part of the needed pieces;
// - start-up pieces: the edges plus the first kReadyBytes from the read head; the stream
//   is ready when they are all on disk.
//
// Urgency: the pieces just ahead of the read head, a few ahead of each probe, and the edges
// get deadlines, the nearest first, so libtorrent fetches them as time-critical pieces from
// the fastest peers. The priorities are graded too, because libtorrent's ordinary picker
// takes the highest priority first and time-critical requests only go to peers with room
// in their queue: top priority only for a piece some reader is blocked on (so every peer
// that has room asks for it next) and for a probe's own piece, one below for the rest of
// the deadline pieces and the needed pieces (so the start window does not come in random
// order among the whole preload window), one below that for the preload window, and low
// for the rest of the file, filling in last. Sequential mode is never used: it would
// fetch the file in order and ignore a jump of the read head.
//
// A seek on a second connection: a probe that waits for a piece away from the read head
// (beyond the deadlines ahead of it) is most likely a player that has seeked and opened a
// new connection before dropping the old one, and the viewer waits for it. While it
// waits, the piece it waits for (a seek piece) is the only top-priority one: the playback
// reader's own blocked piece steps down to the grade below.
class StreamPolicy {
public:
    static constexpr std::int64_t kEdgeBytes = 1 << 20;
    static constexpr std::int64_t kReadyBytes = 4 << 20;
    static constexpr int kStartSeconds = 30;
    static constexpr std::int64_t kFixedStartBytes = 16 << 20;
    static constexpr std::int64_t kMinStartBytes = 4 << 20;
    static constexpr std::int64_t kMaxStartBytes = 96 << 20;
    static constexpr std::int64_t kDeadlineBytes = 8 << 20;   // ahead of the read head
    static constexpr int kMinDeadlinePieces = 2;
    static constexpr int kMaxDeadlinePieces = 64;
    static constexpr int kProbePieces = 2;                      // deadlines ahead of a probe
    static constexpr int kDeadlineStepMs = 50;                  // per piece of distance

    // libtorrent's download priorities (0 to 7) of the grades above.
    static constexpr int kTopPriority = 7;
    static constexpr int kAheadPriority = 6;
    static constexpr int kWindowPriority = 5;
    static constexpr int kRestPriority = 1;

    struct Urgent {
        int piece = 0;
        int deadlineMs = 0;
        int priority = kAheadPriority;
        bool operator==(const Urgent&) const = default;
    };

    struct Plan {
        std::vector<Urgent> urgent;   // most urgent first
        std::vector<int> needed;      // ascending
        std::vector<int> startup;     // ascending
        std::vector<int> window;      // the preload window, ascending
        std::vector<int> seek;        // the seek pieces (see above), ascending
    };

    struct Readers {
        std::int64_t head = 0;
        std::vector<std::int64_t> probes;
        std::vector<int> awaited;   // pieces some reader is blocked on
    };

    // The start window for a file of `size` bytes that plays `durationSeconds` (0: unknown).
    static std::int64_t startWindowBytes(std::int64_t size, double durationSeconds);

    // How many pieces from the read head on get deadlines.
    static int deadlinePieces(const FileLayout& layout);

    static Plan plan(const FileLayout& layout, std::int64_t preloadBytes, std::int64_t startBytes,
                     const Readers& readers);
};

} // namespace velmor
