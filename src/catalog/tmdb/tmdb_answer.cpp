#include "catalog/tmdb/tmdb_answer.h"

#include "catalog/tmdb/tmdb_error.h"

namespace velmor::catalog {
namespace {

using nlohmann::json;

// A string field of a result: missing or null gives "", another type is a broken answer.
std::string text(const json& result, const char* key)
{
    const auto it = result.find(key);
    if (it == result.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw TmdbError(std::string("TMDB answer: \"") + key + "\" is not a string");
    return it->get<std::string>();
}

double number(const json& result, const char* key)
{
    const auto it = result.find(key);
    if (it == result.end() || it->is_null())
        return 0.0;
    if (!it->is_number())
        throw TmdbError(std::string("TMDB answer: \"") + key + "\" is not a number");
    return it->get<double>();
}

template <typename T>
std::vector<T> list(const json& result, const char* key, json::value_t type)
{
    std::vector<T> out;
    const auto it = result.find(key);
    if (it == result.end() || it->is_null())
        return out;
    if (!it->is_array())
        throw TmdbError(std::string("TMDB answer: \"") + key + "\" is not a list");
    for (const json& element : *it) {
        const bool fits = type == json::value_t::string ? element.is_string() : element.is_number_integer();
        if (fits)
            out.push_back(element.get<T>());
    }
    return out;
}

int yearOf(const std::string& date)
{
    if (date.size() < 4)
        return 0;
    int year = 0;
    for (int i = 0; i < 4; ++i) {
        if (date[i] < '0' || date[i] > '9')
            return 0;
        year = year * 10 + (date[i] - '0');
    }
    return year;
}

TmdbMatch readResult(const json& result, bool series, const std::string& imagesBase)
{
    TmdbMatch match;
    const double id = number(result, "id");
    match.id = static_cast<std::int64_t>(id);
    match.title = text(result, series ? "name" : "title");
    match.originalTitle = text(result, series ? "original_name" : "original_title");
    match.originalLanguage = text(result, "original_language");
    match.originCountries = list<std::string>(result, "origin_country", json::value_t::string);
    const std::string poster = text(result, "poster_path");
    // poster_path is a file name such as "/abc.jpg"; anything else would steer the address.
    if (poster.size() > 1 && poster[0] == '/' && poster.find_first_of("/?#\\", 1) == std::string::npos
        && poster.find("..") == std::string::npos)
        match.posterUrl = imagesBase + poster;
    match.rating = number(result, "vote_average");
    match.genreIds = list<std::int64_t>(result, "genre_ids", json::value_t::number_integer);
    match.overview = text(result, "overview");
    return match;
}

} // namespace

std::optional<TmdbMatch> readTmdbSearchAnswer(std::string_view body, const TmdbQuery& query,
                                              const std::string& imagesBase)
{
    const json document = json::parse(body, nullptr, false);
    if (document.is_discarded())
        throw TmdbError("TMDB answer is not JSON");
    if (!document.is_object())
        throw TmdbError("TMDB answer is not a JSON object");
    const auto results = document.find("results");
    if (results == document.end() || !results->is_array())
        throw TmdbError("TMDB answer has no \"results\" list");

    std::optional<TmdbMatch> first;
    for (const json& result : *results) {
        if (!result.is_object())
            throw TmdbError("TMDB answer: a result is not an object");
        TmdbMatch match = readResult(result, query.series, imagesBase);
        if (match.id <= 0)
            continue;
        // TMDB ranks by popularity among what fits the text; a film's year must also fit
        // (a year off by one is a festival or local premiere). A series' first air year says
        // little about a release of a later season, so any is taken.
        const int year = yearOf(text(result, query.series ? "first_air_date" : "release_date"));
        if (query.series || query.year == 0 || (year != 0 && std::abs(year - query.year) <= 1))
            return match;
        if (!first && year == 0)
            first = std::move(match);
    }
    return first;
}

} // namespace velmor::catalog
