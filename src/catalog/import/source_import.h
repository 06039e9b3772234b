#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QCoroTask>

#include "catalog/import/catalog_release.h"
#include "catalog/sources/torznab_client.h"

namespace velmor::catalog {

struct SourceImport {
    std::vector<CatalogRelease> releases;
    std::vector<std::string> skipped; // one line per item left out, with its reason
};

// One page of a source as catalog releases. An item without a magnet link gets one from its
// .torrent, fetched through the indexer one at a time, at most `maxTorrentFetches` per page;
// the rest wait for the next import. A failure of the source as a whole (down, refused,
// broken) ends the task with the client's TorznabError.
QCoro::Task<SourceImport> importPage(TorznabClient& client, TorznabQuery query, std::int64_t addedMs,
                                     int maxTorrentFetches = 20);

} // namespace velmor::catalog
