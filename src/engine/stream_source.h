#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include <libtorrent/torrent_handle.hpp>

#include "engine/file_layout.h"

namespace velmor {

// One streamed file as the HTTP workers and the engine share it. Workers open readers,
// wait for verified pieces and read bytes from the file on disk; the engine (UI thread)
// reports finished pieces, reads the readers' positions and ends the stream.
// Thread-safe; the only libtorrent calls made here are thread-safe torrent_handle calls.
class StreamSource {
public:
    enum class Wait { Ready, Ended, ClientGone };

    struct Readers {
        std::int64_t head = 0;                 // the read head (see readers())
        std::vector<std::int64_t> positions;   // where each open reader is now
        std::uint64_t generation = 0;          // changes when a reader opens, closes or enters a new piece
    };

    // `have` holds one flag per piece of the torrent.
    StreamSource(lt::torrent_handle handle, FileLayout layout, std::vector<bool> have);

    const FileLayout& layout() const { return m_layout; }

    // Called when a reader needs a piece that is not there yet (on the worker's thread).
    void setOnMissingPiece(std::function<void()> callback);

    // Worker side.
    int openReader(std::int64_t offset);
    void closeReader(int reader);
    void moveReader(int reader, std::int64_t offset);
    // Blocks until the piece holding `offset` is verified and written to the file, the stream
    // ends or the client leaves.
    Wait waitForPiece(int reader, std::int64_t offset, const std::function<bool()>& clientGone);
    // Reads from the file on disk; -1 on an I/O error (which also marks the stream failed).
    std::int64_t read(std::int64_t offset, char* buffer, std::int64_t length);

    // Engine side.
    void pieceFinished(int piece);
    std::vector<bool> have() const;
    void end();
    bool ended() const;
    bool failed() const;
    // The read head is where the most recently opened reader that is still open has got to;
    // with no reader open, where the last one stopped.
    Readers readers() const;

private:
    Wait waitForVerified(int reader, std::int64_t offset, const std::function<bool()>& clientGone);
    // Whether every block of a verified piece has reached the file. Called without the lock.
    bool blocksWritten(int piece) const;

    const lt::torrent_handle m_handle;
    const FileLayout m_layout;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<bool> m_have;
    std::vector<bool> m_written;             // pieces known to be in the file, not only verified
    std::map<int, std::int64_t> m_readers;   // reader id (in opening order) -> position
    int m_nextReader = 0;
    std::int64_t m_lastHead = 0;
    std::uint64_t m_generation = 0;
    bool m_ended = false;
    bool m_failed = false;
    std::function<void()> m_onMissingPiece;
};

} // namespace velmor
