/*
 * Tests the conversion of single Torznab items into catalog releases and the grouping of those
 * releases into catalog records. The `item` helper builds a complete item whose info hash, magnet
 * and details link all come from one character. `release` converts an item and turns any refusal
 * reason into a test failure. The first two tests check the fields and refusal texts of one
 * conversion; the last feeds mixed releases to `groupIntoRecords` and checks record order, titles,
 * duplicate handling and variant order.
 */
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/import/catalog_release.h"
#include "catalog/import/record_grouping.h"

using velmor::Torrent;
using velmor::catalog::CatalogRelease;
using velmor::catalog::groupIntoRecords;
using velmor::catalog::toCatalogRelease;
using velmor::catalog::TorznabItem;

namespace {

constexpr std::int64_t added = 1765843200000;

// Repeats `hash` 40 times so the info hash has the 40-character form and the magnet embeds the
// same value; leechers and the published time are fixed so tests can compare against them.
TorznabItem item(std::string title, char hash, std::vector<int> categories, std::int64_t seeders, std::int64_t bytes)
{
    TorznabItem i;
    i.title = std::move(title);
    i.magnet = "magnet:?xt=urn:btih:" + std::string(40, hash);
    i.infoHash = std::string(40, hash);
    i.categories = std::move(categories);
    i.seeders = seeders;
    i.leechers = 2;
    i.sizeBytes = bytes;
    i.detailsUrl = "https://tracker.example/t/" + std::string(1, hash);
    i.publishedMs = 1710614040000;
    return i;
}

CatalogRelease release(const TorznabItem& i)
{
    // The result is a variant of a `CatalogRelease` or a reason string. A reason is reported with
    // the item's title, but `std::get` below still runs and throws, so a refused item cannot yield
    // a half-filled release.
    auto result = toCatalogRelease(i, added);
    if (const auto* reason = std::get_if<std::string>(&result))
        ADD_FAILURE() << i.title << ": " << *reason;
    return std::get<CatalogRelease>(result);
}

} // namespace

TEST(CatalogRelease, AnItemBecomesAVariantOfItsTitle)
{
    TorznabItem dune = item("Дюна: Часть вторая / Dune: Part Two (2024) WEB-DL 2160p HDR | Дубляж", 'a', {2000}, 50,
                            7624015462LL);
    dune.imdbId = "tt15239678";
    const CatalogRelease r = release(dune);
    // The key is the lowercased Latin title, the year and an empty last field, so the Russian and
    // scene spellings of one film share a key.
    EXPECT_EQ(r.groupKey, "dune part two|2024|");
    EXPECT_EQ(r.title, "Дюна: Часть вторая / Dune: Part Two");
    EXPECT_EQ(r.category, "Зарубежные фильмы");
    EXPECT_EQ(r.imdbId, "tt15239678");
    const velmor::TorrentVariant& v = r.variant;
    EXPECT_EQ(v.magnet, dune.magnet);
    // Worked sizes: 7624015462 bytes / 1048576 = 7270.8 MB, shown as 7270.8 / 1024 = 7.1 GB once
    // it passes a gigabyte.
    EXPECT_EQ(v.size, "7.1 GB");
    EXPECT_NEAR(v.sizeMb, 7270.8, 0.1);
    EXPECT_EQ(v.seeders, 50);
    EXPECT_EQ(v.leechers, 2);
    EXPECT_EQ(v.quality, "2160p WEB-DL HDR · Дубляж");
    EXPECT_EQ(v.detailUrl, "https://tracker.example/t/a");
    EXPECT_EQ(v.category, "Зарубежные фильмы");
    EXPECT_EQ(v.dateMs, 1710614040000);
    EXPECT_EQ(v.addMs, added);

    // The record form the app reads (sizes below a gigabyte in MB, none when not given).
    EXPECT_EQ(release(item("Кухня / Сезон: 2 [2013, SATRip]", 'b', {5000}, 1, 461373440)).variant.size, "440.0 MB");
    // A size of 0 bytes yields an empty size string, not "0.0 MB"; 461373440 bytes above is 440.0
    // MB because it stays under a gigabyte.
    EXPECT_EQ(release(item("Кухня / Сезон: 2 [2013, SATRip]", 'b', {5000}, 1, 0)).variant.size, "");
}

