#pragma once

#include <string>

#include "catalog/store/catalog_store.h"
#include "catalog/store/sqlite_connection.h"

namespace velmor::catalog {

// The body {"results":[...]} for a query, from the records' stored answers. Text of three
// characters or more is looked up in the trigram index; shorter text is a scan of the folded
// titles (a trigram index cannot answer it).
std::string searchRecords(SqliteConnection& db, const StoreQuery& query);

} // namespace velmor::catalog
