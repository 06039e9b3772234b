#include "catalog/store/pg_schema.h"

#include <array>
#include <string>

namespace velmor::catalog {
namespace {

// Advisory lock keys of the catalog ("VELM" and "VELI" as numbers): one for schema changes,
// one held by the process that imports (pg_catalog_store.cpp).
constexpr const char* lockSchemaSql = "SELECT pg_advisory_xact_lock(1447382093)";

// Step N takes a database from version N to N + 1. Steps are never edited once released; a
// change of the schema is a new step at the end.
constexpr std::array migrations{
    // 0 -> 1: records with their answer and sort keys, their releases, a trigram index over the
    // folded titles, the metadata cache and the import status of each source.
    R"sql(
    CREATE EXTENSION IF NOT EXISTS pg_trgm;
    CREATE TABLE records (
        id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
        group_key TEXT NOT NULL UNIQUE,
        origin TEXT,
        title TEXT NOT NULL,
        original_title TEXT NOT NULL DEFAULT '',
        year INTEGER NOT NULL DEFAULT 0,
        series BOOLEAN NOT NULL DEFAULT false,
        imdb_id TEXT NOT NULL DEFAULT '',
        tmdb_id BIGINT NOT NULL DEFAULT 0,
        details_set BOOLEAN NOT NULL DEFAULT false,
        details_title TEXT NOT NULL DEFAULT '',
        details_category TEXT NOT NULL DEFAULT '',
        poster_url TEXT NOT NULL DEFAULT '',
        rating DOUBLE PRECISION NOT NULL DEFAULT 0,
        overview TEXT NOT NULL DEFAULT '',
        genre_ids TEXT NOT NULL DEFAULT '[]',
        answer TEXT NOT NULL DEFAULT '',
        category TEXT NOT NULL DEFAULT '',
        seeders BIGINT NOT NULL DEFAULT 0,
        leechers BIGINT NOT NULL DEFAULT 0,
        date_ms BIGINT NOT NULL DEFAULT 0,
        size_mb DOUBLE PRECISION NOT NULL DEFAULT 0,
        search_text TEXT NOT NULL DEFAULT ''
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
    CREATE INDEX records_text ON records USING gin (search_text gin_trgm_ops);

    CREATE TABLE releases (
        id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
        record_id BIGINT NOT NULL REFERENCES records (id) ON DELETE CASCADE,
        info_hash TEXT NOT NULL UNIQUE,
        magnet TEXT NOT NULL,
        size TEXT NOT NULL,
        seeders BIGINT NOT NULL,
        leechers BIGINT NOT NULL,
        quality TEXT NOT NULL,
        detail_url TEXT NOT NULL,
        category TEXT NOT NULL,
        date_ms BIGINT NOT NULL,
        add_ms BIGINT NOT NULL,
        size_mb DOUBLE PRECISION NOT NULL,
        last_seeded_ms BIGINT NOT NULL
    );
    CREATE INDEX releases_of_record ON releases (record_id, seeders DESC, id);
    CREATE INDEX releases_by_last_seeded ON releases (last_seeded_ms);

    CREATE TABLE cached_answers (
        key TEXT PRIMARY KEY,
        found BOOLEAN NOT NULL,
        body TEXT NOT NULL,
        fetched_ms BIGINT NOT NULL
    );

    CREATE TABLE source_imports (
        source TEXT PRIMARY KEY,
        last_import_ms BIGINT NOT NULL,
        release_count BIGINT NOT NULL,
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

int storedVersion(PgConnection& connection)
{
    PgRows rows = connection.run("SELECT version FROM velmor_schema");
    return rows.count() == 0 ? 0 : static_cast<int>(rows.integer(0, 0));
}

} // namespace

int pgSchemaVersion()
{
    return static_cast<int>(migrations.size());
}

void migratePgSchema(PgConnection& connection)
{
    {
        PgTransaction transaction(connection);
        connection.execute(lockSchemaSql);
        connection.execute("CREATE TABLE IF NOT EXISTS velmor_schema (version INTEGER NOT NULL)");
        transaction.commit();
    }
    for (int step = 0; step < pgSchemaVersion(); ++step) {
        PgTransaction transaction(connection);
        connection.execute(lockSchemaSql);
        const int found = storedVersion(connection);
        if (found > pgSchemaVersion())
            throw PgFailure{"", connection.name() + ": schema version " + std::to_string(found)
                                    + " is newer than this program's " + std::to_string(pgSchemaVersion())};
        if (found > step)
            continue;  // another process (or an earlier start) has taken this step
        connection.execute(migrations[static_cast<std::size_t>(step)]);
        connection.run("DELETE FROM velmor_schema");
        connection.run("INSERT INTO velmor_schema (version) VALUES ($1)", PgParams().add(step + 1));
        transaction.commit();
    }
}

} // namespace velmor::catalog
