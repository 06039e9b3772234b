#pragma once

#include "catalog/store/sqlite_connection.h"

namespace velmor::catalog {

// The schema version this program writes (SQLite's user_version).
int sqliteSchemaVersion();

// Brings the file's schema up to sqliteSchemaVersion(), one transaction per step, so a
// failed step leaves the file at the version before it. Throws SqliteFailure, and a failure
// with code 0 for a file written by a newer program (its version is higher than ours).
void migrateSqliteSchema(SqliteConnection& connection);

} // namespace velmor::catalog
