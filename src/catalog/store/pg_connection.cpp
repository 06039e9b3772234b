/*
 * Wraps libpq in three owning types. PgConnection opens one session and runs SQL as cached
 * prepared statements. It turns every failed result into a PgFailure that carries the SQLSTATE and
 * a trimmed message. PgRows owns a result and reads its text-format cells. PgTransaction brackets
 * work in BEGIN and COMMIT and rolls back when it is left uncommitted.
 */
#include "catalog/store/pg_connection.h"

#include <charconv>
#include <cstdio>

#include <libpq-fe.h>

namespace velmor::catalog {
namespace {

std::string trimmed(const char* text)
{
    std::string out = text ? text : "";
    // libpq messages end with a newline, which would break the one-line log and error texts built
    // from them.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

} // namespace

PgRows::~PgRows()
{
    if (m_result)
        PQclear(m_result);
}

int PgRows::count() const
{
    return PQntuples(m_result);
}

std::int64_t PgRows::affected() const
{
    const char* text = PQcmdTuples(m_result);
    std::int64_t value = 0;
    // A command that reports no row count gives an empty string, which is read as 0.
    if (text && *text)
        std::from_chars(text, text + std::char_traits<char>::length(text), value);
    return value;
}

std::string PgRows::text(int row, int column) const
{
    // A NULL cell reads as an empty string, since libpq gives "" for it.
    return PQgetvalue(m_result, row, column);
}

std::int64_t PgRows::integer(int row, int column) const
{
    const char* text = PQgetvalue(m_result, row, column);
    std::int64_t value = 0;
    // Text that does not parse as a number leaves the value at 0.
    std::from_chars(text, text + std::char_traits<char>::length(text), value);
    return value;
}

double PgRows::real(int row, int column) const
{
    return std::strtod(PQgetvalue(m_result, row, column), nullptr);
}

bool PgRows::boolean(int row, int column) const
{
    // Booleans arrive in text format as "t" or "f".
    return PQgetvalue(m_result, row, column)[0] == 't';
}

PgParams& PgParams::add(std::string_view text)
{
    m_values.emplace_back(text);
    return *this;
}

PgParams& PgParams::add(double value)
{
    // Enough digits that the value reads back exactly.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return add(std::string_view(buffer));
}

PgConnection::PgConnection(const std::string& conninfo)
{
    m_conn = PQconnectdb(conninfo.c_str());
    // The database name is read before the status check, so even a failed connect names its
    // database, or "?" when there is none.
    const char* database = m_conn ? PQdb(m_conn) : nullptr;
    m_name = std::string("postgresql database ") + (database ? database : "?");
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        throw PgFailure{"", m_name + ": cannot connect: " + trimmed(m_conn ? PQerrorMessage(m_conn) : "out of memory")};
    // Server notices (e.g. "relation already exists, skipping") are not ours to print.
    PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

PgFailure PgConnection::failure(pg_result* result) const
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // Without a result, or when the result's message is empty, the connection's own error message
    // is used instead.
    const std::string reason = trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn));
    return {state ? state : "", m_name + ": " + (reason.empty() ? trimmed(PQerrorMessage(m_conn)) : reason)};
}

void PgConnection::execute(const char* sql)
{
    pg_result* result = PQexec(m_conn, sql);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        PgFailure error = failure(result);
        if (result)
            PQclear(result);
        throw error;
    }
    PQclear(result);
}

PgRows PgConnection::run(const std::string& sql, const PgParams& params)
{
    auto found = m_prepared.find(sql);
    if (found == m_prepared.end()) {
        // Statements are cached per connection by their SQL text and named s1, s2 and so on in
        // order; a new connection prepares them again.
        const std::string name = "s" + std::to_string(m_prepared.size() + 1);
        pg_result* prepared = PQprepare(m_conn, name.c_str(), sql.c_str(), 0, nullptr);
        if (!prepared || PQresultStatus(prepared) != PGRES_COMMAND_OK) {
            PgFailure error = failure(prepared);
            if (prepared)
                PQclear(prepared);
            throw error;
        }
        PQclear(prepared);
        found = m_prepared.emplace(sql, name).first;
    }
    std::vector<const char*> values;
    values.reserve(params.values().size());
    for (const std::string& value : params.values())
        values.push_back(value.c_str());
    // Null lengths and formats send every parameter as text, and result format 0 asks for text
    // cells, which matches the PgRows readers.
    pg_result* result = PQexecPrepared(m_conn, found->second.c_str(), static_cast<int>(values.size()), values.data(),
                                       nullptr, nullptr, 0);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        PgFailure error = failure(result);
        if (result)
            PQclear(result);
        throw error;
    }
    // Ownership of the result passes to PgRows, which clears it.
    return PgRows(result);
}

bool PgConnection::healthy() const
{
    return PQstatus(m_conn) == CONNECTION_OK;
}

PgTransaction::PgTransaction(PgConnection& connection) : m_connection(connection)
{
    m_connection.execute("BEGIN");
}

PgTransaction::~PgTransaction()
{
    if (m_done)
        return;
    try {
        // Runs when the work threw or the commit failed before m_done was set.
        m_connection.execute("ROLLBACK");
    } catch (const PgFailure&) { // a connection that has gone has rolled back on its own
    }
}

void PgTransaction::commit()
{
    m_connection.execute("COMMIT");
    // Set only after COMMIT succeeds, so a failed commit still leaves the rollback to the
    // destructor.
    m_done = true;
}

} // namespace velmor::catalog
