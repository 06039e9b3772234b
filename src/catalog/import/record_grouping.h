#pragma once

#include <vector>

#include "catalog/import/catalog_release.h"
#include "core/torrent.h"

namespace velmor::catalog {

// One record per grouping key, in the order of each key's first release. A record's variants
// run from the most seeded release down (ties in input order); its category is that first
// variant's, its title the first Russian one among them (a Russian catalog), else the first.
// Each info-hash counts once.
std::vector<Torrent> groupIntoRecords(const std::vector<CatalogRelease>& releases);

} // namespace velmor::catalog
