/*
 * Wraps the SQLite C API for the store. SqliteConnection opens one file, runs plain SQL text and
 * hands out statements from a cache kept per connection; SqliteStatement borrows one cached handle
 * to bind, step and read columns, then leaves it clean when destroyed; SqliteTransaction brackets
 * work between BEGIN IMMEDIATE and COMMIT or ROLLBACK. Each failure becomes a SqliteFailure
 * carrying the file name and SQLite's message.
 */
#include "catalog/store/sqlite_connection.h"

#include <sqlite3.h>

namespace velmor::catalog {

// The handle stays owned by the connection's cache, so resetting and clearing it here lets the
// next prepare of the same SQL start with no pending row and no stale values.
SqliteStatement::~SqliteStatement()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

void SqliteStatement::check(int rc) const
{
    if (rc == SQLITE_OK)
        return;
    sqlite3* db = sqlite3_db_handle(m_statement);
    // With extended result codes on, the low byte is the primary code: SQLITE_IOERR_READ (266)
    // masks to 266 & 0xff = 10, which is SQLITE_IOERR.
    throw SqliteFailure{rc & 0xff, *m_file + ": " + sqlite3_errmsg(db)};
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(m_statement, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value)
{
    check(sqlite3_bind_double(m_statement, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed text may go away before step
    // runs; the explicit length needs no terminator.
    check(sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index)
{
    check(sqlite3_bind_null(m_statement, index));
    return *this;
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    check(rc);
    return false;
}

std::int64_t SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

std::string SqliteStatement::text(int column) const
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    // Text is fetched before its byte count, as SQLite requires for a correct length; a NULL
    // column reads as an empty string unless isNull is asked.
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                 : std::string();
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

SqliteConnection::SqliteConnection(const std::string& file, bool create) : m_file(file)
{
    // Each connection serves one thread at a time, so SQLite's own mutex is not needed.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr);
    // sqlite3_open_v2 may return a handle even on failure, so its message is taken first and the
    // handle is then closed.
    if (rc != SQLITE_OK) {
        const SqliteFailure error = failure(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw error;
    }
    sqlite3_extended_result_codes(m_db, 1);
    // A writer holds the file for the length of one import batch; readers in WAL mode do not
    // wait for it, and a second writer waits this long before giving up.
    sqlite3_busy_timeout(m_db, 30000);
}

SqliteConnection::~SqliteConnection()
{
    for (auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_db);
}

SqliteFailure SqliteConnection::failure(int rc) const
{
    return SqliteFailure{rc & 0xff, m_file + ": " + (m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc))};
}

void SqliteConnection::execute(const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return;
    SqliteFailure error{rc & 0xff, m_file + ": " + (message ? message : sqlite3_errstr(rc))};
    sqlite3_free(message);
    throw error;
}

SqliteStatement SqliteConnection::prepare(const std::string& sql)
{
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        sqlite3_stmt* statement = nullptr;
        // The length counts the terminating NUL, which SQLite accepts; each distinct SQL text is
        // compiled once per connection and marked persistent for reuse.
        const int rc = sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()) + 1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (rc != SQLITE_OK)
            throw failure(rc);
        found = m_statements.emplace(sql, statement).first;
    }
    return SqliteStatement(found->second, m_file);
}

std::int64_t SqliteConnection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

std::int64_t SqliteConnection::changes() const
{
    return sqlite3_changes64(m_db);
}

SqliteTransaction::SqliteTransaction(SqliteConnection& connection) : m_connection(connection)
{
    // IMMEDIATE takes the write lock at once, so a second writer waits out the busy timeout here
    // instead of failing later while upgrading a read lock.
    m_connection.execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    // m_done is set only after COMMIT succeeds, so a commit that throws still ends in a ROLLBACK
    // here.
    if (m_done)
        return;
    try {
        m_connection.execute("ROLLBACK");
    } catch (const SqliteFailure&) {
        // SQLite may already have rolled back after an I/O or full-disk error.
    }
}

void SqliteTransaction::commit()
{
    m_connection.execute("COMMIT");
    m_done = true;
}

} // namespace velmor::catalog
