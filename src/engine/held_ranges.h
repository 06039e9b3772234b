#pragma once

#include <vector>

#include <QList>

#include "engine/api/torrent_engine.h"
#include "engine/file_layout.h"

namespace velmor {

// The parts of one file that the torrent holds: each run of verified pieces that covers
// the file, as the file's bytes, cut to the file where its first or last piece is shared
// with a neighbour. `have` is the torrent's piece list; pieces past its end count as missing.
QList<HeldRange> heldRangesOf(const FileLayout& layout, const std::vector<bool>& have);

} // namespace velmor
