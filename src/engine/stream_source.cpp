#include "engine/stream_source.h"

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace velmor {

namespace {

// How often a waiting reader looks again on its own: for the client having left and for a
// piece whose notice it may have missed.
constexpr auto kRecheck = std::chrono::milliseconds(100);
// How often a reader looks whether the blocks of a verified piece have been written.
constexpr auto kWriteRecheck = std::chrono::milliseconds(2);

} // namespace

StreamSource::StreamSource(lt::torrent_handle handle, FileLayout layout, std::vector<bool> have)
    : m_handle(std::move(handle))
    , m_layout(std::move(layout))
    , m_have(std::move(have))
    , m_written(m_have.size(), false)
{
}

void StreamSource::setOnMissingPiece(std::function<void()> callback)
{
    std::lock_guard lock(m_mutex);
    m_onMissingPiece = std::move(callback);
}

int StreamSource::openReader(std::int64_t offset)
{
    std::lock_guard lock(m_mutex);
    const int reader = m_nextReader++;
    m_readers[reader] = offset;
    m_lastHead = offset;
    ++m_generation;
    return reader;
}

void StreamSource::closeReader(int reader)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_readers.find(reader);
    if (it == m_readers.end())
        return;
    if (std::prev(m_readers.end()) == it)
        m_lastHead = it->second;
    m_readers.erase(it);
    ++m_generation;
}

void StreamSource::moveReader(int reader, std::int64_t offset)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_readers.find(reader);
    if (it == m_readers.end())
        return;
    const bool newPiece = m_layout.pieceAt(it->second) != m_layout.pieceAt(offset);
    it->second = offset;
    if (std::prev(m_readers.end()) == it)
        m_lastHead = offset;
    if (newPiece)
        ++m_generation;
}

StreamSource::Wait StreamSource::waitForPiece(int reader, std::int64_t offset,
                                              const std::function<bool()>& clientGone)
{
    const Wait wait = waitForVerified(reader, offset, clientGone);
    if (wait != Wait::Ready)
        return wait;
    // libtorrent reports a piece once its hash has passed, which can be before all of its
    // blocks have left the disk thread's store buffer for the file: reading the file then
    // gives zeros where those blocks belong. Wait until they are written.
    const int piece = m_layout.pieceAt(offset);
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_written[piece])
                return Wait::Ready;
            if (m_ended)
                return Wait::Ended;
        }
        if (blocksWritten(piece)) {
            std::lock_guard lock(m_mutex);
            m_written[piece] = true;
            return Wait::Ready;
        }
        if (clientGone())
            return Wait::ClientGone;
        std::this_thread::sleep_for(kWriteRecheck);
    }
}

bool StreamSource::blocksWritten(int piece) const
{
    try {
        for (const lt::partial_piece_info& partial : m_handle.get_download_queue()) {
            if (static_cast<int>(partial.piece_index) != piece)
                continue;
            for (int block = 0; block < partial.blocks_in_piece; ++block) {
                if (partial.blocks[block].state != lt::block_info::finished)
                    return false;
            }
        }
    } catch (const std::exception&) {
        // The torrent left the session; the stream ends.
    }
    // Not in the download queue (or every block finished): the piece is in the file.
    return true;
}

StreamSource::Wait StreamSource::waitForVerified(int reader, std::int64_t offset,
                                                 const std::function<bool()>& clientGone)
{
    moveReader(reader, offset);
    const int piece = m_layout.pieceAt(offset);
    std::function<void()> onMissing;
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return Wait::Ended;
        if (m_have[piece])
            return Wait::Ready;
        onMissing = m_onMissingPiece;
    }
    // The piece a player waits for goes first at once; the engine moves its whole window
    // to this reader on its next turn.
    try {
        m_handle.piece_priority(lt::piece_index_t(piece), lt::top_priority);
        m_handle.set_piece_deadline(lt::piece_index_t(piece), 0);
    } catch (const std::exception&) {
        // The torrent left the session; end() follows.
    }
    if (onMissing)
        onMissing();

    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, kRecheck, [&] { return m_ended || m_have[piece]; });
            if (m_ended)
                return Wait::Ended;
            if (m_have[piece])
                return Wait::Ready;
        }
        // Both checks may block for a moment: never while holding the lock the UI thread takes.
        if (clientGone())
            return Wait::ClientGone;
        bool have = false;
        try {
            have = m_handle.have_piece(lt::piece_index_t(piece));
        } catch (const std::exception&) {
        }
        if (have) {
            pieceFinished(piece);
            return Wait::Ready;
        }
    }
}

std::int64_t StreamSource::read(std::int64_t offset, char* buffer, std::int64_t length)
{
    // Never through a link planted where the file should be.
    const int fd = ::open(m_layout.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    std::int64_t done = 0;
    if (fd >= 0) {
        while (done < length) {
            const ssize_t n = ::pread(fd, buffer + done, static_cast<size_t>(length - done), offset + done);
            if (n <= 0)
                break;
            done += n;
        }
        ::close(fd);
    }
    if (done == 0 && length > 0) {
        std::lock_guard lock(m_mutex);
        m_failed = true;
        return -1;
    }
    return done;
}

void StreamSource::pieceFinished(int piece)
{
    {
        std::lock_guard lock(m_mutex);
        if (piece < 0 || piece >= static_cast<int>(m_have.size()) || m_have[piece])
            return;
        m_have[piece] = true;
    }
    m_changed.notify_all();
}

std::vector<bool> StreamSource::have() const
{
    std::lock_guard lock(m_mutex);
    return m_have;
}

void StreamSource::end()
{
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_all();
}

bool StreamSource::ended() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

bool StreamSource::failed() const
{
    std::lock_guard lock(m_mutex);
    return m_failed;
}

StreamSource::Readers StreamSource::readers() const
{
    std::lock_guard lock(m_mutex);
    Readers readers;
    readers.head = m_readers.empty() ? m_lastHead : std::prev(m_readers.end())->second;
    for (const auto& [id, position] : m_readers)
        readers.positions.push_back(position);
    readers.generation = m_generation;
    return readers;
}

} // namespace velmor
