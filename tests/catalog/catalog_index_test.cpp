/*
 * Checks that search sorted by seeds returns at most maxResults records, and that they are the
 * ones with the most seeders.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalog/catalog_index.h"

using velmor::catalog::CatalogIndex;

TEST(CatalogIndex, AnswerIsCappedToTheHighestRanked)
{
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    // Records are seeded 0 to total-1, so the answer must run from total-1 down to
    // total-maxResults, dropping the 20 lowest.
    const int total = static_cast<int>(CatalogIndex::maxResults) + 20;
    for (int i = 0; i < total; ++i)
        records.push_back({{"title", std::to_string(i)}, {"seeders", i}});
    const CatalogIndex index = CatalogIndex::fromDocument(records, "memory");

    const auto results = nlohmann::json::parse(index.search("", "seeds", ""))["results"];
    ASSERT_EQ(results.size(), CatalogIndex::maxResults);
    EXPECT_EQ(results.front()["seeders"], total - 1);
    EXPECT_EQ(results.back()["seeders"], total - static_cast<int>(CatalogIndex::maxResults));
}
