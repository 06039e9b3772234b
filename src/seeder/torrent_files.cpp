/*
 * Builds, reads back and stores v1 torrent metadata for a file or a folder. makeTorrent lists and
 * hashes the data, keptTorrent accepts a stored torrent only when every file it names has the same
 * size on disk, and keepTorrent writes just the info dictionary through a temporary file and a
 * rename. Names inside the torrent start with the item's own name, so all three resolve files
 * against the item's parent folder.
 */
#include "seeder/torrent_files.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/torrent_info.hpp>

namespace velmor {

std::shared_ptr<const lt::torrent_info> makeTorrent(const std::filesystem::path& item, int pieceSize)
{
    lt::file_storage storage;
    if (std::filesystem::is_directory(item)) {
        std::vector<std::filesystem::path> files;
        // Only regular files count; sorting removes any dependence on the order the directory
        // lists them in.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(item)) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& path : files) {
            // For item /data/show and file /data/show/s1/e1.mkv this gives "show/s1/e1.mkv", with
            // '/' on every platform.
            const auto name = (item.filename() / std::filesystem::relative(path, item)).generic_string();
            storage.add_file(name, std::int64_t(std::filesystem::file_size(path)));
        }
    } else {
        lt::add_files(storage, item.string());
    }
    // An empty folder gives no torrent.
    if (storage.num_files() == 0)
        throw std::runtime_error("nothing to share in " + item.string());
    // v1 only: other streaming clients (peerflix, webtorrent) read v1 torrents alone.
    lt::create_torrent creator(storage, pieceSize, lt::create_torrent::v1_only);
    // Hashing reads from the parent folder because every name starts with the item's name.
    lt::set_piece_hashes(creator, item.parent_path().string());
    std::vector<char> buffer;
    // The generated torrent is bencoded and parsed back to get a torrent_info.
    lt::bencode(std::back_inserter(buffer), creator.generate());
    return std::make_shared<const lt::torrent_info>(buffer, lt::from_span);
}

std::shared_ptr<const lt::torrent_info> keptTorrent(const std::filesystem::path& item, const std::string& torrentFile)
{
    lt::error_code error;
    auto info = std::make_shared<const lt::torrent_info>(torrentFile, error);
    // An unreadable or invalid file gives null, and the caller hashes again.
    if (error || !info->is_valid())
        return nullptr;
    const lt::file_storage& files = info->files();
    for (const lt::file_index_t index : files.file_range()) {
        std::error_code sizeError;
        // Only sizes are compared: a file rewritten with different content but the same size still
        // passes.
        const auto onDisk = std::filesystem::file_size(item.parent_path() / files.file_path(index), sizeError);
        if (sizeError || std::int64_t(onDisk) != files.file_size(index))
            return nullptr;
    }
    return info;
}

bool keepTorrent(const lt::torrent_info& info, const std::string& torrentFile)
{
    const std::filesystem::path target(torrentFile);
    std::error_code folderError;
    std::filesystem::create_directories(target.parent_path(), folderError);
    if (folderError)
        return false;
    const std::filesystem::path partial = target.string() + ".partial";
    const auto bytes = info.info_section();
    lt::entry torrent;
    // Just the info section is written, byte for byte, so the info-hash of the stored torrent
    // stays the same.
    torrent["info"].preformatted().assign(bytes.begin(), bytes.end());
    std::vector<char> buffer;
    lt::bencode(std::back_inserter(buffer), torrent);
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(buffer.data(), std::streamsize(buffer.size()));
        if (!out.flush())
            return false;
    }
    std::error_code renameError;
    // The rename puts the finished file in place of any older torrent at the target.
    std::filesystem::rename(partial, target, renameError);
    return !renameError;
}

} // namespace velmor
