#pragma once

#include "catalog/store/pg_connection.h"

namespace velmor::catalog {

// The schema version this program writes.
int pgSchemaVersion();

// Brings the database to pgSchemaVersion(), one transaction per step. Processes that start
// together take turns (a transaction-scoped advisory lock), so each step runs once. A
// database newer than this program is refused. Throws PgFailure.
void migratePgSchema(PgConnection& connection);

} // namespace velmor::catalog
