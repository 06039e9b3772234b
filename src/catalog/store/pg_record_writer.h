#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "catalog/import/catalog_release.h"
#include "catalog/store/catalog_store.h"
#include "catalog/store/pg_connection.h"

namespace velmor::catalog {

// The writing steps of the PostgreSQL store, each inside the caller's transaction; the same
// steps as the SQLite store's, so both answer alike.

// Stores or refreshes one release and its record; adds the ids of the records it touched.
void pgUpsertRelease(PgConnection& db, const CatalogRelease& release, std::int64_t nowMs,
                     std::set<std::int64_t>& touched);

// Writes the record's answer, category, sort keys and search text from its releases and
// details; deletes it when no release is left. Loaded records are left as they are.
void pgRebuildRecord(PgConnection& db, std::int64_t recordId);

// Replaces the records loaded from `origin` by `records` (a catalog file's array); bad
// records are skipped with a line on stderr.
void pgLoadRecords(PgConnection& db, const nlohmann::ordered_json& records, const std::string& origin);

// Sets the details of an imported record; returns its id, or 0 when there is none.
std::int64_t pgWriteDetails(PgConnection& db, const std::string& groupKey, const RecordDetails& details);

} // namespace velmor::catalog
