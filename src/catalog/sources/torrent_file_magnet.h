#pragma once

#include <string>
#include <string_view>

namespace velmor::catalog {

// The magnet link of a .torrent file (an indexer item without a magnet link): its info-hash
// (v1, and v2 for a hybrid), its name and as many of its trackers as fit in maxMagnetBytes.
// Throws std::runtime_error naming the fault for bytes that are no torrent, or one that
// exceeds libtorrent's limits on size, nesting and pieces.
std::string magnetFromTorrentFile(std::string_view bytes);

} // namespace velmor::catalog
