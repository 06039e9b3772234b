#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "catalog/import/catalog_release.h"
#include "catalog/store/catalog_store.h"
#include "catalog/store/sqlite_connection.h"

namespace velmor::catalog {

// The writing steps of the SQLite store, each inside the caller's transaction. A record's
// answer and sort keys are rebuilt from its releases by rebuildRecord once a batch has
// touched it, so each record is written once per batch.

// Stores or refreshes one release and its record; adds the ids of the records it touched.
void upsertRelease(SqliteConnection& db, const CatalogRelease& release, std::int64_t nowMs,
                   std::set<std::int64_t>& touched);

// Writes the record's answer, category, sort keys and search text from its releases and
// details; deletes it when no release is left. Loaded records are left as they are.
void rebuildRecord(SqliteConnection& db, std::int64_t recordId);

// Removes the records loaded from `origin`.
void removeLoadedRecords(SqliteConnection& db, const std::string& origin);

// Stores a whole record of a catalog file, answered exactly as given. Throws what
// Torrent::fromJson throws for a badly typed record.
void insertLoadedRecord(SqliteConnection& db, const nlohmann::ordered_json& record, const std::string& groupKey,
                        const std::string& origin);

// Sets the details of an imported record; returns its id, or 0 when there is none.
std::int64_t writeDetails(SqliteConnection& db, const std::string& groupKey, const RecordDetails& details);

} // namespace velmor::catalog
