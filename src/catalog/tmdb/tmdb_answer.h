#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalog/tmdb/tmdb_match.h"

namespace velmor::catalog {

// Reads the body of a 200 answer of /search/movie or /search/tv (TMDB v3): the first result
// whose year fits the query's, or nullopt when there is none. `imagesBase` is put before each
// poster_path. Throws TmdbError for a body that is not TMDB's JSON (not JSON, no results
// array, a result of wrong types).
std::optional<TmdbMatch> readTmdbSearchAnswer(std::string_view body, const TmdbQuery& query,
                                              const std::string& imagesBase);

} // namespace velmor::catalog
