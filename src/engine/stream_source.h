#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <libtorrent/torrent_handle.hpp>

#include "engine/file_layout.h"

namespace velmor {

// One streamed file as the HTTP workers and the engine share it. Workers open readers,
// wait for pieces that are in the file and read bytes from it; the engine (UI thread)
// reports finished pieces and applied file priorities, reads the readers and ends the stream.
// Thread-safe; the only libtorrent calls made here are thread-safe torrent_handle calls.
//
// Readers are told apart. The playback reader is the open reader that has delivered the
// most bytes (a player's steady forward read; the earlier opened one wins a tie, and a
// lone reader after a seek takes over at once). Its position is the read head, which the
// preload window follows. Every other open reader is a probe (a player's look at the
// index near the end, a second connection): its pieces come first, but the window stays.
class StreamSource {
public:
    enum class Wait { Ready, Ended, ClientGone };

    struct Readers {
        std::int64_t head = 0;                 // the playback reader's position, or where it stopped
        std::vector<std::int64_t> probes;      // where each other open reader is now
        std::vector<std::int64_t> positions;   // where every open reader is now
        std::vector<int> awaited;              // pieces some reader is blocked on, ascending
        std::uint64_t generation = 0;          // changes when any of the above may have changed
    };

    // `have` holds one flag per piece of the torrent: verified pieces.
    StreamSource(lt::torrent_handle handle, FileLayout layout, std::vector<bool> have);

    const FileLayout& layout() const { return m_layout; }

    // Called when a reader needs a piece that is not there yet (on the worker's thread).
    void setOnMissingPiece(std::function<void()> callback);

    // Worker side.
    int openReader(std::int64_t offset);
    void closeReader(int reader);
    // The reader is at `offset` now; bytes it passed over count as delivered.
    void moveReader(int reader, std::int64_t offset);
    // Blocks until the piece holding `offset` is verified and in the file, the stream ends
    // or the client leaves. `clientGone` tells a closed connection only: a player that has
    // paused and stopped reading has not gone.
    Wait waitForPiece(int reader, std::int64_t offset, const std::function<bool()>& clientGone);
    // Reads from the file on disk. A failed read is tried again for a while (a file that
    // libtorrent is still creating or moving); -1 when it keeps failing, which the stream
    // reports as an error until a later read succeeds.
    std::int64_t read(std::int64_t offset, char* buffer, std::int64_t length);

    // Engine side.
    // Up to `length` bytes from the file as they are now, without waiting or retrying.
    std::string peek(std::int64_t offset, std::int64_t length) const;
    void pieceFinished(int piece);
    // Adds every verified piece of a full piece list (the state updates), in case a notice
    // of a finished piece was lost.
    void syncHave(const std::vector<bool>& verified);
    // Between these two calls readers wait: the file priorities asked for this stream are
    // not applied yet, and bytes of the file may still sit in libtorrent's part file.
    void awaitFiles();
    void setFilesReady();
    bool filesReady() const;
    std::vector<bool> have() const;
    void end();
    bool ended() const;
    bool failed() const;
    Readers readers() const;

private:
    struct Reader {
        std::int64_t position = 0;
        std::int64_t delivered = 0;
        int awaiting = -1;   // the piece it is blocked on
    };

    Wait waitForVerified(int reader, std::int64_t offset, const std::function<bool()>& clientGone);
    Wait waitForWritten(int piece, const std::function<bool()>& clientGone);
    bool verifiedByTorrent(int piece) const;
    void setAwaiting(int reader, int piece);
    // The playback reader's id, or -1 with none open. Called with the lock held.
    int playbackReader() const;
    std::int64_t readOnce(std::int64_t offset, char* buffer, std::int64_t length) const;

    const lt::torrent_handle m_handle;
    const FileLayout m_layout;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<bool> m_have;
    std::vector<bool> m_written;             // pieces known to be in the file, not only verified
    std::map<int, Reader> m_readers;         // by id, in opening order
    int m_nextReader = 0;
    int m_lastPlayback = -1;
    std::int64_t m_lastHead = 0;
    std::uint64_t m_generation = 0;
    bool m_filesReady = true;
    bool m_ended = false;
    bool m_failed = false;
    std::function<void()> m_onMissingPiece;
};

} // namespace velmor
