#include "catalog/store/sqlite_schema.h"

#include <array>
#include <string>

namespace velmor::catalog {
namespace {

// Step N takes a file from version N to N + 1. Steps are never edited once released; a change
// of the schema is a new step at the end.
constexpr std::array migrations{
    // 0 -> 1: records with their answer and sort keys, their releases, the text index, the
    // metadata cache and the import status of each source.
    R"sql(
    CREATE TABLE records (
        id INTEGER PRIMARY KEY,
        group_key TEXT NOT NULL UNIQUE,
        origin TEXT,                          -- the catalog file of a loaded record; NULL when imported
        title TEXT NOT NULL,
        original_title TEXT NOT NULL DEFAULT '',
        year INTEGER NOT NULL DEFAULT 0,
        series INTEGER NOT NULL DEFAULT 0,
        imdb_id TEXT NOT NULL DEFAULT '',
        tmdb_id INTEGER NOT NULL DEFAULT 0,
        details_set INTEGER NOT NULL DEFAULT 0,
        details_title TEXT NOT NULL DEFAULT '',
        details_category TEXT NOT NULL DEFAULT '',
        poster_url TEXT NOT NULL DEFAULT '',
        rating REAL NOT NULL DEFAULT 0,
        overview TEXT NOT NULL DEFAULT '',
        genre_ids TEXT NOT NULL DEFAULT '[]',
        -- what a search reads, rewritten whenever the record or its releases change
        category TEXT NOT NULL DEFAULT '',
        seeders INTEGER NOT NULL DEFAULT 0,
        leechers INTEGER NOT NULL DEFAULT 0,
        date_ms INTEGER NOT NULL DEFAULT 0,
        size_mb REAL NOT NULL DEFAULT 0,
        search_text TEXT NOT NULL DEFAULT ''
    );
    -- A record's answer as the app reads it, apart from the narrow rows that searches scan
    -- and sort, so only the answers of the records returned are read.
    CREATE TABLE record_answers (
        id INTEGER PRIMARY KEY REFERENCES records (id) ON DELETE CASCADE,
        answer TEXT NOT NULL
    );
    CREATE INDEX records_by_seeders ON records (seeders DESC, id);
    CREATE INDEX records_by_date ON records (date_ms DESC, id);
    CREATE INDEX records_by_size ON records (size_mb DESC, id);
    CREATE INDEX records_by_leechers ON records (leechers DESC, id);
    CREATE INDEX records_in_category_by_seeders ON records (category, seeders DESC, id);
    CREATE INDEX records_in_category_by_date ON records (category, date_ms DESC, id);
    CREATE INDEX records_in_category_by_size ON records (category, size_mb DESC, id);
    CREATE INDEX records_in_category_by_leechers ON records (category, leechers DESC, id);
    CREATE INDEX records_by_origin ON records (origin);
    CREATE INDEX records_to_enrich ON records (details_set, id);

    CREATE TABLE releases (
        id INTEGER PRIMARY KEY,
        record_id INTEGER NOT NULL REFERENCES records (id) ON DELETE CASCADE,
        info_hash TEXT NOT NULL UNIQUE,       -- the magnet link itself when it names no hash
        magnet TEXT NOT NULL,
        size TEXT NOT NULL,
        seeders INTEGER NOT NULL,
        leechers INTEGER NOT NULL,
        quality TEXT NOT NULL,
        detail_url TEXT NOT NULL,
        category TEXT NOT NULL,
        date_ms INTEGER NOT NULL,
        add_ms INTEGER NOT NULL,
        size_mb REAL NOT NULL,
        last_seeded_ms INTEGER NOT NULL       -- the last import that saw seeders (or the first one)
    );
    CREATE INDEX releases_of_record ON releases (record_id, seeders DESC, id);
    CREATE INDEX releases_by_last_seeded ON releases (last_seeded_ms);

    -- Substring search over the folded titles: trigrams, kept in step by triggers. An empty
    -- text (a record just inserted, before its releases are read) is not indexed, and an
    -- unchanged one is not written again.
    CREATE VIRTUAL TABLE records_text USING fts5 (
        search_text, content = 'records', content_rowid = 'id', tokenize = 'trigram case_sensitive 1');
    CREATE TRIGGER records_text_insert AFTER INSERT ON records WHEN new.search_text <> '' BEGIN
        INSERT INTO records_text (rowid, search_text) VALUES (new.id, new.search_text);
    END;
    CREATE TRIGGER records_text_delete AFTER DELETE ON records WHEN old.search_text <> '' BEGIN
        INSERT INTO records_text (records_text, rowid, search_text) VALUES ('delete', old.id, old.search_text);
    END;
    CREATE TRIGGER records_text_update AFTER UPDATE OF search_text ON records
        WHEN old.search_text <> new.search_text BEGIN
        INSERT INTO records_text (records_text, rowid, search_text)
            SELECT 'delete', old.id, old.search_text WHERE old.search_text <> '';
        INSERT INTO records_text (rowid, search_text) SELECT new.id, new.search_text WHERE new.search_text <> '';
    END;

    CREATE TABLE cached_answers (
        key TEXT PRIMARY KEY,
        found INTEGER NOT NULL,
        body TEXT NOT NULL,
        fetched_ms INTEGER NOT NULL
    );

    CREATE TABLE source_imports (
        source TEXT PRIMARY KEY,
        last_import_ms INTEGER NOT NULL,
        release_count INTEGER NOT NULL,
        error TEXT NOT NULL
    );
    )sql",
    // 1 -> 2: sources and settings managed on the admin page.
    R"sql(
    CREATE TABLE managed_sources (
        name TEXT PRIMARY KEY,
        torznab TEXT NOT NULL,
        apikey TEXT NOT NULL
    );
    CREATE TABLE settings (
        key TEXT PRIMARY KEY,
        value TEXT NOT NULL
    );
    )sql",
};

