// The SQLite store's file: a damaged file is moved aside and reported, a full disk loses
// nothing stored before, a newer schema is refused, the configuration's store text is read.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "catalog/store/open_catalog_store.h"
#include "catalog/store/sqlite_catalog_store.h"
#include "store_backends.h"
#include "store_releases.h"

namespace velmor::catalog::testing {
namespace {

constexpr std::int64_t now = 1720000000000;

std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder, const std::string& prefix)
{
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix))
            found.push_back(entry.path());
    return found;
}

// A store file with a few records, closed.
void writeStore(const std::filesystem::path& file)
{
    SqliteCatalogStore store({file.string()});
    for (int i = 0; i < 40; ++i)
        store.upsertReleases({makeRelease("k" + std::to_string(i), std::string(300, 'x') + std::to_string(i), "", i, i)},
                             now);
}

TEST(SqliteStoreFile, ADamagedFileIsMovedAsideAndReported)
{
    const struct {
        std::string name;
        std::function<void(const std::filesystem::path&)> damage;
    } cases[] = {
        {"not a database", [](const std::filesystem::path& file) { std::ofstream(file) << "{\"results\": []}"; }},
        {"pages overwritten",
         [](const std::filesystem::path& file) {
             writeStore(file);
             std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
             out.seekp(4096);  // past the header page: the schema and the records
             out << std::string(8192, '\xA5');
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto file = folder.path() / "catalog.db";
        c.damage(file);
        const std::string damagedBytes = readBytes(file);

        ::testing::internal::CaptureStderr();
        SqliteCatalogStore store({file.string()});
        const std::string log = ::testing::internal::GetCapturedStderr();

        const auto aside = filesIn(folder.path(), "catalog.db.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readBytes(aside[0]), damagedBytes);
        ASSERT_EQ(store.notices().size(), 1u);
        EXPECT_NE(store.notices()[0].find("moved aside to " + aside[0].string()), std::string::npos);
        EXPECT_EQ(log, "[catalog] " + store.notices()[0] + "\n");
        // The new store works.
        store.upsertReleases({makeRelease("a", "A", "", 1, 1)}, now);
        EXPECT_EQ(nlohmann::json::parse(store.search({"a", SortKey::Seeds, ""}))["results"][0]["title"], "A");
    }
}

TEST(SqliteStoreFile, AFullDiskLosesNothingStoredBefore)
{
    TempFolder folder;
    const auto file = (folder.path() / "catalog.db").string();
    SqliteCatalogStore store({file, 256 * 1024});
    store.upsertReleases({makeRelease("a", "A", "", 1, 1), makeRelease("b", "B", "", 2, 2)}, now);
    const std::string before = store.search({"", SortKey::Seeds, ""});

    std::vector<CatalogRelease> big;
    for (int i = 0; i < 400; ++i)
        big.push_back(makeRelease("big" + std::to_string(i), "Big " + std::string(2000, 'y'), "", 100 + i, 5));
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(store.upsertReleases(big, now), StoreError);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.starts_with("[catalog] catalog store " + file + ": ")) << log;
    EXPECT_NE(log.find("(disk full): a batch of releases was not stored"), std::string::npos) << log;

    EXPECT_EQ(store.search({"", SortKey::Seeds, ""}), before);
    store.upsertReleases({makeRelease("a", "A", "", 1, 9)}, now); // small writes still go in
    const auto reopened = nlohmann::json::parse(SqliteCatalogStore({file}).search({"", SortKey::Seeds, ""}));
    ASSERT_EQ(reopened["results"].size(), 2u);
    EXPECT_EQ(reopened["results"][0]["variants"][0]["seeders"], 9);
}

TEST(SqliteStoreFile, AFileOfANewerSchemaIsRefusedAndKept)
{
    TempFolder folder;
    const auto file = folder.path() / "catalog.db";
    writeStore(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const std::string bytes = readBytes(file);

    try {
        SqliteCatalogStore store({file.string()});
        FAIL() << "a newer schema was opened";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("schema version 99 is newer"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readBytes(file), bytes);
}

TEST(SqliteStoreFile, TheConfigurationsStoreTextNamesTheFile)
{
    TempFolder folder;
    for (const std::string bad : {"", "sqlite:", "mysql://localhost/catalog", "/var/lib/catalog.db"}) {
        try {
            openCatalogStore(bad);
            ADD_FAILURE() << bad << " was opened";
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + bad + "\""), std::string::npos) << e.what();
        }
    }
    const auto file = folder.path() / "new" / "folder" / "catalog.db";
    const auto store = openCatalogStore("sqlite:" + file.string());
    store->upsertReleases({makeRelease("a", "A", "", 1, 1)}, now);
    EXPECT_TRUE(std::filesystem::exists(file));

    const auto blocked = folder.path() / "plain-file";
    std::ofstream(blocked) << "x";
    EXPECT_THROW(openCatalogStore("sqlite:" + (blocked / "catalog.db").string()), StoreError);
}

} // namespace
} // namespace velmor::catalog::testing
