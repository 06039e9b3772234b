#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <libtorrent/fwd.hpp>

namespace velmor {

// The v1 torrent of a file, or of a folder as one multi-file torrent with its files in name
// order (so a folder always gives the same torrent). Hashes every byte. pieceSize 0 leaves
// the choice to libtorrent. Throws std::runtime_error when there is nothing to share.
std::shared_ptr<const lt::torrent_info> makeTorrent(const std::filesystem::path& item, int pieceSize);

// The torrent kept in torrentFile when it still describes item (the same file names and
// sizes); null when there is none or it no longer fits.
std::shared_ptr<const lt::torrent_info> keptTorrent(const std::filesystem::path& item, const std::string& torrentFile);

// Writes info to torrentFile (beside it first, then renamed, so a kill midway leaves no half
// torrent). Returns false when it could not be written (a read-only folder, a full disk).
bool keepTorrent(const lt::torrent_info& info, const std::string& torrentFile);

} // namespace velmor
