/*
 * Implements the catalog store on SQLite with one writing connection guarded by a mutex and a pool
 * of reading connections. Each write runs its work in one transaction and turns SqliteFailure into
 * StoreError with a line on stderr; each read borrows a pooled connection and converts failures
 * the same way. Release batches, expiry and details updates rebuild every record they touched
 * before committing, so records and releases stay consistent.
 */
#include "catalog/store/sqlite_catalog_store.h"

#include <iostream>
#include <set>

#include <sqlite3.h>

#include "catalog/store/sqlite_record_writer.h"
#include "catalog/store/sqlite_search.h"
#include "catalog/store/sqlite_store_file.h"

namespace velmor::catalog {
namespace {

std::string describe(const SqliteFailure& failure)
{
    if (failure.code == SQLITE_FULL)
        return "catalog store " + failure.message + " (disk full)";
    return "catalog store " + failure.message;
}

} // namespace

// A reading connection borrowed from the pool for one call, given back afterwards.
class SqliteCatalogStore::Reader {
public:
    // The mutex is held only while popping; opening a new connection happens outside it, so a slow
    // open does not block other readers returning theirs.
    explicit Reader(const SqliteCatalogStore& store) : m_store(store)
    {
        {
            std::lock_guard lock(store.m_readersLock);
            if (!store.m_idleReaders.empty()) {
                m_connection = std::move(store.m_idleReaders.back());
                store.m_idleReaders.pop_back();
            }
        }
        if (!m_connection)
            m_connection = openStoreReader(store.m_options.file);
    }
    // Every borrowed or newly opened connection joins the pool, so the pool grows to the largest
    // number of reads that ran at once. If the open throws, the constructor never finishes and
    // nothing is returned.
    ~Reader()
    {
        std::lock_guard lock(m_store.m_readersLock);
        m_store.m_idleReaders.push_back(std::move(m_connection));
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    SqliteConnection& operator*() { return *m_connection; }

private:
    const SqliteCatalogStore& m_store;
    std::unique_ptr<SqliteConnection> m_connection;
};

// Writes are serialized by m_writeLock and share m_writer; the transaction commits only when the
// work returns, so a throw leaves it uncommitted. Only SqliteFailure is translated; other
// exceptions pass through.
template <typename Work>
auto SqliteCatalogStore::write(const char* what, Work&& work)
{
    std::lock_guard lock(m_writeLock);
    try {
        SqliteTransaction transaction(*m_writer);
        // Splits on the work's return type because a void result cannot be stored in `result`.
        if constexpr (std::is_void_v<decltype(work(*m_writer))>) {
            work(*m_writer);
            transaction.commit();
        } else {
            auto result = work(*m_writer);
            transaction.commit();
            return result;
        }
    } catch (const SqliteFailure& failure) {
        const std::string line = describe(failure) + ": " + what + " was not stored; the store keeps what it held";
        std::cerr << "[catalog] " << line << '\n';
        throw StoreError(line);
    }
}

template <typename Work>
auto SqliteCatalogStore::read(Work&& work) const
{
    try {
        Reader reader(*this);
        return work(*reader);
    } catch (const SqliteFailure& failure) {
        throw StoreError(describe(failure));
    }
}

SqliteCatalogStore::SqliteCatalogStore(Options options) : m_options(std::move(options))
{
    try {
        m_writer = openStoreFile(m_options.file, m_options.maxBytes, m_notices);
    } catch (const SqliteFailure& failure) {
        throw StoreError(describe(failure));
    }
}

SqliteCatalogStore::~SqliteCatalogStore() = default;

// Records are rebuilt after the whole batch, so a record touched by many releases is rebuilt once
// per batch.
void SqliteCatalogStore::upsertReleases(const std::vector<CatalogRelease>& releases, std::int64_t nowMs)
{
    write("a batch of releases", [&](SqliteConnection& db) {
        std::set<std::int64_t> touched;
        for (const CatalogRelease& release : releases)
            upsertRelease(db, release, nowMs, touched);
        for (const std::int64_t id : touched)
            rebuildRecord(db, id);
    });
}

void SqliteCatalogStore::loadRecords(const nlohmann::ordered_json& records, const std::string& origin)
{
    // Checked before taking the write lock, so a malformed file never deletes the records already
    // loaded from this origin.
    if (!records.is_array())
        throw StoreError("catalog records from " + origin + ": not an array");
    write("a catalog file", [&](SqliteConnection& db) {
        removeLoadedRecords(db, origin);
        std::size_t position = 0;
        for (const auto& record : records) {
            ++position;
            if (!record.is_object()) {
                std::cerr << "[catalog] " << origin << ": skipping record " << position << ": not an object\n";
                continue;
            }
            try {
                insertLoadedRecord(db, record, origin + "#" + std::to_string(position), origin);
            } catch (const SqliteFailure&) {
                throw;
            } catch (const std::exception& e) { // a badly typed record
                std::cerr << "[catalog] " << origin << ": skipping record " << position << ": " << e.what() << '\n';
            }
        }
    });
}

std::string SqliteCatalogStore::search(const StoreQuery& query) const
{
    return read([&](SqliteConnection& db) { return searchRecords(db, query); });
}

std::size_t SqliteCatalogStore::expire(std::int64_t nowMs)
{
    return write("the expiry of dead releases", [&](SqliteConnection& db) {
        // Releases last seeded before nowMs - expireAfterMs are dead; their record ids are read
        // before the delete, since afterwards the rows are gone.
        const std::int64_t before = nowMs - expireAfterMs;
        std::set<std::int64_t> touched;
        SqliteStatement dead = db.prepare("SELECT DISTINCT record_id FROM releases WHERE last_seeded_ms < ?1");
        dead.bind(1, before);
        while (dead.step())
            touched.insert(dead.integer(0));
        db.prepare("DELETE FROM releases WHERE last_seeded_ms < ?1").bind(1, before).run();
        // Read straight after the delete, before the rebuilds run statements of their own; it
        // counts releases removed, not records.
        const auto removed = static_cast<std::size_t>(db.changes());
        for (const std::int64_t id : touched)
            rebuildRecord(db, id);
        return removed;
    });
}

std::vector<RecordToEnrich> SqliteCatalogStore::recordsWithoutDetails(std::size_t limit) const
{
    return read([&](SqliteConnection& db) {
        // Only imported records still lacking details, oldest id first, at most `limit` of them.
        SqliteStatement rows = db.prepare(
            "SELECT group_key, title, original_title, year, series, category, imdb_id, tmdb_id FROM records"
            " WHERE details_set = 0 AND origin IS NULL ORDER BY id LIMIT ?1");
        rows.bind(1, static_cast<std::int64_t>(limit));
        std::vector<RecordToEnrich> records;
        while (rows.step()) {
            records.push_back({rows.text(0), rows.text(1), rows.text(2), static_cast<int>(rows.integer(3)),
                               rows.integer(4) != 0, rows.text(5), rows.text(6), rows.integer(7)});
        }
        return records;
    });
}

void SqliteCatalogStore::setDetails(const std::string& groupKey, const RecordDetails& details)
{
    write("a record's details", [&](SqliteConnection& db) {
        // writeDetails returns 0 when no imported record has the key, and then nothing is rebuilt.
        if (const std::int64_t id = writeDetails(db, groupKey, details))
            rebuildRecord(db, id);
    });
}

std::optional<CachedAnswer> SqliteCatalogStore::cachedAnswer(const std::string& key) const
{
    return read([&](SqliteConnection& db) -> std::optional<CachedAnswer> {
        SqliteStatement row = db.prepare("SELECT found, body, fetched_ms FROM cached_answers WHERE key = ?1");
        row.bind(1, key);
        if (!row.step())
            return std::nullopt;
        return CachedAnswer{row.integer(0) != 0, row.text(1), row.integer(2)};
    });
}

void SqliteCatalogStore::cacheAnswer(const std::string& key, const CachedAnswer& answer)
{
    write("a cached answer", [&](SqliteConnection& db) {
        // A key already cached is overwritten, found flag and fetch time included.
        db.prepare("INSERT OR REPLACE INTO cached_answers (key, found, body, fetched_ms) VALUES (?1, ?2, ?3, ?4)")
            .bind(1, key)
            .bind(2, answer.found ? 1 : 0)
            .bind(3, answer.body)
            .bind(4, answer.fetchedMs)
            .run();
    });
}

void SqliteCatalogStore::recordImport(const SourceStatus& status)
{
    write("an import status", [&](SqliteConnection& db) {
        db.prepare("INSERT OR REPLACE INTO source_imports (source, last_import_ms, release_count, error)"
                   " VALUES (?1, ?2, ?3, ?4)")
            .bind(1, status.source)
            .bind(2, status.lastImportMs)
            .bind(3, status.releaseCount)
            .bind(4, status.error)
            .run();
    });
}

std::vector<SourceStatus> SqliteCatalogStore::importStatus() const
{
    return read([&](SqliteConnection& db) {
        SqliteStatement rows = db.prepare(
            "SELECT source, last_import_ms, release_count, error FROM source_imports ORDER BY source");
        std::vector<SourceStatus> statuses;
        while (rows.step())
            statuses.push_back({rows.text(0), rows.integer(1), rows.integer(2), rows.text(3)});
        return statuses;
    });
}

// Returns a copy of the notices gathered when the store file was opened.
std::vector<std::string> SqliteCatalogStore::notices() const
{
    return m_notices;
}

std::vector<ManagedSource> SqliteCatalogStore::managedSources() const
{
    return read([&](SqliteConnection& db) {
        SqliteStatement rows = db.prepare("SELECT name, torznab, apikey FROM managed_sources ORDER BY name");
        std::vector<ManagedSource> sources;
        while (rows.step())
            sources.push_back({rows.text(0), rows.text(1), rows.text(2)});
        return sources;
    });
}

bool SqliteCatalogStore::addManagedSource(const ManagedSource& source)
{
    return write("a source", [&](SqliteConnection& db) {
        // An existing name is left untouched, so false means the name was already taken.
        db.prepare("INSERT OR IGNORE INTO managed_sources (name, torznab, apikey) VALUES (?1, ?2, ?3)")
            .bind(1, source.name)
            .bind(2, source.torznab)
            .bind(3, source.apikey)
            .run();
        return db.changes() > 0;
    });
}

bool SqliteCatalogStore::removeManagedSource(const std::string& name)
{
    return write("the removal of a source", [&](SqliteConnection& db) {
        db.prepare("DELETE FROM managed_sources WHERE name = ?1").bind(1, name).run();
        // False when no source had that name.
        return db.changes() > 0;
    });
}

std::optional<std::string> SqliteCatalogStore::setting(const std::string& key) const
{
    return read([&](SqliteConnection& db) -> std::optional<std::string> {
        SqliteStatement row = db.prepare("SELECT value FROM settings WHERE key = ?1");
        row.bind(1, key);
        if (!row.step())
            return std::nullopt;
        return row.text(0);
    });
}

void SqliteCatalogStore::putSetting(const std::string& key, const std::string& value)
{
    write("a setting", [&](SqliteConnection& db) {
        db.prepare("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)").bind(1, key).bind(2, value).run();
    });
}

} // namespace velmor::catalog
