#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace velmor::catalog {

// A failed SQLite call: the message names the store file and SQLite's reason; `code` is
// SQLite's primary result code (SQLITE_FULL, SQLITE_CORRUPT, ...).
struct SqliteFailure {
    int code = 0;
    std::string message;
};

// One prepared statement, borrowed from its connection's cache: reset and unbound again
// when the borrower lets it go. Only constant SQL text is ever prepared; values are bound.
class SqliteStatement {
public:
    SqliteStatement(sqlite3_stmt* statement, const std::string& file) : m_statement(statement), m_file(&file) {}
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are numbered from 1, as in SQLite.
    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    SqliteStatement& bind(int index, double value);
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bindNull(int index);

    // true while there is a row to read; throws SqliteFailure on an error.
    bool step();
    // Runs a statement that returns no rows.
    void run() { while (step()) {} }
    // Makes the statement ready to run again with new values.
    void reset();

    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    bool isNull(int column) const;

private:
    void check(int rc) const;

    sqlite3_stmt* m_statement;
    const std::string* m_file;
};

// One connection to a store file, used by one thread at a time. Statements are prepared
// once per connection and kept.
class SqliteConnection {
public:
    // Opens (creating when `create`) the file. Throws SqliteFailure.
    SqliteConnection(const std::string& file, bool create);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs SQL text holding one or more statements. Throws SqliteFailure.
    void execute(const char* sql);
    // The cached statement for SQL text made of this program's constants, never of input.
    // Throws SqliteFailure.
    SqliteStatement prepare(const std::string& sql);
    std::int64_t lastInsertId() const;
    std::int64_t changes() const;  // rows the last statement changed
    const std::string& file() const { return m_file; }

private:
    SqliteFailure failure(int rc) const;

    std::string m_file;
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
};

// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless commit() ran.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& connection);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void commit();

private:
    SqliteConnection& m_connection;
    bool m_done = false;
};

} // namespace velmor::catalog
