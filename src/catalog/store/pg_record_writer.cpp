/*
 * Writes imported releases and catalog-file records into the PostgreSQL tables through one
 * caller-supplied connection and transaction. An imported release is upserted by info hash under
 * the record found or created for its group key, and the ids of the records it touched are
 * collected. pgRebuildRecord then recomputes a record's answer JSON, sort keys and search text
 * from its releases and stored details, or deletes it when no release is left. Loaded records
 * (origin set) carry their answer as given and are skipped by rebuilds, by recordFor and by
 * pgWriteDetails.
 */
#include "catalog/store/pg_record_writer.h"

#include <iostream>

#include "catalog/sources/magnet_link.h"
#include "catalog/store/record_answer.h"
#include "catalog/text_fold.h"
#include "core/torrent.h"

namespace velmor::catalog {
namespace {

// Fills the columns that searches filter and sort on; the category falls back to the best
// variant's when the record has none, and seeders, leechers, date and size come from the variant
// record.best() returns.
void writeSearchFields(PgConnection& db, std::int64_t recordId, const Torrent& record, const std::string& answer,
                       const std::string& text)
{
    const TorrentVariant& best = record.best();
    db.run("UPDATE records SET answer = $2, category = $3, seeders = $4, leechers = $5, date_ms = $6,"
           " size_mb = $7, search_text = $8 WHERE id = $1",
           PgParams()
               .add(recordId)
               .add(answer)
               .add(record.category.empty() ? best.category : record.category)
               .add(static_cast<std::int64_t>(best.seeders))
               .add(static_cast<std::int64_t>(best.leechers))
               .add(static_cast<std::int64_t>(best.dateMs))
               .add(best.sizeMb)
               .add(text));
}

// Returns the id of the imported record for the release's group key, inserting it when absent
// (series is true when the season is above 0). Rows with an origin are ignored, so loaded records
// never receive releases.
std::int64_t recordFor(PgConnection& db, const CatalogRelease& release)
{
    PgRows found = db.run("SELECT id, title, original_title, imdb_id, tmdb_id FROM records"
                          " WHERE group_key = $1 AND origin IS NULL",
                          PgParams().add(release.groupKey));
    if (found.count() == 0) {
        PgRows inserted = db.run(
            "INSERT INTO records (group_key, title, original_title, year, series, imdb_id, tmdb_id)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id",
            PgParams()
                .add(release.groupKey)
                .add(release.title)
                .add(release.name.originalTitle)
                .add(release.name.year)
                .add(release.name.season > 0)
                .add(release.imdbId)
                .add(release.tmdbId));
        return inserted.integer(0, 0);
    }
    // An existing record keeps its original title and imdb id unless they are empty, and its tmdb
    // id unless it is 0; the title moves to the release's only when titleWithRelease picks it.
    const std::int64_t id = found.integer(0, 0);
    // A record takes the first Russian title among its releases, and ids as soon as one names them.
    const std::string original = found.text(0, 2).empty() ? release.name.originalTitle : found.text(0, 2);
    const std::string imdbId = found.text(0, 3).empty() ? release.imdbId : found.text(0, 3);
    const std::int64_t tmdbId = found.integer(0, 4) == 0 ? release.tmdbId : found.integer(0, 4);
    db.run("UPDATE records SET title = $2, original_title = $3, imdb_id = $4, tmdb_id = $5 WHERE id = $1",
           PgParams().add(id).add(titleWithRelease(found.text(0, 1), release.title)).add(original).add(imdbId).add(tmdbId));
    return id;
}

} // namespace

// The caller must pass the same `touched` set through a batch and rebuild each id in it
// afterwards, since this step writes only releases and record identity fields, not answers or sort
// keys.
void pgUpsertRelease(PgConnection& db, const CatalogRelease& release, std::int64_t nowMs,
                     std::set<std::int64_t>& touched)
{
    const TorrentVariant& v = release.variant;
    // A magnet with no readable info hash is keyed by its whole text, so the same magnet string
    // still matches its earlier row.
    const std::string hash = magnetInfoHash(v.magnet).value_or(v.magnet);
    const std::int64_t recordId = recordFor(db, release);
    touched.insert(recordId);

    PgRows found = db.run("SELECT id, record_id FROM releases WHERE info_hash = $1", PgParams().add(hash));
    if (found.count() > 0) {
        // Both the old and the new record are marked, because a release whose group key changed
        // moves to another record and the old one must be rebuilt or deleted.
        touched.insert(found.integer(0, 1));
        // The first-seen time (add_ms) is kept.
        db.run("UPDATE releases SET record_id = $2, magnet = $3, size = $4, seeders = $5::BIGINT, leechers = $6,"
               " quality = $7, detail_url = $8, category = $9, date_ms = $10, size_mb = $11,"
               " last_seeded_ms = CASE WHEN $5::BIGINT > 0 THEN $12::BIGINT ELSE last_seeded_ms END WHERE id = $1",
               PgParams()
                   .add(found.integer(0, 0))
                   .add(recordId)
                   .add(v.magnet)
                   .add(v.size)
                   .add(static_cast<std::int64_t>(v.seeders))
                   .add(static_cast<std::int64_t>(v.leechers))
                   .add(v.quality)
                   .add(v.detailUrl)
                   .add(v.category)
                   .add(static_cast<std::int64_t>(v.dateMs))
                   .add(v.sizeMb)
                   .add(nowMs));
        return;
    }
    // A new release counts as seeded now even with zero seeders, so it is not expired at once.
    db.run("INSERT INTO releases (record_id, info_hash, magnet, size, seeders, leechers, quality, detail_url,"
           " category, date_ms, add_ms, size_mb, last_seeded_ms)"
           " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)",
           PgParams()
               .add(recordId)
               .add(hash)
               .add(v.magnet)
               .add(v.size)
               .add(static_cast<std::int64_t>(v.seeders))
               .add(static_cast<std::int64_t>(v.leechers))
               .add(v.quality)
               .add(v.detailUrl)
               .add(v.category)
               .add(static_cast<std::int64_t>(v.dateMs))
               .add(static_cast<std::int64_t>(v.addMs))
               .add(v.sizeMb)
               .add(nowMs));
}

// Does nothing for a missing id or a loaded record, so callers may pass every touched id without
// checking.
void pgRebuildRecord(PgConnection& db, std::int64_t recordId)
{
    PgRows head = db.run("SELECT origin IS NOT NULL, title, original_title, details_title, details_category,"
                         " poster_url, rating, overview, genre_ids FROM records WHERE id = $1",
                         PgParams().add(recordId));
    if (head.count() == 0 || head.boolean(0, 0))
        return;
    const StoredRecord stored{head.text(0, 1), head.text(0, 2), head.text(0, 3), head.text(0, 4),
                              head.text(0, 5), head.real(0, 6), head.text(0, 7), head.text(0, 8)};

    // Most seeded first, ties by id; assembleRecord takes the category from the front release, so
    // this order decides it.
    PgRows rows = db.run("SELECT magnet, size, seeders, leechers, quality, detail_url, category, date_ms, add_ms,"
                         " size_mb FROM releases WHERE record_id = $1 ORDER BY seeders DESC, id",
                         PgParams().add(recordId));
    std::vector<TorrentVariant> variants;
    for (int r = 0; r < rows.count(); ++r) {
        TorrentVariant v;
        v.magnet = rows.text(r, 0);
        v.size = rows.text(r, 1);
        v.seeders = rows.integer(r, 2);
        v.leechers = rows.integer(r, 3);
        v.quality = rows.text(r, 4);
        v.detailUrl = rows.text(r, 5);
        v.category = rows.text(r, 6);
        v.dateMs = rows.integer(r, 7);
        v.addMs = rows.integer(r, 8);
        v.sizeMb = rows.real(r, 9);
        variants.push_back(std::move(v));
    }
    // The last release is gone, so the record goes too; an empty variant list would also break
    // assembleRecord.
    if (variants.empty()) {
        db.run("DELETE FROM records WHERE id = $1", PgParams().add(recordId));
        return;
    }
    const Torrent record = assembleRecord(stored, std::move(variants));
    writeSearchFields(db, recordId, record, record.toJson().dump(), searchTextOf(record, stored));
}

// Runs inside the caller's transaction, so the delete and the new rows land together or not at
// all. Positions count from 1 over all entries, skipped ones included, and make the group key
// origin#N unique within the file.
void pgLoadRecords(PgConnection& db, const nlohmann::ordered_json& records, const std::string& origin)
{
    db.run("DELETE FROM records WHERE origin = $1", PgParams().add(origin));
    std::size_t position = 0;
    for (const auto& record : records) {
        ++position;
        const std::string where = origin + ": skipping record " + std::to_string(position) + ": ";
        if (!record.is_object()) {
            std::cerr << "[catalog] " << where << "not an object\n";
            continue;
        }
        Torrent item;
        // Only the conversion is guarded; a failing database call is not a std::exception here and
        // aborts the whole load.
        try {
            item = Torrent::fromJson(nlohmann::json(record));
        } catch (const std::exception& e) { // a badly typed record
            std::cerr << "[catalog] " << where << e.what() << '\n';
            continue;
        }
        PgRows inserted = db.run("INSERT INTO records (group_key, origin, title, details_set)"
                                 " VALUES ($1, $2, $3, true) RETURNING id",
                                 PgParams().add(origin + "#" + std::to_string(position)).add(origin).add(item.title));
        // The answer is the file's own JSON text, not the converted Torrent, and the search text
        // is just the folded title.
        writeSearchFields(db, inserted.integer(0, 0), item, record.dump(), foldForSearch(item.title));
    }
}

// Only imported records are matched; genre ids are stored as JSON array text, which assembleRecord
// parses back.
std::int64_t pgWriteDetails(PgConnection& db, const std::string& groupKey, const RecordDetails& details)
{
    PgRows found = db.run("SELECT id FROM records WHERE group_key = $1 AND origin IS NULL", PgParams().add(groupKey));
    if (found.count() == 0)
        return 0;
    const std::int64_t id = found.integer(0, 0);
    db.run("UPDATE records SET details_set = true, details_title = $2, details_category = $3, poster_url = $4,"
           " rating = $5, overview = $6, genre_ids = $7 WHERE id = $1",
           PgParams()
               .add(id)
               .add(details.title)
               .add(details.category)
               .add(details.posterUrl)
               .add(details.rating)
               .add(details.overview)
               .add(nlohmann::json(details.genreIds).dump()));
    return id;
}

} // namespace velmor::catalog
