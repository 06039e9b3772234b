#include "engine/stream_controller.h"

#include <algorithm>
#include <set>
#include <utility>

#include "engine/stream_source.h"

namespace velmor {


StreamController::StreamController(int id, int torrentId, int fileIndex, std::shared_ptr<StreamSource> source,
                                   lt::torrent_handle handle, std::string url, std::int64_t preloadBytes)
    : m_id(id)
    , m_torrentId(torrentId)
    , m_fileIndex(fileIndex)
    , m_source(std::move(source))
    , m_handle(std::move(handle))
    , m_url(std::move(url))
    , m_preloadBytes(preloadBytes)
{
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
    m_plan = StreamPolicy::plan(layout, m_preloadBytes, readers.head, readers.positions);
    apply(m_plan, m_source->have(), jumped);
}

void StreamController::apply(const StreamPolicy::Plan& plan, const std::vector<bool>& have, bool jumped)
{
    const FileLayout& layout = m_source->layout();
    std::vector<std::pair<lt::piece_index_t, lt::download_priority_t>> priorities;
    for (int piece = layout.firstPiece(); piece <= layout.lastPiece(); ++piece)
        priorities.emplace_back(piece, lt::low_priority);
    const auto set = [&](int piece, int priority) {
        priorities[piece - layout.firstPiece()].second = lt::download_priority_t(static_cast<std::uint8_t>(priority));
    };
    for (int piece : plan.needed)
        set(piece, StreamPolicy::kWindowPriority);
    for (const StreamPolicy::Urgent& urgent : plan.urgent)
        set(urgent.piece, urgent.priority);
    std::set<int> deadlines;
    for (const StreamPolicy::Urgent& urgent : plan.urgent) {
        if (!have[urgent.piece])
            deadlines.insert(urgent.piece);
    }
    try {
        // Deadlines first, priorities last (clearing a deadline lowers the piece's priority).
        // After a jump of the read head every deadline goes: the first deadline libtorrent
        // then gets, with none left, makes it cancel every request in flight that is not
        // for a deadline piece, so the pieces at the new head do not wait behind seconds of
        // requests for the old window (each peer's queue holds several seconds of blocks).
        // Otherwise only the pieces that left the plan lose their deadline: cancelling on
        // every step of the reader would waste the requests in flight.
        if (jumped) {
            m_handle.clear_piece_deadlines();
            m_deadlines.clear();
        }
        for (int piece : m_deadlines) {
            if (!deadlines.contains(piece))
                m_handle.reset_piece_deadline(piece);
        }
        for (const StreamPolicy::Urgent& urgent : plan.urgent) {
            if (!have[urgent.piece])
                m_handle.set_piece_deadline(urgent.piece, urgent.deadlineMs);
        }
        m_handle.prioritize_pieces(priorities);
    } catch (const std::exception&) {
        // The torrent is leaving the session; the engine ends this stream.
    }
    m_deadlines = std::move(deadlines);
}

StreamSnapshot StreamController::snapshot(const lt::torrent_status* status)
{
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
        snapshot.activePeers = status->num_peers;
        snapshot.downloadRate = status->download_payload_rate;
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
