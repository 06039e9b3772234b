#include "engine/stream_controller.h"

#include <algorithm>
#include <utility>

#include "engine/download_rate.h"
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
    // A head that lands outside what the previous head was about to read is a jump.
    const int oldPiece = layout.pieceAt(m_head);
    const int newPiece = layout.pieceAt(readers.head);
    const int reach = static_cast<int>(StreamPolicy::kReadyBytes / layout.pieceLength) + 1;
    const bool jumped = newPiece < oldPiece - 1 || newPiece > oldPiece + reach;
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
    apply(m_source->have(), readers.awaited, jumped);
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

    std::vector<std::pair<int, int>> deadlines;   // piece, milliseconds
    for (const StreamPolicy::Urgent& urgent : m_plan.urgent) {
        if (!have[urgent.piece])
            deadlines.emplace_back(urgent.piece, urgent.deadlineMs);
    }
    // Placeholders: the first missing pieces of the preload window past the deadlines.
    int placeholders = 0;
    for (int piece : m_plan.window) {
        if (placeholders == kPlaceholders)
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
    if (jumped && m_alone) {
        // A seek: empty the list on purpose (see the class comment). The pieces readers wait
        // on got their deadlines from the server's threads, outside the book.
        for (int piece : m_deadlines)
            m_book->release(m_id, piece);
        m_deadlines.clear();
        try {
            for (int piece : awaited)
                m_handle.reset_piece_deadline(piece);
        } catch (const std::exception&) {
            // The torrent is leaving the session.
        }
    }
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
