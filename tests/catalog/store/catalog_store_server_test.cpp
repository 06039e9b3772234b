// The catalog service answers from a store when it is given one.
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "catalog/catalog_server.h"
#include "catalog/store/sqlite_catalog_store.h"
#include "store_backends.h"
#include "store_releases.h"

namespace velmor::catalog::testing {
namespace {

TEST(CatalogServerWithStore, AnswersSearchesFromTheStore)
{
    TempFolder folder;
    // The store lives in the test's temporary folder.
    auto store = std::make_shared<SqliteCatalogStore>(SqliteCatalogStore::Options{(folder.path() / "c.db").string()});
    // 1720000000000 is the import time in milliseconds.
    store->upsertReleases({makeRelease("dune", "Дюна / Dune", "Dune", 1, 5),
                           makeRelease("yolki", "Ёлки", "", 2, 9, "Наши фильмы")},
                          1720000000000);
    CatalogServer::Options options;
    options.catalogPath = "/no/such/catalog.json"; // not read when a store is given
    options.store = store;
    CatalogServer server(options);
    server.start();
    httplib::Client client(server.baseUrl());

    // Each request is paired with the store query whose answer it must return byte for byte. The
    // pairs differ only in case, outer blanks or е against ё, which the store's search treats
    // alike.
    const struct {
        httplib::Params params;
        StoreQuery query;
    } cases[] = {
        {{{"q", ""}, {"sort", "seeds"}}, {"", SortKey::Seeds, ""}},
        {{{"q", " ДЮНА "}, {"sort", "date"}}, {"дюна", SortKey::Date, ""}},
        {{{"q", "елки"}, {"sort", "leech"}, {"category", "Наши фильмы"}}, {"ёлки", SortKey::Leech, "Наши фильмы"}},
        {{{"q", ""}, {"sort", "size"}, {"category", "Игры"}}, {"", SortKey::Size, "Игры"}},
    };
    for (const auto& c : cases) {
        const auto res = client.Get("/api/vm/search", c.params, httplib::Headers{});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(res->body, store->search(c.query)) << c.query.text;
    }
    // Cyrillic in the body is plain UTF-8, so the title is found as written.
    EXPECT_NE(client.Get("/api/vm/search?q=dune&sort=seeds")->body.find("\"title\":\"Дюна / Dune\""), std::string::npos);
}

} // namespace
} // namespace velmor::catalog::testing
