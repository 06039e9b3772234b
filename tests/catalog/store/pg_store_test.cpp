// What only a store shared by several service processes has to do: one importer at a time,
// a schema brought up once, a database server that goes away.
#include <functional>
#include <future>

#include <gtest/gtest.h>

#include "catalog/store/pg_catalog_store.h"
#include "catalog/store/pg_connection.h"
#include "store_backends.h"
#include "store_releases.h"

namespace velmor::catalog::testing {
namespace {

constexpr std::int64_t now = 1720000000000;

TEST(PgCatalogStore, OneProcessImportsAtATimeAndAnotherTakesOverWhenItGoes)
{
    TempFolder folder;
    const std::string url = postgresStoreFor(folder.path());
    auto first = std::make_unique<PgCatalogStore>(url);
    PgCatalogStore second(url);
    ASSERT_TRUE(first->holdImportLease());
    EXPECT_TRUE(first->holdImportLease()) << "the holder keeps it";
    EXPECT_FALSE(second.holdImportLease());
    first.reset();  // its sessions end, as when the process is killed
    EXPECT_TRUE(second.holdImportLease());
}

TEST(PgCatalogStore, ProcessesStartingTogetherBringTheSchemaUpOnce)
{
    TempFolder folder;
    const std::string url = postgresStoreFor(folder.path());
    std::vector<std::future<std::string>> starts;
    for (int i = 0; i < 4; ++i)
        starts.push_back(std::async(std::launch::async, [&] {
            try {
                PgCatalogStore store(url);
                return std::string();
            } catch (const StoreError& e) {
                return std::string(e.what());
            }
        }));
    for (auto& start : starts)
        EXPECT_EQ(start.get(), "");
    PgConnection db(url);
    EXPECT_EQ(db.run("SELECT count(*) FROM velmor_schema").integer(0, 0), 1);

    // A database a newer program has migrated is refused and left as it is.
    db.execute("UPDATE velmor_schema SET version = 99");
    try {
        PgCatalogStore refused(url);
        ADD_FAILURE() << "a newer schema was opened";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("schema version 99 is newer"), std::string::npos) << e.what();
    }
    EXPECT_EQ(db.run("SELECT version FROM velmor_schema").integer(0, 0), 99);
}

TEST(PgCatalogStore, AServerThatGoesAwayGivesAClearErrorAndNoPassword)
{
    test::PostgresServer server;
    ASSERT_TRUE(server.running()) << server.reason();
    ASSERT_TRUE(server.createDatabase("gone"));
    // A password in the address is for libpq alone: no message may carry it.
    const std::string url = "postgresql://velmor:pa55word@/gone?host=" + server.socketFolder().string();
    PgCatalogStore store(url);
    store.upsertReleases({makeRelease("a", "Перевал", "", 5, 1)}, now);
    server.stopNow();
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { store.search({"", SortKey::Seeds, ""}); },
             [&] { store.upsertReleases({makeRelease("b", "Б", "", 1, 1)}, now); },
         }) {
        try {
            call();
            ADD_FAILURE() << "no error from a server that has gone";
        } catch (const StoreError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("postgresql database gone"), std::string::npos) << what;
            EXPECT_EQ(what.find("pa55word"), std::string::npos) << what;
        }
    }
    EXPECT_FALSE(store.holdImportLease());
}

} // namespace
} // namespace velmor::catalog::testing
