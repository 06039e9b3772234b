#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/import/catalog_release.h"

namespace velmor::catalog {

// A store that cannot do what was asked (unreadable, full disk, a broken file). The message
// names the store and the reason; whatever the store held before the failed call is kept.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SortKey { Seeds, Date, Size, Leech };

// "seeds", "date", "size" or "leech"; anything else sorts by seeders, as the app's default.
SortKey sortKeyFromText(std::string_view text);

struct StoreQuery {
    std::string text;         // matched in the Russian and original titles; "" matches all
    SortKey sort = SortKey::Seeds;
    std::string category;     // "" for every category
    std::size_t limit = 300;  // one answer holds at most this many records
};

// What TMDB (or another metadata source) adds to a record.
struct RecordDetails {
    std::string title;        // the Russian title to show; "" keeps the record's own
    std::string posterUrl;
    double rating = 0.0;
    std::string overview;
    std::vector<std::int64_t> genreIds;
    std::string category;     // a corrected category ("Наши фильмы" from the origin country); "" keeps
};

// A record that has not had its details looked up yet, with what a lookup needs.
struct RecordToEnrich {
    std::string groupKey;
    std::string title;
    std::string originalTitle; // "" when the releases give none
    int year = 0;              // 0 when unknown
    bool series = false;       // a season was named
    std::string category;
    std::string imdbId;
    std::int64_t tmdbId = 0;
};

// One cached answer of the metadata source for a lookup key. `found` false is a negative
// answer (nothing matched), kept so the same miss is not asked again every import.
struct CachedAnswer {
    bool found = false;
    std::string body;          // the answer as the caller wants it back (JSON text)
    std::int64_t fetchedMs = 0;
};

// The last import of one source, for /healthz.
struct SourceStatus {
    std::string source;
    std::int64_t lastImportMs = 0;  // when the last attempt ended
    std::int64_t releaseCount = 0;  // releases that attempt stored
    std::string error;              // "" when it succeeded; the reason otherwise
};

// A Torznab source added on the admin page (the configuration file's sources are not stored).
struct ManagedSource {
    std::string name;
    std::string torznab;
    std::string apikey;   // kept for the importer; never shown or logged
};

// The catalog's records: releases grouped into titles with their variants, searched in the
// app's answer shape. Every call is safe from any thread (the HTTP workers search while an
// import writes); each writing call is one transaction, applied whole or not at all.
class CatalogStore {
public:
    // A release whose seeders have been zero this long is removed by expire().
    static constexpr std::int64_t expireAfterMs = 30LL * 24 * 60 * 60 * 1000;

    virtual ~CatalogStore() = default;

    // Adds the releases, or refreshes those already stored (same info-hash, else same magnet
    // link): seeders, leechers and the rest of the variant are replaced, the first-seen time
    // is kept. Releases with one groupKey are one record; its variants run from the most
    // seeded down. `nowMs` is the time of this import: a release's time without seeders runs
    // from the last import that reported some (or from its first). Throws StoreError.
    virtual void upsertReleases(const std::vector<CatalogRelease>& releases, std::int64_t nowMs) = 0;

    // Whole records as a catalog file holds them ({"results":[...]}'s array): each stays one
    // record, answered exactly as given, ties in file order. Loading the same `origin` again
    // replaces its records. Bad records are skipped with a line on stderr. Throws StoreError.
    virtual void loadRecords(const nlohmann::ordered_json& records, const std::string& origin) = 0;

    // The body of GET /api/vm/search: {"results":[...]}. Matching is case-insensitive with
    // "ё" read as "е", a substring of the title (Russian or original); sorting is by the
    // record's first variant, highest first, ties in the order records were first stored.
    virtual std::string search(const StoreQuery& query) const = 0;

    // Removes releases whose last import with seeders is more than expireAfterMs before
    // `nowMs`, and records left without releases. Returns how many releases went. Throws StoreError.
    virtual std::size_t expire(std::int64_t nowMs) = 0;

    // Records not yet given details, oldest first, at most `limit`.
    virtual std::vector<RecordToEnrich> recordsWithoutDetails(std::size_t limit) const = 0;
    // Sets a record's details (and marks it looked up). An unknown key is ignored.
    virtual void setDetails(const std::string& groupKey, const RecordDetails& details) = 0;

    virtual std::optional<CachedAnswer> cachedAnswer(const std::string& key) const = 0;
    virtual void cacheAnswer(const std::string& key, const CachedAnswer& answer) = 0;

    virtual void recordImport(const SourceStatus& status) = 0;
    virtual std::vector<SourceStatus> importStatus() const = 0;  // by source name

    // Things the service should report about the store itself, e.g. a corrupt file that was
    // moved aside at opening. Empty when all is well.
    virtual std::vector<std::string> notices() const = 0;

    // The sources added on the admin page, by name. Every service process sharing the store
    // sees the same list.
    virtual std::vector<ManagedSource> managedSources() const = 0;
    // Adds a source; false when one of that name is stored already. Throws StoreError.
    virtual bool addManagedSource(const ManagedSource& source) = 0;
    // Removes a source; false when none has that name. Throws StoreError.
    virtual bool removeManagedSource(const std::string& name) = 0;

    // Settings changed on the admin page ("tmdb_apikey"); nullopt when never set.
    virtual std::optional<std::string> setting(const std::string& key) const = 0;
    virtual void putSetting(const std::string& key, const std::string& value) = 0;

    // Whether this process may import now. A store that several service processes share lets
    // one import at a time and the others serve searches; once the importing one dies, the
    // next to ask takes over. A store of one process always answers true.
    virtual bool holdImportLease() { return true; }
};

} // namespace velmor::catalog
