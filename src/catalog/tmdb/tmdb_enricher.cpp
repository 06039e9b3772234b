/*
 * Fills in details for records that lack them, one lookup per record, through a cache kept in the
 * store. enrichPending builds a query from each record; lookUp answers it from a fresh cache entry
 * or from TmdbClient::search and caches the answer, found or not. detailsFromMatch then turns a
 * match into the record's details, the domestic or foreign category included.
 */
#include "catalog/tmdb/tmdb_enricher.h"

#include "catalog/text_fold.h"
#include "catalog/tmdb/tmdb_error.h"
#include "core/vocabulary.h"

namespace velmor::catalog {
namespace {

bool hasCyrillic(std::string_view text)
{
    // A byte 0xD0 or 0xD1, the lead bytes of U+0400 to U+047F, counts as Cyrillic.
    for (unsigned char c : text) {
        if (c == 0xD0 || c == 0xD1)
            return true;
    }
    return false;
}

// Films and series come in a domestic and a foreign category; TMDB's origin decides which.
std::string sideCategory(const std::string& category, bool domestic)
{
    const auto name = [](std::size_t i) { return std::string(vocabulary::categories[i].name); };
    // Categories are taken as pairs at indices 0/1 and 2/3, the domestic one second; a category
    // outside both pairs gives an empty string.
    for (std::size_t pair : {0u, 2u}) {
        if (category == name(pair) || category == name(pair + 1))
            return name(domestic ? pair + 1 : pair);
    }
    return {};
}

} // namespace

RecordDetails detailsFromMatch(const RecordToEnrich& record, const TmdbMatch& match)
{
    RecordDetails details;
    details.posterUrl = match.posterUrl;
    details.rating = match.rating;
    details.overview = match.overview;
    details.genreIds = match.genreIds;
    // A scene release names the film in Latin letters only: TMDB gives it its Russian name.
    if (!hasCyrillic(record.title) && hasCyrillic(match.title))
        details.title = match.title + " / " + record.title;
    details.category = sideCategory(record.category, match.domestic());
    return details;
}

TmdbEnricher::TmdbEnricher(TmdbClient& client, CatalogStore& store, std::string language,
                           std::chrono::milliseconds refreshAfter)
    : m_client(client), m_store(store), m_language(std::move(language)), m_refreshAfterMs(refreshAfter.count())
{
}

std::string TmdbEnricher::cacheKey(const TmdbQuery& query) const
{
    // The folded title lets case variants share one entry, and series get year 0 because no year
    // is sent for them: a 2021 film "Dune" in "ru-RU" gives tmdb:movie|ru-RU|dune|2021.
    return std::string(query.series ? "tmdb:tv|" : "tmdb:movie|") + m_language + "|" + foldCase(query.title) + "|"
        + std::to_string(query.series ? 0 : query.year);
}

QCoro::Task<std::optional<TmdbMatch>> TmdbEnricher::lookUp(TmdbQuery query, std::int64_t nowMs, bool& asked)
{
    const std::string key = cacheKey(query);
    // An entry is used only while younger than m_refreshAfterMs; a stale one falls through to a
    // new request.
    if (const auto cached = m_store.cachedAnswer(key); cached && nowMs - cached->fetchedMs < m_refreshAfterMs) {
        if (!cached->found)
            co_return std::nullopt;
        try {
            co_return tmdbMatchFromJson(nlohmann::json::parse(cached->body));
        } catch (const nlohmann::json::exception&) {
            // A cache entry of another shape is asked again.
        }
    }
    // Set only when TMDB is actually asked; enrichPending counts it in round.asked.
    asked = true;
    std::optional<TmdbMatch> match = co_await m_client.search(query);
    // A miss is cached too, with an empty body, so the title is not asked again until the entry is
    // stale.
    m_store.cacheAnswer(key, {match.has_value(), match ? toJson(*match).dump() : std::string(), nowMs});
    co_return match;
}

QCoro::Task<TmdbEnricher::Round> TmdbEnricher::enrichPending(std::size_t limit, std::int64_t nowMs)
{
    Round round;
    if (!m_client.enabled())
        co_return round;
    for (const RecordToEnrich& record : m_store.recordsWithoutDetails(limit)) {
        TmdbQuery query;
        // The original title, when present, is the search text; the record's own title otherwise.
        query.title = record.originalTitle.empty() ? record.title : record.originalTitle;
        query.year = record.year;
        query.series = record.series;
        bool asked = false;
        try {
            const std::optional<TmdbMatch> match = co_await lookUp(query, nowMs, asked);
            m_store.setDetails(record.groupKey, match ? detailsFromMatch(record, *match) : RecordDetails{});
        } catch (const TmdbError& e) {
            // The first TMDB or store failure ends the round; records already handled keep their
            // details.
            round.error = e.what();
            co_return round;
        } catch (const StoreError& e) {
            round.error = e.what();
            co_return round;
        }
        ++round.looked;
        round.asked += asked ? 1 : 0;
    }
    co_return round;
}

} // namespace velmor::catalog
