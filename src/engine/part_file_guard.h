#pragma once

#include <string>

#include <libtorrent/fwd.hpp>

namespace velmor {

// libtorrent keeps the blocks of files that are not wanted in a part file (".<hash>.parts" in
// the save folder) and copies them out when such a file is wanted again. A piece that came only
// in part sits in a slot the file may end inside of; copying it out then reads short, and
// libtorrent 2.0 fails the whole torrent ("partfile_write … End of file"). Call this before
// file priorities that want a file again: it makes the part file as long as its last possible
// slot (sparse, so it costs no disk space), so no slot can read short. Errors are ignored:
// without the part file there is nothing to copy.
void growPartFile(const lt::torrent_handle& handle, const std::string& savePath);

} // namespace velmor
