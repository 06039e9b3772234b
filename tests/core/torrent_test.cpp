/*
 * Checks how Torrent::fromJson reads a release record and how toJson writes it back. A record
 * holds one or more variants. They come from a "variants" list of objects or, when that list has
 * no object, from the item's own top-level keys. The tests cover defaults for missing keys,
 * filtering of variants and genre ids, cutting and clamping of numbers, and RecordTypeError for a
 * wrongly typed key anywhere in the record. The last test checks key order and that a record read
 * back from its own dump is equal.
 */
#include <gtest/gtest.h>

#include "core/torrent.h"

using nlohmann::json;
using velmor::RecordTypeError;
using velmor::Torrent;

TEST(TorrentRecord, EmptyObjectGivesDefaultsAndOneEmptyVariant)
{
    // An empty object still yields exactly one default variant, so best() always has something to
    // return.
    const Torrent t = Torrent::fromJson(json::object());
    EXPECT_EQ(t.title, "");
    EXPECT_EQ(t.rating, 0.0);
    EXPECT_TRUE(t.genreIds.empty());
    ASSERT_EQ(t.variantCount(), 1u);
    EXPECT_EQ(t.best(), velmor::TorrentVariant{});
}

TEST(TorrentRecord, FlatFormWithPeersFallback)
{
    // With no "variants" key, the top-level keys form the single variant, and with no "leechers"
    // key the "peers" value (3) becomes the leecher count.
    const Torrent t = Torrent::fromJson(
        json::parse(R"({"title":"A","magnet":"m","size":"1.4 GB","seeders":12,"peers":3})"));
    ASSERT_EQ(t.variantCount(), 1u);
    EXPECT_EQ(t.best().magnet, "m");
    EXPECT_EQ(t.best().size, "1.4 GB");
    EXPECT_EQ(t.seeders(), 12);
    EXPECT_EQ(t.best().leechers, 3);
}

// Variant lists without a single object fall back to the item's own top-level fields.
TEST(TorrentRecord, VariantsWithoutObjectsUseTheFlatForm)
{
    // An empty array, an array of non-objects, null and a plain string all leave no object
    // variant, so each falls back to the flat form.
    for (const char* variants : {R"([])", R"([1, "x"])", R"(null)", R"("text")"}) {
        SCOPED_TRACE(variants);
        json item = json::parse(R"({"magnet":"top","seeders":4})");
        item["variants"] = json::parse(variants);
        const Torrent t = Torrent::fromJson(item);
        ASSERT_EQ(t.variantCount(), 1u);
        EXPECT_EQ(t.best().magnet, "top");
    }
}

TEST(TorrentRecord, NonObjectVariantsAreSkipped)
{
    // The bare 5 is dropped, leaving two variants in their given order; the record's seeders()
    // follows best().
    const Torrent t = Torrent::fromJson(json::parse(
        R"({"variants":[{"magnet":"a","seeders":1}, 5, {"magnet":"b","seeders":90}]})"));
    ASSERT_EQ(t.variantCount(), 2u);
    // The first release is the best one, whatever the seeders of the others.
    EXPECT_EQ(t.best().magnet, "a");
    EXPECT_EQ(t.seeders(), 1);
}

TEST(TorrentRecord, GenreIdsKeepNumbersOnly)
{
    // Only JSON numbers survive, cut toward zero: the string and null go, 35.0 gives 35 and 16.7
    // gives 16.
    const Torrent t = Torrent::fromJson(json::parse(R"({"genre_ids":[28,"12",35.0,null,16.7]})"));
    EXPECT_EQ(t.genreIds, (std::vector<std::int64_t>{28, 35, 16}));
}

TEST(TorrentRecord, FieldReadingTable)
{
    struct Case {
        const char* json;
        std::int64_t seeders;
        std::int64_t leechers;
        std::int64_t dateMs;
    };
    // Counts are cut toward zero (3.9 to 3, -3.9 to -3). "leechers" wins over "peers" unless it is
    // null. A null count reads as 0. 1e300 clamps to the int64 maximum rather than overflowing.
    const Case cases[] = {
        {R"({"seeders":3.9})", 3, 0, 0},
        {R"({"seeders":-3.9})", -3, 0, 0},
        {R"({"leechers":5,"peers":9})", 0, 5, 0},
        {R"({"leechers":null,"peers":9})", 0, 9, 0},
        {R"({"seeders":null,"date_ms":1700000000000.7})", 0, 0, 1700000000000},
        {R"({"seeders":1e300})", std::numeric_limits<std::int64_t>::max(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const Torrent t = Torrent::fromJson(json::parse(c.json));
        EXPECT_EQ(t.best().seeders, c.seeders);
        EXPECT_EQ(t.best().leechers, c.leechers);
        EXPECT_EQ(t.best().dateMs, c.dateMs);
    }
}

TEST(TorrentRecord, WrongTypesFailTheWholeRecord)
{
    // One wrongly typed key fails the whole record instead of defaulting that field. This holds
    // for the peers fallback reached through a null leechers key and for a bad key in a later
    // variant.
    for (const char* bad : {
             R"({"seeders":"12"})",
             R"({"title":5})",
             R"({"rating":"7"})",
             R"({"leechers":true,"peers":3})",
             R"({"leechers":null,"peers":"3"})",
             R"({"variants":[{"magnet":"ok"},{"size":1}]})",
             R"({"size_mb":[1]})",
         }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Torrent::fromJson(json::parse(bad)), RecordTypeError);
    }
    // A top-level array is not a record either.
    EXPECT_THROW(Torrent::fromJson(json::array()), RecordTypeError);
}

TEST(TorrentRecord, ToJsonWritesFixedKeysInOrderAndReadsBackEqual)
{
    // The unknown "extra" key is dropped, and "peers" comes out as "leechers".
    const Torrent t = Torrent::fromJson(json::parse(R"({
        "overview":"o","title":"T","rating":7,"genre_ids":[18],"poster_url":"p","category":"c",
        "extra":"ignored",
        "variants":[{"peers":2,"magnet":"m","size":"1 GB","seeders":3,"quality":"q",
                     "detail_url":"d","category":"c","date_ms":1,"add_ms":2,"size_mb":1024}]})"));
    const auto out = t.toJson();
    // Key order is fixed whatever the input order was; rating and size_mb are written as floating
    // values (7.0, 1024.0), counts and times as integers.
    EXPECT_EQ(out.dump(),
              R"({"title":"T","poster_url":"p","category":"c","rating":7.0,"overview":"o",)"
              R"("genre_ids":[18],"variants":[{"magnet":"m","size":"1 GB","seeders":3,)"
              R"("leechers":2,"quality":"q","detail_url":"d","category":"c","date_ms":1,)"
              R"("add_ms":2,"size_mb":1024.0}]})");
    // The dump reads back to an equal record, so the written form keeps everything that fromJson
    // keeps.
    EXPECT_EQ(Torrent::fromJson(json::parse(out.dump())), t);
}
