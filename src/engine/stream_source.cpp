#include "engine/stream_source.h"

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <unistd.h>

namespace velmor {

namespace {

// How often a waiting reader looks on its own whether its client has left.
constexpr auto kClientCheck = std::chrono::milliseconds(100);
// A verified piece whose last blocks are still on their way from libtorrent's store buffer
// to the file: the first and the longest pause before asking again.
constexpr auto kWriteFirstCheck = std::chrono::milliseconds(1);
constexpr auto kWriteLongestCheck = std::chrono::milliseconds(50);
// How long a read that fails is tried again, and how long between tries.
constexpr auto kReadRetryLimit = std::chrono::seconds(3);
constexpr auto kReadRetryPause = std::chrono::milliseconds(50);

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

int StreamSource::playbackReader() const
{
    int best = -1;
    std::int64_t most = -1;
    for (const auto& [id, reader] : m_readers) {
        if (reader.delivered > most) {   // ids ascend: a tie goes to the earlier reader
            best = id;
            most = reader.delivered;
        }
    }
    return best;
}

int StreamSource::openReader(std::int64_t offset)
{
    std::lock_guard lock(m_mutex);
    const int id = m_nextReader++;
    m_readers[id] = Reader{offset, 0, -1};
    ++m_generation;
    return id;
}

void StreamSource::closeReader(int reader)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_readers.find(reader);
    if (it == m_readers.end())
        return;
    if (playbackReader() == reader)
        m_lastHead = it->second.position;
    m_readers.erase(it);
    ++m_generation;
}

void StreamSource::moveReader(int reader, std::int64_t offset)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_readers.find(reader);
    if (it == m_readers.end())
        return;
    const int before = playbackReader();
    Reader& moved = it->second;
    const bool newPiece = m_layout.pieceAt(moved.position) != m_layout.pieceAt(offset);
    if (offset > moved.position)
        moved.delivered += offset - moved.position;
    moved.position = offset;
    if (newPiece || playbackReader() != before)
        ++m_generation;
}

void StreamSource::setAwaiting(int reader, int piece)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_readers.find(reader);
    if (it != m_readers.end() && it->second.awaiting != piece) {
        it->second.awaiting = piece;
        ++m_generation;
    }
}

StreamSource::Wait StreamSource::waitForPiece(int reader, std::int64_t offset,
                                              const std::function<bool()>& clientGone)
{
    Wait wait = waitForVerified(reader, offset, clientGone);
    if (wait == Wait::Ready)
        wait = waitForWritten(m_layout.pieceAt(offset), clientGone);
    setAwaiting(reader, -1);
    return wait;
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
        if (m_have[piece] && m_filesReady)
            return Wait::Ready;
        onMissing = m_onMissingPiece;
    }
    if (!have()[piece]) {
        // The piece a reader waits for goes first at once, from every peer that has room:
        // top priority (which only waited-for pieces get) and a deadline now. The engine
        // moves the rest of its plan on its next turn.
        setAwaiting(reader, piece);
        try {
            m_handle.piece_priority(lt::piece_index_t(piece), lt::top_priority);
            m_handle.set_piece_deadline(lt::piece_index_t(piece), 0);
        } catch (const std::exception&) {
            // The torrent left the session; end() follows.
        }
        if (onMissing)
            onMissing();
    }
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, kClientCheck, [&] { return m_ended || (m_have[piece] && m_filesReady); });
            if (m_ended)
                return Wait::Ended;
            if (m_have[piece] && m_filesReady)
                return Wait::Ready;
        }
        // May block for a moment: never while holding the lock the UI thread takes.
        if (clientGone())
            return Wait::ClientGone;
        // Both notices of a finished piece can be lost to a full alert queue: the piece's own
        // alert, and the status update whose piece list would have caught up (libtorrent
        // reports a torrent's status only when it changed since the last report, and a
        // finished torrent no longer changes). So the torrent itself is asked as well.
        if (verifiedByTorrent(piece))
            pieceFinished(piece);
    }
}

