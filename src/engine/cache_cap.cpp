/*
 * Decides which torrents leave the data folder to bring it under its size cap, and gives the cap
 * used when the user sets none.
 */
#include "engine/cache_cap.h"

#include <algorithm>
#include <numeric>

namespace velmor {

std::vector<int> CacheCap::torrentsToDrop(std::vector<Torrent> torrents, std::int64_t cap)
{
    std::int64_t total = std::accumulate(torrents.begin(), torrents.end(), std::int64_t(0),
                                         [](std::int64_t sum, const Torrent& t) { return sum + t.bytes; });
    // Oldest lastUse first. Only the copy taken by value is sorted, so the caller's order is
    // untouched and the ids come out longest unused first.
    std::sort(torrents.begin(), torrents.end(), [](const Torrent& a, const Torrent& b) { return a.lastUse < b.lastUse; });
    std::vector<int> dropped;
    for (const Torrent& torrent : torrents) {
        if (total <= cap)
            break;
        if (torrent.inUse || torrent.bytes <= 0)   // dropping it would make no room
            continue;
        dropped.push_back(torrent.id);
        total -= torrent.bytes;
    }
    return dropped;
}

std::int64_t CacheCap::defaultCap(std::int64_t freeBytes)
{
    constexpr std::int64_t tenGiB = std::int64_t(10) << 30;
    // Negative free space counts as 0: 20 GiB free gives 4 GiB, while 100 GiB free would give 20
    // GiB and is held to 10 GiB.
    return std::min(tenGiB, std::max<std::int64_t>(freeBytes, 0) / 5);
}

} // namespace velmor
