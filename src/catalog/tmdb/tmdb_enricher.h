#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include <QCoroTask>

#include "catalog/store/catalog_store.h"
#include "catalog/tmdb/tmdb_client.h"

namespace velmor::catalog {

// Gives records their poster, rating, genres, overview and Russian title from TMDB, and the
// "Наши"/"Зарубежные" side of films and series from TMDB's origin. Every answer, found or
// not, is kept in the store's cache and asked again only after `refreshAfter`.
class TmdbEnricher {
public:
    struct Round {
        std::size_t looked = 0;   // records given details (a miss counts: it is not asked again)
        std::size_t asked = 0;    // of them, answered by TMDB rather than the cache
        std::string error;        // why the round stopped early; "" when it did not
    };

    TmdbEnricher(TmdbClient& client, CatalogStore& store, std::string language,
                 std::chrono::milliseconds refreshAfter = std::chrono::hours(24 * 7));

    // Looks up at most `limit` records that have no details yet. A failure of TMDB as a whole
    // (refused key, rate limit that does not lift, down, garbage) ends the round; the records
    // left wait for the next one.
    QCoro::Task<Round> enrichPending(std::size_t limit, std::int64_t nowMs);

    // The cache key of a query: kind, language, folded title and year.
    std::string cacheKey(const TmdbQuery& query) const;

private:
    QCoro::Task<std::optional<TmdbMatch>> lookUp(TmdbQuery query, std::int64_t nowMs, bool& asked);

    TmdbClient& m_client;
    CatalogStore& m_store;
    std::string m_language;
    std::int64_t m_refreshAfterMs;
};

// The details a match gives a record (its title kept when it already has a Russian one).
RecordDetails detailsFromMatch(const RecordToEnrich& record, const TmdbMatch& match);

} // namespace velmor::catalog
