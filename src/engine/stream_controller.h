#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_status.hpp>

#include "engine/api/torrent_engine.h"
#include "engine/stream_policy.h"

namespace velmor {

class StreamSource;

// Drives one stream on the UI thread: moves the torrent's piece priorities and deadlines
// after the stream's readers and judges the stream's state for the feed.
//
// States:
// - idle: not judged yet (the snapshot streamFile returns), or the torrent is checking its
//   files or is paused, so nothing can arrive;
// - buffering: some start-up piece (see StreamPolicy) is missing;
// - seeking: the read head jumped (a reader opened or waited away from the previous head,
//   e.g. the player seeked) and the start-up pieces at the new head are not all there yet;
// - ready: every start-up piece at the read head is on disk; this also ends a seek;
// - error: the torrent reports an error, or reading the file from disk failed.
class StreamController {
public:
    StreamController(int id, int torrentId, int fileIndex, std::shared_ptr<StreamSource> source,
                     lt::torrent_handle handle, std::string url, std::int64_t preloadBytes);

    int torrentId() const { return m_torrentId; }
    int fileIndex() const { return m_fileIndex; }
    const std::shared_ptr<StreamSource>& source() const { return m_source; }
    const std::string& url() const { return m_url; }

    // Applies the plan again when the readers have moved since the last time (or always).
    void retarget(bool always = false);
    StreamSnapshot snapshot(const lt::torrent_status* status);

private:
    void apply(const StreamPolicy::Plan& plan, const std::vector<bool>& have, bool jumped);

    const int m_id;
    const int m_torrentId;
    const int m_fileIndex;
    const std::shared_ptr<StreamSource> m_source;
    const lt::torrent_handle m_handle;
    const std::string m_url;
    const std::int64_t m_preloadBytes;

    StreamPolicy::Plan m_plan;
    std::set<int> m_deadlines;   // pieces this stream gave a deadline, not yet had then
    std::uint64_t m_generation = 0;
    std::int64_t m_head = 0;
    bool m_seeking = false;
};

} // namespace velmor
