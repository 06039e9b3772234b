/*
 * Performs the row writes of an import inside a transaction the caller opened. upsertRelease finds
 * or creates the imported record for a release's group key, inserts or updates the release keyed
 * by its info hash, and collects each record id whose releases may have changed; the caller then
 * hands those ids to rebuildRecord, which reads the releases back, assembles the answer and
 * rewrites the search columns, or deletes a record left with none. Records loaded from catalog
 * files are written whole by insertLoadedRecord and never rebuilt.
 */
#include "catalog/store/sqlite_record_writer.h"

#include <algorithm>

#include "catalog/sources/magnet_link.h"
#include "catalog/store/record_answer.h"
#include "catalog/text_fold.h"
#include "core/torrent.h"

namespace velmor::catalog {
namespace {

void writeSearchFields(SqliteConnection& db, std::int64_t recordId, const Torrent& record,
                       const std::string& answer, const std::string& text)
{
    // The sort columns come from the one variant best() returns; the category falls back to that
    // variant's only when the record names none.
    const TorrentVariant& best = record.best();
    // OR REPLACE lets one call serve both a new record and a rebuilt one, since record_answers
    // holds one row per record id.
    db.prepare("INSERT OR REPLACE INTO record_answers (id, answer) VALUES (?1, ?2)").bind(1, recordId).bind(2, answer).run();
    // Writing search_text fires records_text_update, which touches the trigram index only when the
    // text really changed.
    db.prepare("UPDATE records SET category = ?3, seeders = ?4, leechers = ?5, date_ms = ?6,"
               " size_mb = ?7, search_text = ?8 WHERE id = ?1")
        .bind(1, recordId)
        .bind(3, record.category.empty() ? best.category : record.category)
        .bind(4, best.seeders)
        .bind(5, best.leechers)
        .bind(6, best.dateMs)
        .bind(7, best.sizeMb)
        .bind(8, text)
        .run();
}

std::int64_t recordFor(SqliteConnection& db, const CatalogRelease& release)
{
    // Only imported records (origin NULL) match, so a release never attaches to a record loaded
    // from a catalog file.
    SqliteStatement find = db.prepare("SELECT id, title, original_title, imdb_id, tmdb_id FROM records"
                                      " WHERE group_key = ?1 AND origin IS NULL");
    find.bind(1, release.groupKey);
    if (!find.step()) {
        // A new record takes year and ids from its first release; series is 1 when the parsed name
        // has a season above zero.
        db.prepare("INSERT INTO records (group_key, title, original_title, year, series, imdb_id, tmdb_id)"
                   " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
            .bind(1, release.groupKey)
            .bind(2, release.title)
            .bind(3, release.name.originalTitle)
            .bind(4, release.name.year)
            .bind(5, release.name.season > 0 ? 1 : 0)
            .bind(6, release.imdbId)
            .bind(7, release.tmdbId)
            .run();
        return db.lastInsertId();
    }
    const std::int64_t id = find.integer(0);
    // A record takes the first Russian title among its releases, and ids as soon as one names them.
    const std::string original = find.text(2).empty() ? release.name.originalTitle : find.text(2);
    const std::string imdbId = find.text(3).empty() ? release.imdbId : find.text(3);
    const std::int64_t tmdbId = find.integer(4) == 0 ? release.tmdbId : find.integer(4);
    const std::string title = titleWithRelease(find.text(1), release.title);
    // When nothing changed the UPDATE is skipped, so a batch with many releases per record does
    // not rewrite the row each time.
    if (title == find.text(1) && original == find.text(2) && imdbId == find.text(3) && tmdbId == find.integer(4))
        return id;
    db.prepare("UPDATE records SET title = ?2, original_title = ?3, imdb_id = ?4, tmdb_id = ?5 WHERE id = ?1")
        .bind(1, id)
        .bind(2, title)
        .bind(3, original)
        .bind(4, imdbId)
        .bind(5, tmdbId)
        .run();
    return id;
}

} // namespace

void upsertRelease(SqliteConnection& db, const CatalogRelease& release, std::int64_t nowMs,
                   std::set<std::int64_t>& touched)
{
    const TorrentVariant& v = release.variant;
    // A magnet with no recognizable info hash is keyed by its whole text, as the info_hash column
    // allows.
    const std::string hash = magnetInfoHash(v.magnet).value_or(v.magnet);
    const std::int64_t recordId = recordFor(db, release);
    touched.insert(recordId);

    SqliteStatement find = db.prepare("SELECT id, record_id, add_ms FROM releases WHERE info_hash = ?1");
    find.bind(1, hash);
    if (find.step()) {
        const std::int64_t id = find.integer(0);
        // The release may have belonged to another record; that record is touched too, so
        // rebuildRecord refreshes it or deletes it once it has no releases left.
        touched.insert(find.integer(1));
        const std::int64_t firstSeen = find.integer(2);
        // add_ms is bound back to its stored value, so a release keeps its first-seen time;
        // last_seeded_ms moves to nowMs only when seeders is above zero, so 0 seeders leaves it as
        // it was.
        db.prepare("UPDATE releases SET record_id = ?2, magnet = ?3, size = ?4, seeders = ?5, leechers = ?6,"
                   " quality = ?7, detail_url = ?8, category = ?9, date_ms = ?10, add_ms = ?11, size_mb = ?12,"
                   " last_seeded_ms = CASE WHEN ?5 > 0 THEN ?13 ELSE last_seeded_ms END WHERE id = ?1")
            .bind(1, id)
            .bind(2, recordId)
            .bind(3, v.magnet)
            .bind(4, v.size)
            .bind(5, v.seeders)
            .bind(6, v.leechers)
            .bind(7, v.quality)
            .bind(8, v.detailUrl)
            .bind(9, v.category)
            .bind(10, v.dateMs)
            .bind(11, firstSeen)
            .bind(12, v.sizeMb)
            .bind(13, nowMs)
            .run();
        return;
    }
    // A new release takes nowMs as last_seeded_ms even with zero seeders.
    db.prepare("INSERT INTO releases (record_id, info_hash, magnet, size, seeders, leechers, quality, detail_url,"
               " category, date_ms, add_ms, size_mb, last_seeded_ms)"
               " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)")
        .bind(1, recordId)
        .bind(2, hash)
        .bind(3, v.magnet)
        .bind(4, v.size)
        .bind(5, v.seeders)
        .bind(6, v.leechers)
        .bind(7, v.quality)
        .bind(8, v.detailUrl)
        .bind(9, v.category)
        .bind(10, v.dateMs)
        .bind(11, v.addMs)
        .bind(12, v.sizeMb)
        .bind(13, nowMs)
        .run();
}

void rebuildRecord(SqliteConnection& db, std::int64_t recordId)
{
    SqliteStatement head = db.prepare(
        "SELECT origin IS NOT NULL, title, original_title, details_title, details_category, poster_url, rating,"
        " overview, genre_ids FROM records WHERE id = ?1");
    head.bind(1, recordId);
    // Nothing is done for an unknown id or for a loaded record.
    if (!head.step() || head.integer(0) != 0)
        return;
    const StoredRecord stored{head.text(1), head.text(2), head.text(3), head.text(4),
                              head.text(5), head.real(6), head.text(7), head.text(8)};

    SqliteStatement releases = db.prepare(
        "SELECT magnet, size, seeders, leechers, quality, detail_url, category, date_ms, add_ms, size_mb"
        " FROM releases WHERE record_id = ?1 ORDER BY seeders DESC, id");
    releases.bind(1, recordId);
    std::vector<TorrentVariant> variants;
    while (releases.step()) {
        TorrentVariant v;
        v.magnet = releases.text(0);
        v.size = releases.text(1);
        v.seeders = releases.integer(2);
        v.leechers = releases.integer(3);
        v.quality = releases.text(4);
        v.detailUrl = releases.text(5);
        v.category = releases.text(6);
        v.dateMs = releases.integer(7);
        v.addMs = releases.integer(8);
        v.sizeMb = releases.real(9);
        variants.push_back(std::move(v));
    }
    if (variants.empty()) {
        // The delete also fires records_text_delete, which drops the record's trigram entry.
        db.prepare("DELETE FROM records WHERE id = ?1").bind(1, recordId).run();
        return;
    }
    const Torrent record = assembleRecord(stored, std::move(variants));
    writeSearchFields(db, recordId, record, record.toJson().dump(), searchTextOf(record, stored));
}

void removeLoadedRecords(SqliteConnection& db, const std::string& origin)
{
    db.prepare("DELETE FROM records WHERE origin = ?1").bind(1, origin).run();
}

void insertLoadedRecord(SqliteConnection& db, const nlohmann::ordered_json& record, const std::string& groupKey,
                        const std::string& origin)
{
    // The ordered_json stays as the stored answer, keeping the file's key order; fromJson reads
    // its fields from a plain json copy.
    const Torrent item = Torrent::fromJson(nlohmann::json(record));
    // A loaded record gets details_set = 1, no releases, and a search text of just its folded
    // title.
    db.prepare("INSERT INTO records (group_key, origin, title, details_set) VALUES (?1, ?2, ?3, 1)")
        .bind(1, groupKey)
        .bind(2, origin)
        .bind(3, item.title)
        .run();
    writeSearchFields(db, db.lastInsertId(), item, record.dump(), foldForSearch(item.title));
}

std::int64_t writeDetails(SqliteConnection& db, const std::string& groupKey, const RecordDetails& details)
{
    // Same lookup as recordFor, so loaded records never receive details.
    SqliteStatement find = db.prepare("SELECT id FROM records WHERE group_key = ?1 AND origin IS NULL");
    find.bind(1, groupKey);
    if (!find.step())
        return 0;
    const std::int64_t id = find.integer(0);
    // Genre ids are stored as JSON array text, the same form as the column's '[]' default.
    db.prepare("UPDATE records SET details_set = 1, details_title = ?2, details_category = ?3, poster_url = ?4,"
               " rating = ?5, overview = ?6, genre_ids = ?7 WHERE id = ?1")
        .bind(1, id)
        .bind(2, details.title)
        .bind(3, details.category)
        .bind(4, details.posterUrl)
        .bind(5, details.rating)
        .bind(6, details.overview)
        .bind(7, nlohmann::json(details.genreIds).dump())
        .run();
    // SQLite's automatic ids are positive, so 0 cannot be confused with a found record.
    return id;
}

} // namespace velmor::catalog