TEST(CatalogRelease, ItemsTheCatalogCannotShowSayWhy)
{
    TorznabItem noMagnet = item("Film (2020)", 'a', {2000}, 1, 1);
    noMagnet.magnet.clear();
    noMagnet.torrentUrl = "https://i.example/1.torrent";
    const struct {
        TorznabItem item;
        std::string reason;
    } cases[] = {
        {noMagnet, "no magnet link"},
        {item("(2020) 1080p", 'a', {2000}, 1, 1), "no title in the name"},
        {item("A Book (2020) EPUB", 'a', {7020}, 1, 1), "no catalog category for its Torznab categories"},
    };
    // Each case must be refused with exactly its reason text: a torrent URL without a magnet is
    // not enough, a name that is only a year and quality has no title, and category 7020 maps to
    // no catalog category.
    for (const auto& c : cases) {
        const auto result = toCatalogRelease(c.item, added);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.item.title;
        EXPECT_EQ(std::get<std::string>(result), c.reason);
    }
}

TEST(RecordGrouping, ReleasesOfOneTitleBecomeOneRecordWithVariants)
{
    const std::vector<CatalogRelease> releases = {
        release(item("Dune.Part.Two.2024.2160p.WEB-DL.DV.HDR.x265-GROUP", 'a', {2040}, 120, 1)),
        release(item("Одни из нас / The Last of Us [S01] (2023) WEB-DL 1080p | LostFilm", 'b', {5000}, 30, 1)),
        release(item("Дюна: Часть вторая / Dune: Part Two (2024) WEB-DL 1080p | Дубляж", 'c', {2000}, 50, 1)),
        release(item("The.Last.of.Us.2023.S02E01.1080p.WEB-DL-GROUP", 'd', {5000}, 80, 1)),
        release(item("Dune.Part.Two.2024.1080p.BluRay.x264-OTHER", 'e', {2000}, 50, 1)),
        // The same torrent again, from another indexer: counted once.
        release(item("Dune Part Two 2024 2160p WEB-DL", 'a', {2000}, 999, 1)),
    };
    // Six releases give three records. The repeated hash 'a' adds no variant, and the two seasons
    // of "The Last of Us" stay apart.
    const std::vector<Torrent> records = groupIntoRecords(releases);
    ASSERT_EQ(records.size(), 3u);

    // Records come out in the order their first release appeared, so the Dune record, whose scene
    // release leads the input, is first.
    const Torrent& dune = records[0];
    EXPECT_EQ(dune.title, "Дюна: Часть вторая / Dune: Part Two"); // the Russian title, not the most seeded
    EXPECT_EQ(dune.category, "Зарубежные фильмы");
    ASSERT_EQ(dune.variants.size(), 3u);
    // The duplicate claims 999 seeders, yet the first copy (120 seeders, DV HDR quality) is the
    // one kept, so a later duplicate does not replace an earlier one.
    EXPECT_EQ(dune.variants[0].quality, "2160p WEB-DL DV HDR");    // most seeded first
    EXPECT_EQ(dune.variants[1].quality, "1080p WEB-DL · Дубляж");  // ties keep their order
    EXPECT_EQ(dune.variants[2].quality, "1080p Blu-ray");

    EXPECT_EQ(records[1].title, "Одни из нас / The Last of Us");
    EXPECT_EQ(records[1].category, "Зарубежные сериалы");
    ASSERT_EQ(records[1].variants.size(), 1u);
    EXPECT_EQ(records[2].title, "The Last of Us"); // season 2 is a record of its own
    EXPECT_EQ(records[2].variants[0].quality, "1080p WEB-DL · серия 1");

    // An empty input gives no records rather than failing.
    EXPECT_TRUE(groupIntoRecords({}).empty());
}
