/*
 * Selects which loaded records pass the genre, rating and size filters, and renders the active
 * filters as one summary line.
 */
#include "core/filters.h"

#include <algorithm>

#include "core/vocabulary.h"

namespace velmor {

std::vector<std::size_t> filterRecords(const std::vector<Torrent>& items, const FilterState& filters,
                                       bool hasTextQuery)
{
    std::vector<std::size_t> shown;
    shown.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Torrent& t = items[i];
        if (filters.genre
            && std::find(t.genreIds.begin(), t.genreIds.end(), *filters.genre) == t.genreIds.end())
            continue;
        // Written as !(rating >= min), so a NaN rating fails the filter too.
        if (filters.minRating && !(t.rating >= *filters.minRating))
            continue;
        if (filters.size != "all" && !vocabulary::inSizeBucket(filters.size, t.best().sizeMb))
            continue;
        shown.push_back(i);
    }
    // The 100-record cap applies only to a load with no filter and no query, and it is counted
    // after filtering; with any filter or query, every match is kept.
    if (!filters.active() && !hasTextQuery && shown.size() > unfilteredCap)
        shown.resize(unfilteredCap);
    return shown;
}

std::string filterSummary(const FilterState& filters)
{
    std::vector<std::string> parts;
    if (filters.genre) {
        const auto name = vocabulary::genreName(*filters.genre);
        // A genre id with no known name falls back to a generic label, and an unknown size bucket
        // adds an empty part.
        parts.emplace_back(name ? std::string(*name) : std::string("жанр"));
    }
    if (filters.minRating)
        parts.push_back("рейтинг " + vocabulary::ratingStepLabel(*filters.minRating));
    if (filters.size != "all")
        parts.emplace_back(vocabulary::sizeBucketLabel(filters.size).value_or(""));

    std::string summary = "Фильтры: ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            summary += " · ";
        summary += parts[i];
    }
    return summary;
}

} // namespace velmor
