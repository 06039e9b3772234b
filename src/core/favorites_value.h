#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace velmor {

// The stored favorites value: a JSON array of records, newest first. Text that is not a JSON
// array reads as no favorites, and elements that are not objects are left out, so a damaged
// value never takes the app down. Key order is part of the stored form (ordered_json).
nlohmann::ordered_json::array_t favoritesFromText(std::string_view text);

} // namespace velmor
