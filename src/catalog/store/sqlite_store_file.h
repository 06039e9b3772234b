#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/store/sqlite_connection.h"

namespace velmor::catalog {

// The writing connection to a store file, opened in WAL mode with its schema brought up to
// date. A file that is not a database or fails SQLite's quick check is moved aside (never
// deleted) to FILE.corrupt-<ms>, with its -wal and -shm beside it, and a fresh store is made;
// `notices` then says so, and the same line goes to stderr. `maxBytes` > 0 caps the file's
// size (SQLite then answers as on a full disk). Throws SqliteFailure for anything else.
std::unique_ptr<SqliteConnection> openStoreFile(const std::string& file, std::int64_t maxBytes,
                                                std::vector<std::string>& notices);

// A connection for searches on a file openStoreFile has prepared.
std::unique_ptr<SqliteConnection> openStoreReader(const std::string& file);

} // namespace velmor::catalog
