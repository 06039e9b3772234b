#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmor::catalog {

// What the catalog asks TMDB about one title record.
struct TmdbQuery {
    std::string title;      // the name to search for (the original title when there is one)
    int year = 0;           // 0: any year
    bool series = false;    // /search/tv instead of /search/movie
};

// What the catalog takes from TMDB's best answer to a query.
struct TmdbMatch {
    std::int64_t id = 0;
    std::string title;              // in the configured language ("Дюна: Часть вторая")
    std::string originalTitle;
    std::string originalLanguage;   // "ru", "en", ...
    std::vector<std::string> originCountries; // series only: TMDB gives none for films in search
    std::string posterUrl;          // images base + poster_path, "" when TMDB has no poster
    double rating = 0.0;            // vote_average
    std::vector<std::int64_t> genreIds;
    std::string overview;

    // Made in Russia (or the USSR) by what TMDB says of it.
    bool domestic() const;

    friend bool operator==(const TmdbMatch&, const TmdbMatch&) = default;
};

nlohmann::json toJson(const TmdbMatch& match);
// The inverse of toJson; throws nlohmann::json::exception for another shape.
TmdbMatch tmdbMatchFromJson(const nlohmann::json& json);

} // namespace velmor::catalog
