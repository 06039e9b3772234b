#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "catalog/releases/release_name.h"
#include "catalog/sources/torznab_item.h"
#include "core/torrent.h"

namespace velmor::catalog {

// One indexer release as the catalog keeps it: the title record it belongs to and the
// variant it adds there.
struct CatalogRelease {
    std::string groupKey;     // releases with equal keys are one record
    std::string title;        // the record's title: "Дюна: Часть вторая / Dune: Part Two"
    std::string category;     // one of the catalog's eight
    std::string imdbId;       // from the indexer, "" when none
    std::int64_t tmdbId = 0;
    ReleaseName name;
    TorrentVariant variant;
};

// The release as the catalog shows it, or the reason it does not: no magnet link (an item
// whose .torrent has not been read yet), no title in its name, no category of the catalog.
// `addedMs` is when the catalog first saw it.
std::variant<CatalogRelease, std::string> toCatalogRelease(const TorznabItem& item, std::int64_t addedMs);

} // namespace velmor::catalog