bool StreamSource::verifiedByTorrent(int piece) const
{
    try {
        return m_handle.have_piece(lt::piece_index_t(piece));
    } catch (const std::exception&) {
        return false;   // the torrent left the session; end() follows
    }
}

// libtorrent reports a piece once its hash has passed, which can be before all of its
// blocks have left the disk thread's store buffer for the file: reading the file then
// gives zeros where those blocks belong. have_piece() is true only once they are written;
// it is asked once per piece, and again only in that short gap.
StreamSource::Wait StreamSource::waitForWritten(int piece, const std::function<bool()>& clientGone)
{
    auto pause = kWriteFirstCheck;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_ended)
                return Wait::Ended;
            if (m_written[piece])
                return Wait::Ready;
        }
        bool written = true;
        try {
            written = m_handle.have_piece(lt::piece_index_t(piece));
        } catch (const std::exception&) {
            // The torrent left the session; end() follows.
        }
        std::unique_lock lock(m_mutex);
        if (written) {
            m_written[piece] = true;
            return Wait::Ready;
        }
        if (m_changed.wait_for(lock, pause, [&] { return m_ended; }))
            return Wait::Ended;
        lock.unlock();
        if (clientGone())
            return Wait::ClientGone;
        pause = std::min<std::chrono::milliseconds>(pause * 2, kWriteLongestCheck);
    }
}

std::int64_t StreamSource::readOnce(std::int64_t offset, char* buffer, std::int64_t length) const
{
    // Never through a link planted where the file should be.
    const int fd = ::open(m_layout.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    std::int64_t done = 0;
    if (fd < 0)
        return 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, buffer + done, static_cast<size_t>(length - done), offset + done);
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    return done;
}

std::int64_t StreamSource::read(std::int64_t offset, char* buffer, std::int64_t length)
{
    if (length <= 0)
        return 0;
    const auto giveUp = std::chrono::steady_clock::now() + kReadRetryLimit;
    for (;;) {
        const std::int64_t done = readOnce(offset, buffer, length);
        std::unique_lock lock(m_mutex);
        if (done > 0) {
            m_failed = false;
            return done;
        }
        if (m_ended || std::chrono::steady_clock::now() >= giveUp) {
            m_failed = true;
            return -1;
        }
        m_changed.wait_for(lock, kReadRetryPause, [&] { return m_ended; });
    }
}

std::string StreamSource::peek(std::int64_t offset, std::int64_t length) const
{
    std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)), '\0');
    bytes.resize(static_cast<std::size_t>(readOnce(offset, bytes.data(), length)));
    return bytes;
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

void StreamSource::syncHave(const std::vector<bool>& verified)
{
    bool added = false;
    {
        std::lock_guard lock(m_mutex);
        const std::size_t count = std::min(verified.size(), m_have.size());
        for (std::size_t piece = 0; piece < count; ++piece) {
            if (verified[piece] && !m_have[piece]) {
                m_have[piece] = true;
                added = true;
            }
        }
    }
    if (added)
        m_changed.notify_all();
}

void StreamSource::awaitFiles()
{
    std::lock_guard lock(m_mutex);
    m_filesReady = false;
}

void StreamSource::setFilesReady()
{
    {
        std::lock_guard lock(m_mutex);
        m_filesReady = true;
    }
    m_changed.notify_all();
}

bool StreamSource::filesReady() const
{
    std::lock_guard lock(m_mutex);
    return m_filesReady;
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
    const int playback = playbackReader();
    readers.head = playback >= 0 ? m_readers.at(playback).position : m_lastHead;
    for (const auto& [id, reader] : m_readers) {
        readers.positions.push_back(reader.position);
        if (id != playback)
            readers.probes.push_back(reader.position);
        if (reader.awaiting >= 0)
            readers.awaited.push_back(reader.awaiting);
    }
    std::sort(readers.awaited.begin(), readers.awaited.end());
    readers.awaited.erase(std::unique(readers.awaited.begin(), readers.awaited.end()), readers.awaited.end());
    readers.generation = m_generation;
    return readers;
}

} // namespace velmor
