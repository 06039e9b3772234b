#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/torrent.h"

namespace velmor {

// The client-side filters over the loaded records: genre, minimum rating, size bucket.
struct FilterState {
    std::optional<std::int64_t> genre;
    std::optional<double> minRating;
    std::string size = "all";

    bool active() const { return genre || minRating || size != "all"; }
    bool operator==(const FilterState&) const = default;
};

// Without filters and without a text query only this many records are shown.
inline constexpr std::size_t unfilteredCap = 100;

// Positions in `items` of the records to show, in their order. The size bucket is judged on
// the first release only.
// The cap counts only the first `cappedLength` records. The start page passes the length of
// its general feed there: the per-category answers behind it are kept whole, so that a long
// general feed cannot push every category's records out of their sections.
std::vector<std::size_t> filterRecords(const std::vector<Torrent>& items, const FilterState& filters,
                                       bool hasTextQuery,
                                       std::size_t cappedLength = std::numeric_limits<std::size_t>::max());

// "Фильтры: Комедия · рейтинг 7+ · от 10 ГБ"
std::string filterSummary(const FilterState& filters);

} // namespace velmor
