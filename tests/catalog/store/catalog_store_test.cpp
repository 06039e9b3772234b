// What every store backend does with imported releases: grouping, refreshing, searching,
// details, expiry, the metadata cache and the import status, across a restart.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalog/store/catalog_store.h"
#include "store_backends.h"
#include "store_releases.h"

namespace velmor::catalog::testing {
namespace {

// Milliseconds in a day, 86,400,000, the unit of every time stamp here.
constexpr std::int64_t day = 24LL * 60 * 60 * 1000;
// A fixed import time keeps the expiry sums exact.
constexpr std::int64_t now = 1720000000000;

// search() returns JSON text. The helper parses it and takes the "results" array.
nlohmann::json results(const CatalogStore& store, const std::string& q = "", SortKey sort = SortKey::Seeds,
                       const std::string& category = "")
{
    return nlohmann::json::parse(store.search({q, sort, category})).at("results");
}

std::vector<std::string> titles(const nlohmann::json& records)
{
    std::vector<std::string> out;
    for (const auto& record : records)
        out.push_back(record.at("title"));
    return out;
}

// Seeder counts of a record's variants, in the order the answer lists them.
std::vector<std::int64_t> seeders(const nlohmann::json& record)
{
    std::vector<std::int64_t> out;
    for (const auto& variant : record.at("variants"))
        out.push_back(variant.at("seeders"));
    return out;
}

// Runs each test on every backend from storeBackends(). Each test gets a fresh TempFolder, and
// calling open() again reopens the same data, which the restart tests use.
class CatalogStoreTest : public ::testing::TestWithParam<StoreBackend> {
protected:
    std::unique_ptr<CatalogStore> open() { return GetParam().open(m_folder.path()); }

    TempFolder m_folder;
};

TEST_P(CatalogStoreTest, GroupsReleasesIntoRecordsMostSeededVariantFirst)
{
    const auto store = open();
    // The two dune|2024 releases form one record. Records are ordered by their top variant's
    // seeders, Matrix 50 before Dune 40, and Dune takes the title of its 40-seeder release.
    store->upsertReleases({makeRelease("dune|2024", "Dune: Part Two", "", 1, 5),
                           makeRelease("matrix|1999", "Матрица / The Matrix", "The Matrix", 2, 50),
                           makeRelease("dune|2024", "Дюна: Часть вторая / Dune: Part Two", "Dune: Part Two", 3, 40)},
                          now);

    const auto records = results(*store);
    ASSERT_EQ(titles(records), (std::vector<std::string>{"Матрица / The Matrix", "Дюна: Часть вторая / Dune: Part Two"}));
    EXPECT_EQ(seeders(records[1]), (std::vector<std::int64_t>{40, 5}));
    // The app's record shape, every key in its place.
    const Torrent dune = Torrent::fromJson(records[1]);
    // Converting back through Torrent gives equal JSON, so no key is extra or missing and each
    // value keeps its type.
    EXPECT_EQ(nlohmann::json(dune.toJson()), records[1]);
    EXPECT_EQ(dune.category, "Зарубежные фильмы");
    // The first variant is the one from hash number 3, the 40-seeder release.
    EXPECT_EQ(dune.variants[0].magnet, makeRelease("", "", "", 3, 0).variant.magnet);
}

TEST_P(CatalogStoreTest, AReleaseSeenAgainIsRefreshedKeepingItsFirstSeenTime)
{
    const auto store = open();
    store->upsertReleases({makeRelease("dune|2024", "Дюна", "Dune", 1, 5)}, now);
    // Hash number 1 again means the same variant, so it is updated in place, not added.
    CatalogRelease again = makeRelease("dune|2024", "Дюна", "Dune", 1, 70);
    again.variant.addMs = again.variant.addMs + day;
    again.variant.quality = "2160p WEB-DL";
    CatalogRelease sameInOneBatch = again;
    sameInOneBatch.variant.seeders = 80;
    // Within one batch the later copy wins, 80 seeders over 70.
    store->upsertReleases({again, sameInOneBatch}, now + day);

    const auto records = results(*store);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0]["variants"].size(), 1u);
    EXPECT_EQ(records[0]["variants"][0]["seeders"], 80);
    EXPECT_EQ(records[0]["variants"][0]["quality"], "2160p WEB-DL");
    // add_ms stays the first-seen time even though the new copy carries a day later.
    EXPECT_EQ(records[0]["variants"][0]["add_ms"], makeRelease("", "", "", 1, 0).variant.addMs);
}

