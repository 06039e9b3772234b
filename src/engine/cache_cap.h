#pragma once

#include <cstdint>
#include <vector>

namespace velmor {

// The size cap of the engine's data folder. Every torrent counts with what it has on disk
// or will have once its wanted files are in, whichever is more. When they add up to more
// than the cap, torrents are dropped with their files to make room, the longest unused
// first, until the rest fit. A torrent in use is never dropped: one whose stream a player
// is reading, and the one asked for last (the one that needs the room). When those alone
// are over the cap, they stay over it.
class CacheCap {
public:
    struct Torrent {
        int id = -1;
        std::int64_t bytes = 0;
        bool inUse = false;
        std::uint64_t lastUse = 0;   // larger: used more recently
    };

    // The ids to drop, in the order they go.
    static std::vector<int> torrentsToDrop(std::vector<Torrent> torrents, std::int64_t cap);

    // The cap when the user sets none: 10 GiB, or a fifth of the free space if that is less.
    static std::int64_t defaultCap(std::int64_t freeBytes);
};

} // namespace velmor
