#include "catalog/store/sqlite_store_file.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <sqlite3.h>

#include "catalog/store/sqlite_schema.h"

namespace velmor::catalog {
namespace {

void configure(SqliteConnection& connection, std::int64_t maxBytes)
{
    // WAL: searches read a consistent snapshot while an import writes. NORMAL keeps every
    // committed batch across a crash of the program, which is what a catalog needs.
    connection.execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;");
    // An import touches index pages all over the file; a larger cache and a memory map keep
    // them from being read again with a system call each time.
    connection.execute("PRAGMA cache_size = -65536; PRAGMA mmap_size = 1073741824;");
    if (maxBytes > 0) {
        SqliteStatement pageSize = connection.prepare("PRAGMA page_size");
        const std::int64_t bytesPerPage = pageSize.step() ? pageSize.integer(0) : 4096;
        // PRAGMA takes no bound values; the number is computed here, not taken from input.
        const std::string cap = "PRAGMA max_page_count = " + std::to_string(std::max<std::int64_t>(1, maxBytes / bytesPerPage));
        connection.execute(cap.c_str());
    }
}

bool isCorruption(const SqliteFailure& failure)
{
    return failure.code == SQLITE_NOTADB || failure.code == SQLITE_CORRUPT;
}

// Throws SqliteFailure{SQLITE_CORRUPT} when the quick check finds anything wrong.
void checkIntegrity(SqliteConnection& connection)
{
    SqliteStatement check = connection.prepare("PRAGMA quick_check(1)");
    if (check.step() && check.text(0) != "ok")
        throw SqliteFailure{SQLITE_CORRUPT, connection.file() + ": " + check.text(0)};
}

std::unique_ptr<SqliteConnection> openChecked(const std::string& file, std::int64_t maxBytes)
{
    auto connection = std::make_unique<SqliteConnection>(file, true);
    configure(*connection, maxBytes);
    checkIntegrity(*connection);
    migrateSqliteSchema(*connection);
    return connection;
}

// Moves the file and its companions to FILE.corrupt-<ms>; returns the new name of the file.
std::string moveAside(const std::string& file)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    const std::string aside = file + ".corrupt-" + std::to_string(ms);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code error;
        if (std::filesystem::exists(file + suffix, error))
            std::filesystem::rename(file + suffix, aside + suffix, error);
        if (error)
            throw SqliteFailure{SQLITE_CANTOPEN, file + suffix + ": cannot be moved aside: " + error.message()};
    }
    return aside;
}

} // namespace

std::unique_ptr<SqliteConnection> openStoreFile(const std::string& file, std::int64_t maxBytes,
                                                std::vector<std::string>& notices)
{
    try {
        return openChecked(file, maxBytes);
    } catch (const SqliteFailure& failure) {
        if (!isCorruption(failure))
            throw;
        const std::string aside = moveAside(file);
        const std::string notice = "catalog store " + file + " is damaged (" + failure.message
            + "); moved aside to " + aside + ", starting an empty store";
        std::cerr << "[catalog] " << notice << '\n';
        notices.push_back(notice);
    }
    return openChecked(file, maxBytes);
}

std::unique_ptr<SqliteConnection> openStoreReader(const std::string& file)
{
    auto connection = std::make_unique<SqliteConnection>(file, false);
    // Searches read the file through a memory map: a scan of every title (a query too short
    // for the trigram index) then reads pages in place instead of copying each one in.
    connection->execute("PRAGMA query_only = ON; PRAGMA mmap_size = 1073741824;");
    return connection;
}

} // namespace velmor::catalog