TEST_P(CatalogStoreTest, FindsRussianAndOriginalTitlesIgnoringCaseAndYo)
{
    const auto store = open();
    store->upsertReleases({makeRelease("mile|1999", "Зелёная миля / The Green Mile", "The Green Mile", 1, 10),
                           makeRelease("dune|2024", "Дюна: Часть вторая", "Dune: Part Two", 2, 20),
                           makeRelease("yolki|2010", "Ёлки", "", 3, 30, "Наши фильмы")},
                          now);
    // A title from the details replaces the shown one; the release titles stay searchable.
    store->setDetails("dune|2024", {"Дюна 2", "", 0.0, "", {}, ""});

    const struct {
        std::string q;
        std::vector<std::string> titles;
    } cases[] = {
        {"зеленая", {"Зелёная миля / The Green Mile"}},
        {"ЗЕЛЁНАЯ МИЛЯ", {"Зелёная миля / The Green Mile"}},
        {"green MILE", {"Зелёная миля / The Green Mile"}},
        {"  part two ", {"Дюна 2"}},
        {"часть вторая", {"Дюна 2"}},
        {"дюна 2", {"Дюна 2"}},
        {"елки", {"Ёлки"}},
        {"дю", {"Дюна 2"}},                      // shorter than a trigram
        {"ё", {"Ёлки", "Зелёная миля / The Green Mile"}},
        {"миля дюна", {}},
        {"\"", {}},
    };
    // Matching ignores case, outer blanks and е against ё, and needs every word in one record, so
    // "миля дюна" finds nothing. A lone quote finds nothing instead of failing. "ё" lists Ёлки
    // first by its 30 seeders.
    for (const auto& c : cases)
        EXPECT_EQ(titles(results(*store, c.q)), c.titles) << c.q;
    // A category filter with an empty query keeps only that category.
    EXPECT_EQ(titles(results(*store, "", SortKey::Seeds, "Наши фильмы")), (std::vector<std::string>{"Ёлки"}));
}

