#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmor::catalog {

// One release of a Torznab feed, checked: its strings are bounded, its links are http(s) or
// a magnet link whose hash was read, its numbers are not negative.
struct TorznabItem {
    std::string title;
    std::string magnet;          // "" when the indexer gives none (then torrentUrl is set)
    std::string infoHash;        // lower-case hex, "" when neither magnet nor infohash gives it
    // The .torrent through the indexer. Jackett and Prowlarr put their API key in it, so it
    // is fetched from, never logged or served.
    std::string torrentUrl;
    std::string detailsUrl;      // the release's page on its tracker, "" when none
    std::int64_t sizeBytes = 0;
    std::int64_t seeders = 0;
    std::int64_t leechers = 0;
    std::vector<int> categories; // Torznab category ids, in feed order, each once
    std::string imdbId;          // "tt0133093", "" when none
    std::int64_t tmdbId = 0;
    std::int64_t publishedMs = 0; // pubDate in ms since the epoch, 0 when none
};

} // namespace velmor::catalog
