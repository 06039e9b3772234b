/*
 * Tests filterRecords and filterSummary. filterRecords returns the indexes of records passing the
 * genre, minimum rating and size-bucket filters, and filterSummary renders the active filters as
 * one Russian line. record and filter build inputs for one case, and shownOf calls filterRecords
 * with no text query unless told otherwise.
 */
#include <gtest/gtest.h>

#include "core/filters.h"

using velmor::FilterState;
using velmor::Torrent;

namespace {

Torrent record(std::vector<std::int64_t> genres, double rating, std::vector<double> sizes)
{
    Torrent t;
    t.genreIds = std::move(genres);
    t.rating = rating;
    for (double mb : sizes) {
        velmor::TorrentVariant v;
        v.sizeMb = mb;
        t.variants.push_back(v);
    }
    return t;
}

FilterState filter(std::optional<std::int64_t> genre, std::optional<double> rating, std::string size)
{
    FilterState f;
    f.genre = genre;
    f.minRating = rating;
    f.size = std::move(size);
    return f;
}

std::vector<std::size_t> shownOf(const std::vector<Torrent>& items, const FilterState& f,
                                 bool textQuery = false)
{
    return velmor::filterRecords(items, f, textQuery);
}

// Size buckets read only the first variant, in MB at 1024 per GB. lt2 needs more than 0 and less
// than 2048, 2_5 starts at 2048, and gt10 starts at 10240. Record 0's second variant of 8000 MB
// never counts, and the rating bound is inclusive.
TEST(Filters, EachFilterTable)
{
    const std::vector<Torrent> items{
        record({18, 35}, 8.0, {1500, 8000}),   // 0
        record({35}, 7.9, {2048}),             // 1
        record({18}, 0.0, {0}),                // 2
        record({}, 9.5, {10240}),              // 3
        record({28}, 7.0, {10239.9}),          // 4
    };
    struct Case {
        const char* name;
        FilterState filters;
        std::vector<std::size_t> shown;
    };
    const Case cases[] = {
        {"none", {}, {0, 1, 2, 3, 4}},
        {"genre anywhere in the list", filter(35, std::nullopt, "all"), {0, 1}},
        {"rating 8.0 keeps 8.0, drops 7.9", filter(std::nullopt, 8.0, "all"), {0, 3}},
        {"rating 7.0 keeps exactly 7.0", filter(std::nullopt, 7.0, "all"), {0, 1, 3, 4}},
        {"lt2 drops size 0, first release only", filter(std::nullopt, std::nullopt, "lt2"), {0}},
        {"2_5 starts at 2048", filter(std::nullopt, std::nullopt, "2_5"), {1}},
        {"5_10 ignores later releases", filter(std::nullopt, std::nullopt, "5_10"), {4}},
        {"gt10 starts at 10240", filter(std::nullopt, std::nullopt, "gt10"), {3}},
        {"unknown bucket keeps all", filter(std::nullopt, std::nullopt, "huge"), {0, 1, 2, 3, 4}},
        {"combined", filter(35, 8.0, "lt2"), {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownOf(items, c.filters), c.shown);
    }
}

// With no filter and no query the result is cut to 100 records. A text query or any active filter
// lifts the cap, and the filter runs over all 180 records: records 0 to 89 are 3000 MB, giving 90.
TEST(Filters, CapOfOneHundredOnlyWithoutFiltersAndQuery)
{
    std::vector<Torrent> items;
    for (int i = 0; i < 180; ++i)
        items.push_back(record({}, 5.0, {i < 90 ? 3000.0 : 1000.0}));
    EXPECT_EQ(shownOf(items, {}).size(), 100u);
    EXPECT_EQ(shownOf(items, {}, true).size(), 180u);
    EXPECT_EQ(shownOf(items, filter(std::nullopt, std::nullopt, "2_5")).size(), 90u) << "the filter sees all 180";
    EXPECT_EQ(shownOf(items, filter(std::nullopt, 1.0, "all")).size(), 180u);
}

// Genre 35 is named, while an id without a name such as 10765 shows as "жанр". Parts join with a
// middle dot, and no filter at all still yields the bare prefix.
TEST(Filters, SummaryTexts)
{
    struct Case {
        FilterState filters;
        const char* summary;
    };
    const Case cases[] = {
        {filter(35, 7.0, "gt10"), "Фильтры: Комедия · рейтинг 7+ · от 10 ГБ"},
        {filter(std::nullopt, std::nullopt, "lt2"), "Фильтры: до 2 ГБ"},
        {filter(10765, std::nullopt, "all"), "Фильтры: жанр"},
        {filter(std::nullopt, 9.0, "2_5"), "Фильтры: рейтинг 9+ · 2–5 ГБ"},
        {{}, "Фильтры: "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(velmor::filterSummary(c.filters), c.summary);
}

} // namespace
