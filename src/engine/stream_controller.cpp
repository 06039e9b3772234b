#include "engine/stream_controller.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/download_rate.h"
#include "engine/held_ranges.h"
#include "engine/media_duration.h"
#include "engine/stream_source.h"

namespace velmor {

StreamController::StreamController(int id, int torrentId, int fileIndex, std::shared_ptr<StreamSource> source,
                                   lt::torrent_handle handle, std::shared_ptr<PieceDeadlines> deadlines,
                                   std::string url, std::int64_t preloadBytes)
    : m_id(id)
    , m_torrentId(torrentId)
    , m_fileIndex(fileIndex)
    , m_source(std::move(source))
    , m_handle(std::move(handle))
    , m_book(std::move(deadlines))
    , m_url(std::move(url))
    , m_preloadBytes(preloadBytes)
{
}

void StreamController::setDuration(double seconds)
{
    m_startBytes = StreamPolicy::startWindowBytes(m_source->layout().size, seconds);
    retarget(true);
}

void StreamController::retarget(bool always)
{
    const StreamSource::Readers readers = m_source->readers();
    if (!always && readers.generation == m_generation)
        return;
    const FileLayout& layout = m_source->layout();
    // A head that lands outside what the previous head was about to read is a jump, unless
    // it got there by reading on through pieces that were all there (a fast reader between
    // two looks).
    const int oldPiece = layout.pieceAt(m_head);
    const int newPiece = layout.pieceAt(readers.head);
    const int reach = static_cast<int>(StreamPolicy::kReadyBytes / layout.pieceLength) + 1;
    const std::vector<bool> have = m_source->have();
    const bool readOn = std::all_of(have.begin() + std::max(oldPiece, 0), have.begin() + std::max(newPiece, oldPiece),
                                    [](bool present) { return present; });
    const bool jumped = newPiece < oldPiece - 1 || (newPiece > oldPiece + reach && !readOn);
    if (jumped)
        m_seeking = true;
    m_generation = readers.generation;
    m_head = readers.head;
    m_plan = StreamPolicy::plan(layout, m_preloadBytes, m_startBytes, {readers.head, readers.probes, readers.awaited});
    // Until libtorrent has applied the file priorities that want this file, its pieces would
    // be written to the part file, and moving them out while such a write is still under
    // way fails the whole torrent ("partfile_write ... End of file"). The engine retargets
    // once they are applied.
    if (!m_source->filesReady())
        return;
    apply(have, readers.awaited, jumped);
}

void StreamController::apply(const std::vector<bool>& have, const std::vector<int>& awaited, bool jumped)
{
    const FileLayout& layout = m_source->layout();
    std::vector<std::pair<lt::piece_index_t, lt::download_priority_t>> priorities;
    for (int piece = layout.firstPiece(); piece <= layout.lastPiece(); ++piece)
        priorities.emplace_back(piece, lt::low_priority);
    const auto set = [&](int piece, int priority) {
        priorities[piece - layout.firstPiece()].second = lt::download_priority_t(static_cast<std::uint8_t>(priority));
    };
    for (int piece : m_plan.window)
        set(piece, StreamPolicy::kWindowPriority);
    for (int piece : m_plan.needed)
        set(piece, StreamPolicy::kAheadPriority);
    for (const StreamPolicy::Urgent& urgent : m_plan.urgent)
        set(urgent.piece, urgent.priority);

    // A seek on a second connection (see StreamPolicy) holds a deadline on its own piece
    // alone while it waits, so that libtorrent's cancellation below spares only the requests
    // for that piece, and its time-critical picker asks for that piece alone.
    const bool seekFirst = m_alone && std::any_of(m_plan.seek.begin(), m_plan.seek.end(), [&](int p) { return !have[p]; });
    const auto wanted = [&](int piece) {
        return !seekFirst || std::binary_search(m_plan.seek.begin(), m_plan.seek.end(), piece);
    };
    std::vector<std::pair<int, int>> deadlines;   // piece, milliseconds
    for (const StreamPolicy::Urgent& urgent : m_plan.urgent) {
        if (!have[urgent.piece] && wanted(urgent.piece))
            deadlines.emplace_back(urgent.piece, urgent.deadlineMs);
    }
    // Placeholders: the first missing pieces of the preload window past the deadlines. None
    // during a seek on a second connection: their requests in flight would be spared too.
    // Once it has its piece, the list runs empty and the plan's deadlines come back with one
    // more cancellation, of the requests made meanwhile beyond them.
    int placeholders = 0;
    for (int piece : m_plan.window) {
        if (placeholders == kPlaceholders || seekFirst)
            break;
        const bool urgent = std::any_of(m_plan.urgent.begin(), m_plan.urgent.end(),
                                        [piece](const auto& u) { return u.piece == piece; });
        if (!have[piece] && !urgent) {
            deadlines.emplace_back(piece, kPlaceholderMs);
            ++placeholders;
        }
    }
    std::set<int> kept;
    for (const auto& [piece, ms] : deadlines)
        kept.insert(piece);
    const bool seekBegins = seekFirst && m_plan.seek != m_seekCancelled;
    if (m_alone && (jumped || seekBegins)) {
        // A seek: empty the list on purpose (see the class comment). The pieces readers wait
        // on got their deadlines from the server's threads, outside the book.
        for (int piece : m_deadlines)
            m_book->release(m_id, piece);
        m_deadlines.clear();
        resetDeadlines(awaited);
    } else if (seekFirst) {
        // The playback reader's next blocked piece got a deadline from its server thread.
        std::vector<int> others;
        std::copy_if(awaited.begin(), awaited.end(), std::back_inserter(others), [&](int p) { return !wanted(p); });
        resetDeadlines(others);
    }
    m_seekCancelled = seekFirst ? m_plan.seek : std::vector<int>();
    if (m_alone)
        passOverTheRestWhileASeekWaits(priorities, have, awaited, seekFirst);
    // New deadlines first, so the list never passes through empty; then the ones that left
    // the plan go, and the priorities come last (a deadline sets top priority).
    for (const auto& [piece, ms] : deadlines)
        m_book->hold(m_id, piece, ms);
    for (int piece : m_deadlines) {
        if (!kept.contains(piece))
            m_book->release(m_id, piece);
    }
    try {
        m_handle.prioritize_pieces(priorities);
    } catch (const std::exception&) {
        // The torrent is leaving the session; the engine ends this stream.
    }
    m_deadlines = std::move(kept);
}

// What libtorrent 2.0.8 does after the cancellation of a seek (see the class comment; the
// cancellation itself is torrent.cpp:5021-5027, which posts cancel_non_critical, 4952-4983):
// - a cancelled request stays in the peer's download queue, marked unwanted, until the peer
//   answers it (peer_connection.cpp:3757), and a peer is asked for more only when that
//   queue has room (request_blocks.cpp:90-92): room comes back as the seeder's answers and
//   the blocks already in its send buffer arrive, one at a time;
// - each time, the picker takes blocks of partly downloaded pieces first, whatever their
//   priority, once more pieces are partial than 1.5 per peer (piece_picker.cpp:2005-2011,
//   then 2041-2081). Every piece that was in flight is partial with free blocks after the
//   cancellation, so they would all be asked for again ahead of the seek's piece, which
//   would then wait for libtorrent's time-critical picker, run once a second
//   (torrent.cpp:10011, from second_tick).
// Only a piece of priority 0 is passed over there (is_piece_free, piece_picker.cpp:2559-
// 2565). So while a seek waits, every other piece of the file is set to 0, but for the
// pieces it wants and at least one more missing piece: a torrent that has all the pieces it
// wants is finished and closes its connections to seeds (torrent.cpp:8190-8191). The plan's
// priorities come back with the first turn after the seek's piece has arrived.
void StreamController::passOverTheRestWhileASeekWaits(std::vector<std::pair<lt::piece_index_t, lt::download_priority_t>>& priorities,
                                                      const std::vector<bool>& have, const std::vector<int>& awaited,
                                                      bool seekFirst) const
{
    const FileLayout& layout = m_source->layout();
    std::set<int> wanted;
    if (seekFirst) {
        // The seek's piece, and the pieces other readers are blocked on.
        wanted.insert(m_plan.seek.begin(), m_plan.seek.end());
        wanted.insert(awaited.begin(), awaited.end());
    } else if (m_seeking && !have[layout.pieceAt(m_head)]) {
        // A jump of the read head: the pieces with deadlines.
        for (const StreamPolicy::Urgent& urgent : m_plan.urgent)
            wanted.insert(urgent.piece);
    } else {
        return;
    }
    const auto missing = [&](int piece) { return !have[piece]; };
    if (std::count_if(wanted.begin(), wanted.end(), missing) < 2) {
        // One more missing piece stays wanted: the next one after the seek's, else any.
        const int from = *wanted.rbegin() + 1;
        int keep = -1;
        for (int piece = from; piece <= layout.lastPiece() && keep < 0; ++piece)
            keep = missing(piece) && !wanted.contains(piece) ? piece : -1;
        for (int piece = layout.firstPiece(); piece < from && keep < 0; ++piece)
            keep = missing(piece) && !wanted.contains(piece) ? piece : -1;
        if (keep < 0)
            return;   // nothing else is missing: the seek's piece is all there is to fetch
        wanted.insert(keep);
    }
    for (auto& [piece, priority] : priorities) {
        if (!wanted.contains(static_cast<int>(piece)))
            priority = lt::dont_download;
    }
}

void StreamController::resetDeadlines(const std::vector<int>& pieces)
{
    try {
        for (int piece : pieces)
            m_handle.reset_piece_deadline(piece);
    } catch (const std::exception&) {
        // The torrent is leaving the session.
    }
}

void StreamController::release()
{
    for (int piece : m_deadlines)
        m_book->release(m_id, piece);
    m_deadlines.clear();
}

void StreamController::lookForDuration(const std::vector<bool>& have)
{
    const FileLayout& layout = m_source->layout();
    const auto present = [&](std::int64_t from, std::int64_t to) {
        for (int piece = layout.pieceAt(from); piece <= layout.pieceAt(to - 1); ++piece) {
            if (!have[piece])
                return false;
        }
        return true;
    };
    const std::int64_t edge = std::min(StreamPolicy::kEdgeBytes, layout.size);
    double seconds = 0;
    if (!m_durationHead && present(0, edge)) {
        m_durationHead = true;
        seconds = MediaDuration::find(m_source->peek(0, edge));
    } else if (m_durationHead && present(layout.size - edge, layout.size)) {
        m_durationDone = true;
        seconds = MediaDuration::find(m_source->peek(layout.size - edge, edge));
    }
    if (seconds > 0) {
        m_durationDone = true;
        setDuration(seconds);
    }
}

StreamSnapshot StreamController::snapshot(const lt::torrent_status* status, int activePeers)
{
    if (!m_durationDone && m_source->layout().size > 0)
        lookForDuration(m_source->have());
    const std::vector<bool> have = m_source->have();
    const auto count = [&have](const std::vector<int>& pieces) {
        return static_cast<int>(std::count_if(pieces.begin(), pieces.end(), [&have](int p) { return have[p]; }));
    };

    StreamSnapshot snapshot;
    snapshot.id = m_id;
    snapshot.url = QString::fromStdString(m_url);
    snapshot.neededPieces = static_cast<int>(m_plan.needed.size());
    snapshot.bufferedPieces = count(m_plan.needed);
    snapshot.bufferFraction = snapshot.neededPieces == 0
        ? 0.0
        : std::clamp(static_cast<double>(snapshot.bufferedPieces) / snapshot.neededPieces, 0.0, 1.0);
    snapshot.readHead = m_source->readers().head;
    snapshot.fileSize = m_source->layout().size;
    snapshot.heldRanges = heldRangesOf(m_source->layout(), have);
    if (status != nullptr) {
        snapshot.activePeers = activePeers;
        snapshot.downloadRate = downloadRateOf(*status);
    }

    const bool ready = count(m_plan.startup) == static_cast<int>(m_plan.startup.size());
    if (ready)
        m_seeking = false;
    if (m_source->failed() || (status != nullptr && status->errc))
        snapshot.state = StreamState::Error;
    else if (status == nullptr || status->state == lt::torrent_status::checking_files
             || status->state == lt::torrent_status::checking_resume_data
             || (status->flags & lt::torrent_flags::paused))
        snapshot.state = StreamState::Idle;
    else if (ready)
        snapshot.state = StreamState::Ready;
    else
        snapshot.state = m_seeking ? StreamState::Seeking : StreamState::Buffering;
    return snapshot;
}

} // namespace velmor
