#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace velmor::catalog {

// A failed PostgreSQL call: the message names the database (never a password) and the
// server's reason; `sqlState` is the five-character SQLSTATE when the server sent one.
struct PgFailure {
    std::string sqlState;
    std::string message;
};

// The rows of one statement's answer, text format.
class PgRows {
public:
    explicit PgRows(pg_result* result) : m_result(result) {}
    ~PgRows();
    PgRows(PgRows&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    PgRows(const PgRows&) = delete;
    PgRows& operator=(const PgRows&) = delete;
    PgRows& operator=(PgRows&&) = delete;

    int count() const;
    std::int64_t affected() const;  // rows an INSERT/UPDATE/DELETE changed
    std::string text(int row, int column) const;
    std::int64_t integer(int row, int column) const;
    double real(int row, int column) const;
    bool boolean(int row, int column) const;  // "t" / "f"

private:
    pg_result* m_result;
};

// The values of one statement's parameters ($1, $2, ...), sent as text.
class PgParams {
public:
    PgParams& add(std::string_view text);
    PgParams& add(const std::string& text) { return add(std::string_view(text)); }
    PgParams& add(const char* text) { return add(std::string_view(text)); }
    PgParams& add(std::int64_t value) { return add(std::to_string(value)); }
    PgParams& add(int value) { return add(static_cast<std::int64_t>(value)); }
    PgParams& add(double value);
    PgParams& add(bool value) { return add(value ? "t" : "f"); }

    const std::vector<std::string>& values() const { return m_values; }

private:
    std::vector<std::string> m_values;
};

// One connection to the database, used by one thread at a time. Every statement with values
// is prepared once per connection from this program's constant SQL text and run with its
// values as parameters; no SQL text is ever built from input.
class PgConnection {
public:
    // Connects (a libpq connection URI or key=value string). Throws PgFailure.
    explicit PgConnection(const std::string& conninfo);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs constant SQL text that takes no values (schema steps, BEGIN, COMMIT). Throws PgFailure.
    void execute(const char* sql);
    // Runs the prepared form of `sql` with `params`. Throws PgFailure.
    PgRows run(const std::string& sql, const PgParams& params = {});

    bool healthy() const;   // false once the server has gone
    const std::string& name() const { return m_name; }

private:
    PgFailure failure(pg_result* result) const;

    pg_conn* m_conn = nullptr;
    std::string m_name;  // "postgresql database NAME" for messages
    std::unordered_map<std::string, std::string> m_prepared;  // SQL text -> statement name
};

// BEGIN on construction; ROLLBACK on destruction unless commit() ran.
class PgTransaction {
public:
    explicit PgTransaction(PgConnection& connection);
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;
    void commit();

private:
    PgConnection& m_connection;
    bool m_done = false;
};

} // namespace velmor::catalog
