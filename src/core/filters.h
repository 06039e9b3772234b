#pragma once

#include <cstddef>
#include <cstdint>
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
std::vector<std::size_t> filterRecords(const std::vector<Torrent>& items, const FilterState& filters,
                                       bool hasTextQuery);

// "Фильтры: Комедия · рейтинг 7+ · от 10 ГБ"
std::string filterSummary(const FilterState& filters);

} // namespace velmor