// A file just created reports user_version 0, so it receives every step from the first.
int fileVersion(SqliteConnection& connection)
{
    SqliteStatement statement = connection.prepare("PRAGMA user_version");
    return statement.step() ? static_cast<int>(statement.integer(0)) : 0;
}

} // namespace

int sqliteSchemaVersion()
{
    // The version equals the number of steps, because step N leads to N + 1: with two scripts a
    // current file is at version 2.
    return static_cast<int>(migrations.size());
}

void migrateSqliteSchema(SqliteConnection& connection)
{
    const int found = fileVersion(connection);
    // A newer file is refused rather than written with a schema this program does not know; code 0
    // marks it, a code no SQLite failure carries since 0 is SQLITE_OK.
    if (found > sqliteSchemaVersion())
        throw SqliteFailure{0, connection.file() + ": schema version " + std::to_string(found)
                                   + " is newer than this program's " + std::to_string(sqliteSchemaVersion())};
    // A file at version 1 runs only migrations[1] and ends at 2; a file already at 2 runs nothing.
    for (int version = found; version < sqliteSchemaVersion(); ++version) {
        // The version bump shares this transaction, so a failure in either rolls both back and the
        // next open retries that same step.
        SqliteTransaction transaction(connection);
        // execute runs the whole multi-statement script, trigger bodies included; the
        // external-content FTS5 table keeps no text of its own, so a 'delete' must repeat the
        // exact indexed text, which is why the triggers skip empty text on both sides.
        connection.execute(migrations[static_cast<std::size_t>(version)]);
        // PRAGMA takes no bound values; the number is ours, not input.
        connection.execute(("PRAGMA user_version = " + std::to_string(version + 1)).c_str());
        // Each step commits on its own, so a later failure keeps the steps already done.
        transaction.commit();
    }
}

} // namespace velmor::catalog
