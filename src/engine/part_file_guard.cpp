#include "engine/part_file_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_info.hpp>

#include <QByteArray>

namespace velmor {

void growPartFile(const lt::torrent_handle& handle, const std::string& savePath)
{
    try {
        const std::shared_ptr<const lt::torrent_info> info = handle.torrent_file();
        if (!info)
            return;
        const lt::sha1_hash hash = handle.info_hashes().get_best();
        const std::string path = savePath + "/." + QByteArray(hash.data(), hash.size()).toHex().toStdString() + ".parts";
        // libtorrent's layout: a header of 4 bytes per piece plus 8, rounded up to a KiB, then
        // one slot of a piece's length per piece held.
        const std::int64_t pieces = info->num_pieces();
        const std::int64_t header = ((2 + pieces) * 4 + 1023) & ~std::int64_t(1023);
        const std::int64_t length = header + pieces * info->piece_length();
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size >= length)
            return;
        (void)::truncate(path.c_str(), length);
    } catch (const std::exception&) {
        // The torrent is leaving the session.
    }
}

} // namespace velmor