TEST_P(CatalogStoreTest, SortsByTheFirstVariantHighestFirst)
{
    const auto store = open();
    // Hash numbers set size and date (A lowest), leechers are hash % 7: A 1, B 6, C 3.
    store->upsertReleases({makeRelease("a", "A", "", 1, 30), makeRelease("b", "B", "", 13, 10),
                           makeRelease("c", "C", "", 24, 20), makeRelease("a", "A", "", 100, 1)},
                          now);
    // Date and size follow the top variant only. A's top variant is hash 1 with 30 seeders, so A
    // sorts last even though its other variant is hash 100.
    const struct {
        SortKey sort;
        std::vector<std::string> titles;
    } cases[] = {
        {SortKey::Seeds, {"A", "C", "B"}},
        {SortKey::Date, {"C", "B", "A"}},
        {SortKey::Size, {"C", "B", "A"}},
        {SortKey::Leech, {"B", "C", "A"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(results(*store, "", c.sort)), c.titles) << static_cast<int>(c.sort);
}

TEST_P(CatalogStoreTest, ExpiresReleasesWithoutSeedersForThirtyDays)
{
    const auto store = open();
    store->upsertReleases({makeRelease("dead", "Dead", "", 1, 0), makeRelease("mixed", "Mixed", "", 2, 0),
                           makeRelease("mixed", "Mixed", "", 3, 9), makeRelease("quiet", "Quiet", "", 4, 8)},
                          now);
    // Twenty days on, "mixed" still has seeders and "quiet" has lost them: its time runs from
    // the last import that saw seeders, not from the last one that saw it at all.
    store->upsertReleases({makeRelease("mixed", "Mixed", "", 3, 9), makeRelease("quiet", "Quiet", "", 4, 0)},
                          now + 20 * day);

    // Exactly thirty days after now nothing goes. One millisecond later three variants go: "dead",
    // the zero-seeder variant of "mixed", and "quiet", whose last seeders were at now. A release
    // never seen with seeders counts from the import that added it.
    EXPECT_EQ(store->expire(now + 30 * day), 0u);
    EXPECT_EQ(store->expire(now + 30 * day + 1), 3u);
    const auto records = results(*store);
    ASSERT_EQ(titles(records), (std::vector<std::string>{"Mixed"}));
    EXPECT_EQ(seeders(records[0]), (std::vector<std::int64_t>{9}));
    // The remaining "mixed" variant last had seeders at day 20, so it goes after day 50. expire()
    // counts variants, not records.
    EXPECT_EQ(store->expire(now + 50 * day + 1), 1u);
    EXPECT_TRUE(results(*store).empty());
}

TEST_P(CatalogStoreTest, DetailsAreAskedForOnceAndShownInTheAnswer)
{
    const auto store = open();
    CatalogRelease dune = makeRelease("dune|2024", "Дюна", "Dune", 1, 5);
    dune.imdbId = "tt15239678";
    dune.name.season = 0;
    CatalogRelease series = makeRelease("show|2024|s1", "Шоу", "", 2, 5, "Зарубежные сериалы");
    series.name.season = 1;
    store->upsertReleases({dune, series}, now);

    // Both records still lack details. Each entry carries what a lookup needs, and the season sets
    // the series flag.
    const auto pending = store->recordsWithoutDetails(10);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].groupKey, "dune|2024");
    EXPECT_EQ(pending[0].originalTitle, "Dune");
    EXPECT_EQ(pending[0].year, 2024);
    EXPECT_EQ(pending[0].imdbId, "tt15239678");
    EXPECT_FALSE(pending[0].series);
    EXPECT_TRUE(pending[1].series);
    // The argument caps how many entries come back.
    EXPECT_EQ(store->recordsWithoutDetails(1).size(), 1u);

    store->setDetails("dune|2024", {"Дюна: Часть вторая", "https://image.example/p.jpg", 8.2, "Пустыня.", {878, 12}, ""});
    store->setDetails("show|2024|s1", {"", "", 0.0, "", {}, "Наши сериалы"}); // a negative answer, with the origin's category
    // A key with no record is ignored without error.
    store->setDetails("no such record", {"x", "", 0.0, "", {}, ""});
    // Every answer, even the empty one, takes a record off the list, so each record is looked up
    // once.
    EXPECT_TRUE(store->recordsWithoutDetails(10).empty());

    const auto records = results(*store);
    const Torrent shown = Torrent::fromJson(records[0]);
    EXPECT_EQ(shown.title, "Дюна: Часть вторая");
    EXPECT_EQ(shown.posterUrl, "https://image.example/p.jpg");
    EXPECT_DOUBLE_EQ(shown.rating, 8.2);
    EXPECT_EQ(shown.overview, "Пустыня.");
    EXPECT_EQ(shown.genreIds, (std::vector<std::int64_t>{878, 12}));
    // The category in the details moves the series into "Наши сериалы".
    EXPECT_EQ(titles(results(*store, "", SortKey::Seeds, "Наши сериалы")), (std::vector<std::string>{"Шоу"}));
    // New releases of a looked-up title keep its details.
    store->upsertReleases({makeRelease("dune|2024", "Дюна", "Dune", 7, 90)}, now);
    EXPECT_EQ(results(*store, "dune")[0]["poster_url"], "https://image.example/p.jpg");
}

