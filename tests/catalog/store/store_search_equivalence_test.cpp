// Every store answers the bundled catalog exactly as the embedded in-memory index does,
// record for record and byte for byte, order included.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalog/catalog_index.h"
#include "catalog/store/catalog_store.h"
#include "store_backends.h"

namespace velmor::catalog::testing {
namespace {

const std::string bundledCatalog = VELMOR_SOURCE_DIR "/data/catalog.json";

struct Query {
    std::string q, sort, category;
};

const Query queries[] = {
    // start page: no text, each sort key, each category
    {"", "seeds", ""}, {"", "date", ""}, {"", "size", ""}, {"", "leech", ""}, {"", "nonsense", ""},
    {"", "seeds", "Зарубежные фильмы"}, {"", "date", "Наши фильмы"}, {"", "size", "Зарубежные сериалы"},
    {"", "leech", "Наши сериалы"}, {"", "seeds", "Мультипликация"}, {"", "date", "Игры"},
    {"", "size", "Софт"}, {"", "leech", "Музыка"}, {"", "seeds", "Нет такой"},
    // text: case, ё, Latin and Cyrillic, short, blanks, punctuation that means something to SQL or FTS
    {"перевал", "seeds", ""}, {"ПЕРЕВАЛ", "date", ""}, {"  the  ", "size", ""}, {"golden", "leech", ""},
    {"ё", "seeds", ""}, {"е", "seeds", ""}, {"ещё", "date", ""}, {"еще", "date", ""}, {"a", "seeds", ""},
    {"ра", "seeds", "Наши фильмы"}, {" / ", "seeds", ""}, {"\"", "seeds", ""}, {"a\" OR \"b", "seeds", ""},
    {"%", "seeds", ""}, {"_", "seeds", ""}, {"'; DROP TABLE records; --", "seeds", ""}, {"*", "seeds", ""},
    {"NEAR(a b)", "seeds", ""}, {"нет такого названия", "seeds", ""}, {"ма", "leech", "Мультипликация"},
};

class StoreSearchEquivalence : public ::testing::TestWithParam<StoreBackend> {};

TEST_P(StoreSearchEquivalence, AnswersTheBundledCatalogAsTheInMemoryIndex)
{
    const auto document = CatalogIndex::readDocument(bundledCatalog);
    const CatalogIndex index = CatalogIndex::fromDocument(document, bundledCatalog);
    TempFolder folder;
    const auto store = GetParam().open(folder.path());
    store->loadRecords(CatalogIndex::recordsOf(document, bundledCatalog), bundledCatalog);

    for (const Query& query : queries) {
        const std::string expected = index.search(query.q, query.sort, query.category);
        const std::string answer = store->search({query.q, sortKeyFromText(query.sort), query.category});
        EXPECT_EQ(answer, expected) << "q=\"" << query.q << "\" sort=" << query.sort << " category=" << query.category;
    }
}

TEST_P(StoreSearchEquivalence, LoadingAnOriginAgainReplacesItsRecords)
{
    const auto document = CatalogIndex::readDocument(bundledCatalog);
    const auto& records = CatalogIndex::recordsOf(document, bundledCatalog);
    TempFolder folder;
    const auto store = GetParam().open(folder.path());
    store->loadRecords(records, bundledCatalog);
    store->loadRecords(records, bundledCatalog);
    EXPECT_EQ(store->search({"", SortKey::Date, ""}),
              CatalogIndex::fromDocument(document, bundledCatalog).search("", "date", ""));
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreSearchEquivalence, ::testing::ValuesIn(storeBackends()), backendName);

} // namespace
} // namespace velmor::catalog::testing
