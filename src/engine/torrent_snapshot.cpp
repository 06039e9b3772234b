/*
 * Turns libtorrent's status of one torrent into the snapshot the feed shows, and its piece
 * bitfield into plain flags. With no status yet, only the id is filled in, and an error code
 * outranks whatever state libtorrent reports.
 */
#include "engine/torrent_snapshot.h"

#include "engine/download_rate.h"

namespace velmor {

TorrentSnapshot snapshotOf(int id, const std::optional<lt::torrent_status>& status)
{
    TorrentSnapshot snapshot;
    snapshot.id = id;
    if (!status)
        return snapshot;
    snapshot.hasMetadata = status->has_metadata;
    snapshot.progress = status->progress;   // of the files that are wanted
    snapshot.downloadRate = downloadRateOf(*status);
    snapshot.peers = status->num_peers;
    snapshot.seeds = status->num_seeds;
    if (status->errc) {
        snapshot.state = TorrentState::Error;
        snapshot.errorText = QString::fromStdString(status->errc.message());
        return snapshot;
    }
    // Finished and seeding both show as Seeding, and every state that is not named here counts as
    // Downloading.
    switch (status->state) {
    case lt::torrent_status::checking_files:
    case lt::torrent_status::checking_resume_data:
        snapshot.state = TorrentState::Checking;
        break;
    case lt::torrent_status::downloading_metadata:
        snapshot.state = TorrentState::Metadata;
        break;
    case lt::torrent_status::finished:
    case lt::torrent_status::seeding:
        snapshot.state = TorrentState::Seeding;
        break;
    default:   // downloading, and the states libtorrent no longer uses
        snapshot.state = TorrentState::Downloading;
        break;
    }
    return snapshot;
}

std::vector<bool> piecesOf(const lt::torrent_status& status, int pieceCount)
{
    std::vector<bool> have(static_cast<std::size_t>(pieceCount), false);
    // Pieces past the end of the status's bitfield stay false: with a pieceCount of 10 and a 6-bit
    // field, pieces 6 to 9 stay false.
    for (int piece = 0; piece < pieceCount && piece < status.pieces.size(); ++piece)
        have[piece] = status.pieces.get_bit(piece);
    return have;
}

} // namespace velmor
