/*
 * Decides whether a TMDB match is domestic and converts a match to and from the JSON form kept in
 * the enricher's cache. toJson and tmdbMatchFromJson use the same keys, so a cached body reads
 * back as the same match.
 */
#include "catalog/tmdb/tmdb_match.h"

#include <algorithm>

namespace velmor::catalog {

bool TmdbMatch::domestic() const
{
    // Origin countries decide when present, RU or SU meaning domestic; only without them does the
    // original language "ru" decide.
    if (!originCountries.empty())
        return std::ranges::any_of(originCountries, [](const std::string& c) { return c == "RU" || c == "SU"; });
    return originalLanguage == "ru";
}

nlohmann::json toJson(const TmdbMatch& match)
{
    return {
        {"id", match.id},
        {"title", match.title},
        {"original_title", match.originalTitle},
        {"original_language", match.originalLanguage},
        {"origin_country", match.originCountries},
        {"poster_url", match.posterUrl},
        {"rating", match.rating},
        {"genre_ids", match.genreIds},
        {"overview", match.overview},
    };
}

TmdbMatch tmdbMatchFromJson(const nlohmann::json& json)
{
    TmdbMatch match;
    // at and get throw nlohmann::json exceptions on a missing key or wrong type, which lookUp
    // catches so the query is asked again.
    match.id = json.at("id").get<std::int64_t>();
    match.title = json.at("title").get<std::string>();
    match.originalTitle = json.at("original_title").get<std::string>();
    match.originalLanguage = json.at("original_language").get<std::string>();
    match.originCountries = json.at("origin_country").get<std::vector<std::string>>();
    match.posterUrl = json.at("poster_url").get<std::string>();
    match.rating = json.at("rating").get<double>();
    match.genreIds = json.at("genre_ids").get<std::vector<std::int64_t>>();
    match.overview = json.at("overview").get<std::string>();
    return match;
}

} // namespace velmor::catalog
