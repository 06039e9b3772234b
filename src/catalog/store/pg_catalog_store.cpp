/*
 * Implements the catalog store over PostgreSQL by routing every call through two helpers. write()
 * runs its work in one transaction on the single writing connection under m_writeLock. read() runs
 * its work on a connection borrowed from the idle pool, so searches can run alongside an import.
 * Both turn a PgFailure into StoreError, and write() also logs it. The import lease uses a
 * separate connection that is kept only for its advisory lock.
 */
#include "catalog/store/pg_catalog_store.h"

#include <iostream>
#include <set>

#include "catalog/store/pg_record_writer.h"
#include "catalog/store/pg_schema.h"
#include "catalog/store/record_answer.h"

namespace velmor::catalog {
namespace {

// The trailing id gives equal values a fixed order, lowest id first.
const char* orderBy(SortKey sort)
{
    switch (sort) {
    case SortKey::Date: return " ORDER BY date_ms DESC, id";
    case SortKey::Size: return " ORDER BY size_mb DESC, id";
    case SortKey::Leech: return " ORDER BY leechers DESC, id";
    case SortKey::Seeds: break;
    }
    return " ORDER BY seeders DESC, id";
}

// A LIKE pattern that matches the text literally anywhere: %, _ and the escape character
// itself are escaped (PostgreSQL's LIKE escapes with a backslash by default).
std::string containsPattern(const std::string& text)
{
    // Example: "50%_off" becomes %50\%\_off%.
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + '%';
}

} // namespace

// A reading connection borrowed from the pool for one call, given back afterwards unless the
// server dropped it.
class PgCatalogStore::Reader {
public:
    // Takes the most recently returned idle connection under the pool lock. Outside the lock, it
    // opens a fresh connection when the pool was empty or the taken one is no longer healthy. A
    // failed connect throws PgFailure, which read() turns into StoreError.
    explicit Reader(const PgCatalogStore& store) : m_store(store)
    {
        {
            std::lock_guard lock(store.m_readersLock);
            if (!store.m_idleReaders.empty()) {
                m_connection = std::move(store.m_idleReaders.back());
                store.m_idleReaders.pop_back();
            }
        }
        if (!m_connection || !m_connection->healthy())
            m_connection = std::make_unique<PgConnection>(store.m_conninfo);
    }
    ~Reader()
    {
        // A connection the server dropped is destroyed here instead of going back to the pool, so
        // only connections that were healthy when returned are pooled.
        if (!m_connection->healthy())
            return;
        std::lock_guard lock(m_store.m_readersLock);
        m_store.m_idleReaders.push_back(std::move(m_connection));
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Valid for the Reader's whole life, because the constructor either sets a connection or
    // throws.
    PgConnection& operator*() { return *m_connection; }

private:
    const PgCatalogStore& m_store;
    std::unique_ptr<PgConnection> m_connection;
};

template <typename Work>
auto PgCatalogStore::write(const char* what, Work&& work)
{
    // The lock is held for the whole transaction, so two writes of one process never interleave on
    // the shared connection.
    std::lock_guard lock(m_writeLock);
    try {
        if (!m_writer || !m_writer->healthy())
            m_writer = std::make_unique<PgConnection>(m_conninfo);
        // If the work throws, the transaction's destructor rolls back before the catch below runs,
        // so nothing of a failed write is kept.
        PgTransaction transaction(*m_writer);
        // Void work has no result to return; other work returns its result only after the commit
        // succeeds.
        if constexpr (std::is_void_v<decltype(work(*m_writer))>) {
            work(*m_writer);
            transaction.commit();
        } else {
            auto result = work(*m_writer);
            transaction.commit();
            return result;
        }
    } catch (const PgFailure& failure) {
        const std::string line = "catalog store " + failure.message + ": " + what
                                 + " was not stored; the store keeps what it held";
        std::cerr << "[catalog] " << line << '\n';
        throw StoreError(line);
    }
}

template <typename Work>
auto PgCatalogStore::read(Work&& work) const
{
    try {
        // There is no store-wide lock here: each call borrows its own connection, so reads run in
        // parallel with each other and with a write.
        Reader reader(*this);
        return work(*reader);
    } catch (const PgFailure& failure) {
        throw StoreError("catalog store " + failure.message);
    }
}

PgCatalogStore::PgCatalogStore(std::string conninfo) : m_conninfo(std::move(conninfo))
{
    try {
        m_writer = std::make_unique<PgConnection>(m_conninfo);
        // The schema is migrated before any call can run against it.
        migratePgSchema(*m_writer);
    } catch (const PgFailure& failure) {
        throw StoreError("catalog store " + failure.message);
    }
}

PgCatalogStore::~PgCatalogStore() = default;

void PgCatalogStore::upsertReleases(const std::vector<CatalogRelease>& releases, std::int64_t nowMs)
{
    write("a batch of releases", [&](PgConnection& db) {
        // pgUpsertRelease is handed this set, and each record in it is rebuilt once after the
        // whole batch is written, not once per release.
        std::set<std::int64_t> touched;
        for (const CatalogRelease& release : releases)
            pgUpsertRelease(db, release, nowMs, touched);
        for (const std::int64_t id : touched)
            pgRebuildRecord(db, id);
    });
}

void PgCatalogStore::loadRecords(const nlohmann::ordered_json& records, const std::string& origin)
{
    // Checked before taking the write lock, so an input that is not an array never opens a
    // transaction.
    if (!records.is_array())
        throw StoreError("catalog records from " + origin + ": not an array");
    write("a catalog file", [&](PgConnection& db) { pgLoadRecords(db, records, origin); });
}

std::string PgCatalogStore::search(const StoreQuery& query) const
{
    const std::string needle = searchNeedle(query.text);
    // The SQL text is put together from the constants above only; the query's values are bound.
    std::string sql = "SELECT answer FROM records WHERE ($1 = '' OR category = $1)";
    if (!needle.empty())
        sql += " AND search_text LIKE $3";
    sql += orderBy(query.sort);
    sql += " LIMIT $2";
    PgParams params;
    params.add(query.category).add(static_cast<std::int64_t>(query.limit));
    if (!needle.empty())
        params.add(containsPattern(needle));
    return read([&](PgConnection& db) {
        // Each row's answer column is joined into the array as it is; a limit of 0 gives
        // {"results":[]}.
        PgRows rows = db.run(sql, params);
        std::string body = "{\"results\":[";
        for (int r = 0; r < rows.count(); ++r) {
            if (r > 0)
                body += ',';
            body += rows.text(r, 0);
        }
        return body + "]}";
    });
}

std::size_t PgCatalogStore::expire(std::int64_t nowMs)
{
    return write("the expiry of dead releases", [&](PgConnection& db) {
        // Example: with nowMs at day 40, releases last seeded before day 10 are deleted.
        const std::int64_t before = nowMs - expireAfterMs;
        PgRows dead = db.run("DELETE FROM releases WHERE last_seeded_ms < $1 RETURNING record_id", PgParams().add(before));
        // A record that loses several releases appears once in the set, so it is rebuilt once; the
        // returned count is of deleted release rows.
        std::set<std::int64_t> touched;
        for (int r = 0; r < dead.count(); ++r)
            touched.insert(dead.integer(r, 0));
        for (const std::int64_t id : touched)
            pgRebuildRecord(db, id);
        return static_cast<std::size_t>(dead.count());
    });
}

std::vector<RecordToEnrich> PgCatalogStore::recordsWithoutDetails(std::size_t limit) const
{
    return read([&](PgConnection& db) {
        // Records that have an origin are left out, and id order gives the oldest first.
        PgRows rows = db.run("SELECT group_key, title, original_title, year, series, category, imdb_id, tmdb_id"
                             " FROM records WHERE NOT details_set AND origin IS NULL ORDER BY id LIMIT $1",
                             PgParams().add(static_cast<std::int64_t>(limit)));
        std::vector<RecordToEnrich> records;
        for (int r = 0; r < rows.count(); ++r)
            records.push_back({rows.text(r, 0), rows.text(r, 1), rows.text(r, 2), static_cast<int>(rows.integer(r, 3)),
                               rows.boolean(r, 4), rows.text(r, 5), rows.text(r, 6), rows.integer(r, 7)});
        return records;
    });
}

void PgCatalogStore::setDetails(const std::string& groupKey, const RecordDetails& details)
{
    write("a record's details", [&](PgConnection& db) {
        // A returned id of 0 skips the rebuild.
        if (const std::int64_t id = pgWriteDetails(db, groupKey, details))
            pgRebuildRecord(db, id);
    });
}

std::optional<CachedAnswer> PgCatalogStore::cachedAnswer(const std::string& key) const
{
    return read([&](PgConnection& db) -> std::optional<CachedAnswer> {
        PgRows row = db.run("SELECT found, body, fetched_ms FROM cached_answers WHERE key = $1", PgParams().add(key));
        // No row means the key was never cached; a cached miss comes back with found false.
        if (row.count() == 0)
            return std::nullopt;
        return CachedAnswer{row.boolean(0, 0), row.text(0, 1), row.integer(0, 2)};
    });
}

void PgCatalogStore::cacheAnswer(const std::string& key, const CachedAnswer& answer)
{
    write("a cached answer", [&](PgConnection& db) {
        // A second answer for the same key replaces the first.
        db.run("INSERT INTO cached_answers (key, found, body, fetched_ms) VALUES ($1, $2, $3, $4)"
               " ON CONFLICT (key) DO UPDATE SET found = $2, body = $3, fetched_ms = $4",
               PgParams().add(key).add(answer.found).add(answer.body).add(answer.fetchedMs));
    });
}

void PgCatalogStore::recordImport(const SourceStatus& status)
{
    write("an import status", [&](PgConnection& db) {
        db.run("INSERT INTO source_imports (source, last_import_ms, release_count, error) VALUES ($1, $2, $3, $4)"
               " ON CONFLICT (source) DO UPDATE SET last_import_ms = $2, release_count = $3, error = $4",
               PgParams().add(status.source).add(status.lastImportMs).add(status.releaseCount).add(status.error));
    });
}

std::vector<SourceStatus> PgCatalogStore::importStatus() const
{
    return read([&](PgConnection& db) {
        PgRows rows = db.run("SELECT source, last_import_ms, release_count, error FROM source_imports ORDER BY source");
        std::vector<SourceStatus> statuses;
        for (int r = 0; r < rows.count(); ++r)
            statuses.push_back({rows.text(r, 0), rows.integer(r, 1), rows.integer(r, 2), rows.text(r, 3)});
        return statuses;
    });
}

bool PgCatalogStore::holdImportLease()
{
    // A session-level advisory lock: held as long as this connection lives, and released by
    // the server when the process dies, so another process takes over at its next try.
    std::lock_guard lock(m_leaseLock);
    try {
        // The probe tells a live session from one the server dropped, without waiting for the next
        // real query.
        if (m_lease) {
            try {
                m_lease->run("SELECT 1");  // the lock lives as long as this session does
                return true;
            } catch (const PgFailure&) {
                m_lease.reset();  // the server or the connection went, and the lock with it
            }
        }
        // When another process holds the lock, this new connection is closed at the end of the
        // block and false is returned; each later call tries again.
        auto lease = std::make_unique<PgConnection>(m_conninfo);
        // Every process uses the same lock key, which is what makes them compete for one lease.
        if (lease->run("SELECT pg_try_advisory_lock(1447382089)").boolean(0, 0))
            m_lease = std::move(lease);
        return m_lease != nullptr;
    } catch (const PgFailure& failure) {
        std::cerr << "[catalog] catalog store " << failure.message << ": cannot take the import lock\n";
        return false;
    }
}

std::vector<ManagedSource> PgCatalogStore::managedSources() const
{
    return read([&](PgConnection& db) {
        PgRows rows = db.run("SELECT name, torznab, apikey FROM managed_sources ORDER BY name");
        std::vector<ManagedSource> sources;
        for (int r = 0; r < rows.count(); ++r)
            sources.push_back({rows.text(r, 0), rows.text(r, 1), rows.text(r, 2)});
        return sources;
    });
}

bool PgCatalogStore::addManagedSource(const ManagedSource& source)
{
    return write("a source", [&](PgConnection& db) {
        // An existing name makes the insert do nothing, so zero affected rows gives false.
        return db.run("INSERT INTO managed_sources (name, torznab, apikey) VALUES ($1, $2, $3)"
                      " ON CONFLICT (name) DO NOTHING",
                      PgParams().add(source.name).add(source.torznab).add(source.apikey))
                   .affected()
               > 0;
    });
}

bool PgCatalogStore::removeManagedSource(const std::string& name)
{
    return write("the removal of a source", [&](PgConnection& db) {
        // Zero deleted rows means no source had that name.
        return db.run("DELETE FROM managed_sources WHERE name = $1", PgParams().add(name)).affected() > 0;
    });
}

std::optional<std::string> PgCatalogStore::setting(const std::string& key) const
{
    return read([&](PgConnection& db) -> std::optional<std::string> {
        PgRows row = db.run("SELECT value FROM settings WHERE key = $1", PgParams().add(key));
        if (row.count() == 0)
            return std::nullopt;
        // A stored value is returned as it is; only a missing row gives nullopt.
        return row.text(0, 0);
    });
}

void PgCatalogStore::putSetting(const std::string& key, const std::string& value)
{
    write("a setting", [&](PgConnection& db) {
        db.run("INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = $2",
               PgParams().add(key).add(value));
    });
}

} // namespace velmor::catalog
