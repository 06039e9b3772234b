#pragma once

#include <optional>
#include <vector>

#include <libtorrent/torrent_status.hpp>

#include "engine/api/torrent_engine.h"

namespace velmor {

// The torrent `id` as the torrent feed shows it, from libtorrent's latest status of it
// (none yet: a torrent that has just been added).
TorrentSnapshot snapshotOf(int id, const std::optional<lt::torrent_status>& status);

// Which of the torrent's first `pieceCount` pieces it has, from a status that was asked
// with its pieces (false for those the status does not cover).
std::vector<bool> piecesOf(const lt::torrent_status& status, int pieceCount);

} // namespace velmor
