#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_status.hpp>

#include "engine/api/torrent_engine.h"
#include "engine/piece_deadlines.h"
#include "engine/stream_policy.h"

namespace velmor {

class StreamSource;

// Drives one stream on the UI thread: moves the torrent's piece priorities and deadlines
// after the stream's readers and judges the stream's state for the feed.
//
// Deadlines: the controller only ever sets and resets deadlines of its own pieces, through
// the torrent's PieceDeadlines, which other streams of the torrent share; it never clears
// the torrent's whole list, and a piece another stream also holds keeps its deadline. libtorrent
// cancels every request in flight that is not for a deadline piece when a deadline is set
// while its list is empty, so the list is kept from emptying in steady playback: besides
// the deadlines ahead of the readers, the next missing pieces of the preload window hold
// placeholder deadlines far in the future (kPlaceholders of them, renewed as they finish).
// A seek is the one time that cancellation is wanted: peers hold seconds of requests for
// the old window (libtorrent's slow start grows a peer's queue to hundreds of blocks, up to
// what the peer advertises), and the piece at the new head would queue behind them. So on
// a jump of the read head a stream that is alone on its torrent takes back all its
// deadlines and sets the new ones on the empty list, which makes libtorrent cancel the
// requests in flight for other pieces. A seek on a second connection (StreamPolicy) does
// the same when it begins, and holds a deadline only on its own piece until it has it: the
// playback reader's pieces would otherwise be spared from the cancellation and asked for
// again ahead of it. While either kind of seek waits, the rest of the file is passed over
// (priority 0, see passOverTheRestWhileASeekWaits).
//
// States:
// - idle: not judged yet (the snapshot streamFile returns), or the torrent is checking its
//   files or is paused, so nothing can arrive;
// - buffering: some start-up piece (see StreamPolicy) is missing;
// - seeking: the read head jumped (the playback reader moved or a new one took over away
//   from the previous head, e.g. the player seeked) and the start-up pieces at the new
//   head are not all there yet;
// - ready: every start-up piece at the read head is on disk; this also ends a seek;
// - error: the torrent reports an error, or reading the file from disk keeps failing.
class StreamController {
public:
    static constexpr int kPlaceholders = 2;
    static constexpr int kPlaceholderMs = 600'000;

    StreamController(int id, int torrentId, int fileIndex, std::shared_ptr<StreamSource> source,
                     lt::torrent_handle handle, std::shared_ptr<PieceDeadlines> deadlines, std::string url,
                     std::int64_t preloadBytes);

    int torrentId() const { return m_torrentId; }
    int fileIndex() const { return m_fileIndex; }
    const std::shared_ptr<StreamSource>& source() const { return m_source; }
    const std::string& url() const { return m_url; }
    const StreamPolicy::Plan& plan() const { return m_plan; }
    // Pieces that hold a deadline of this stream, placeholders included.
    const std::set<int>& deadlines() const { return m_deadlines; }

    // The file plays this long (from its container), which sizes the start window.
    void setDuration(double seconds);
    // Applies the plan again when the readers have moved since the last time (or always).
    void retarget(bool always = false);
    // A piece of the torrent finished: true when it held one of this stream's deadlines,
    // so the plan should be applied again to keep the deadline list from emptying.
    bool holdsDeadline(int piece) const { return m_deadlines.contains(piece); }
    // Whether this is the only stream of its torrent (see the cancellation on a seek above).
    void setAlone(bool alone) { m_alone = alone; }
    // Takes back this stream's deadlines (the stream ends); file priorities are the engine's.
    void release();
    StreamSnapshot snapshot(const lt::torrent_status* status, int activePeers = 0);

private:
    void apply(const std::vector<bool>& have, const std::vector<int>& awaited, bool jumped);
    void resetDeadlines(const std::vector<int>& pieces);
    // While a seek waits for its piece, every other piece of the file but a few is set to
    // priority 0 (see the .cpp for why).
    void passOverTheRestWhileASeekWaits(std::vector<std::pair<lt::piece_index_t, lt::download_priority_t>>& priorities,
                                        const std::vector<bool>& have, const std::vector<int>& awaited,
                                        bool seekFirst) const;
    // Reads the duration from the file's first (and, failing that, last) MiB once they are there.
    void lookForDuration(const std::vector<bool>& have);

    const int m_id;
    const int m_torrentId;
    const int m_fileIndex;
    const std::shared_ptr<StreamSource> m_source;
    const lt::torrent_handle m_handle;
    const std::shared_ptr<PieceDeadlines> m_book;   // the torrent's, shared with its other streams
    const std::string m_url;
    const std::int64_t m_preloadBytes;

    std::int64_t m_startBytes = StreamPolicy::kFixedStartBytes;
    StreamPolicy::Plan m_plan;
    std::set<int> m_deadlines;   // pieces this stream gave a deadline, not yet had then
    std::vector<int> m_seekCancelled;   // the seek pieces the requests in flight were cancelled for
    std::uint64_t m_generation = 0;
    std::int64_t m_head = 0;
    bool m_seeking = false;
    bool m_alone = false;
    bool m_durationHead = false;   // looked in the first MiB
    bool m_durationDone = false;   // found it, or looked in both edges
};

} // namespace velmor