TEST_P(CatalogStoreTest, KeepsEverythingAcrossARestart)
{
    std::string before;
    {
        const auto store = open();
        store->upsertReleases({makeRelease("dune|2024", "Дюна", "Dune", 1, 5), makeRelease("m", "M", "", 2, 1)}, now);
        store->setDetails("dune|2024", {"", "https://image.example/p.jpg", 0.0, "", {}, ""});
        store->cacheAnswer("movie:dune:2024", {true, R"({"id":693134})", now});
        store->cacheAnswer("movie:nothing:1900", {false, "", now - day});
        store->recordImport({"home", now, 2, ""});
        store->recordImport({"away", now - day, 0, "HTTP 401"});
        store->recordImport({"home", now + day, 3, ""});
        before = store->search({"", SortKey::Seeds, ""});
    }
    // The first store was destroyed at the closing brace before this one opens the same folder.
    const auto store = open();
    // Searches answer byte for byte the same after reopening.
    EXPECT_EQ(store->search({"", SortKey::Seeds, ""}), before);
    EXPECT_EQ(titles(results(*store, "DUNE")), (std::vector<std::string>{"Дюна"}));
    const auto hit = store->cachedAnswer("movie:dune:2024");
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->found);
    EXPECT_EQ(hit->body, R"({"id":693134})");
    // A negative answer is cached too, with its own fetch time.
    const auto miss = store->cachedAnswer("movie:nothing:1900");
    ASSERT_TRUE(miss);
    EXPECT_FALSE(miss->found);
    EXPECT_EQ(miss->fetchedMs, now - day);
    // A key never cached gives an empty result.
    EXPECT_FALSE(store->cachedAnswer("tv:unknown"));

    // One status per source: the later import of "home" replaces the earlier one.
    const auto statuses = store->importStatus();
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].source, "away");
    EXPECT_EQ(statuses[0].error, "HTTP 401");
    EXPECT_EQ(statuses[1].source, "home");
    EXPECT_EQ(statuses[1].lastImportMs, now + day);
    EXPECT_EQ(statuses[1].releaseCount, 3);
    EXPECT_TRUE(store->notices().empty());
}

TEST_P(CatalogStoreTest, KeepsTheSourcesAndSettingsOfTheAdminPage)
{
    {
        const auto store = open();
        EXPECT_TRUE(store->managedSources().empty());
        EXPECT_FALSE(store->setting("tmdb_apikey"));
        EXPECT_TRUE(store->addManagedSource({"zeta", "http://127.0.0.1:9117/z", "key-z"}));
        EXPECT_TRUE(store->addManagedSource({"alpha", "http://127.0.0.1:9696/a", ""}));
        // A taken name is refused and the first source is kept.
        EXPECT_FALSE(store->addManagedSource({"zeta", "http://elsewhere/z", "other"})) << "a name is one source";
        store->putSetting("tmdb_apikey", "first");
        store->putSetting("tmdb_apikey", "second");
    }
    const auto store = open();
    const auto sources = store->managedSources();
    ASSERT_EQ(sources.size(), 2u);
    // alpha comes first though zeta was added first.
    EXPECT_EQ(sources[0].name, "alpha");
    EXPECT_EQ(sources[1].torznab, "http://127.0.0.1:9117/z");
    EXPECT_EQ(sources[1].apikey, "key-z");
    // A second putSetting replaces the first.
    EXPECT_EQ(store->setting("tmdb_apikey"), "second");
    EXPECT_TRUE(store->removeManagedSource("zeta"));
    // Removing a name already gone returns false.
    EXPECT_FALSE(store->removeManagedSource("zeta"));
    EXPECT_EQ(store->managedSources().size(), 1u);
}

// Each batch adds a record with two variants in one transaction: a search running at the
// same time sees both or neither, never one.
TEST_P(CatalogStoreTest, SearchesDuringAnImportNeverSeeHalfABatch)
{
    const auto store = open();
    constexpr int batches = 60;
    // Shared by the reader threads and the importing thread, hence atomics.
    std::atomic<bool> done = false;
    std::atomic<int> halfSeen = 0;
    std::atomic<int> searches = 0;
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                // Each search is checked whole: any record without exactly two variants counts as
                // half a batch.
                for (const auto& record : results(*store))
                    if (record["variants"].size() != 2)
                        ++halfSeen;
                ++searches;
            }
        });
    }
    for (int b = 0; b < batches; ++b) {
        const std::string key = "title" + std::to_string(b);
        // Hash numbers 2b+1 and 2b+2 never repeat across batches, so every batch adds two new
        // variants under a new key.
        store->upsertReleases({makeRelease(key, key, "", 2 * b + 1, b), makeRelease(key, key, "", 2 * b + 2, b)}, now);
    }
    // Readers stop only after the last batch, and join waits for them before the checks.
    done = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(halfSeen, 0);
    // A count above zero shows the readers ran.
    EXPECT_GT(searches, 0);
    // Each of the 60 batches ends as one record.
    EXPECT_EQ(results(*store).size(), static_cast<std::size_t>(batches));
}

// backendName labels each instance with its backend.
INSTANTIATE_TEST_SUITE_P(Backends, CatalogStoreTest, ::testing::ValuesIn(storeBackends()), backendName);

} // namespace
} // namespace velmor::catalog::testing
