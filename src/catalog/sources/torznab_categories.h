#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "catalog/releases/release_name.h"

namespace velmor::catalog {

// The catalog category of a release from its Torznab categories (the standard ids: 2000
// movies, 5000 TV, 5070 anime, 1000 consoles, 4000 PC, 4050 PC games, 3000 audio, each with
// its subcategories) and, for films and series, from whether its name is "ours": a Russian
// title with no foreign original. nullopt for releases the catalog does not show (books,
// adult, other) and for indexer-specific ids alone.
std::optional<std::string_view> catalogCategory(const std::vector<int>& torznabCategories, const ReleaseName& name);

// A Cyrillic title and no original title in Latin letters: the release is a domestic one.
bool isDomesticRelease(const ReleaseName& name);

} // namespace velmor::catalog
