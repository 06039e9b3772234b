/*
 * Checks how catalog items become tile data. TileLabels turns a rating, a variant count and genre
 * ids into display texts. tileData() maps a Torrent into the QVariantMap the tiles read: chip
 * flags, texts, first-variant release figures and a poster URL admitted only for http and https.
 * The local torrent() helper gives only the first variant the requested size and raises seeders
 * and leechers per variant, so the tests can tell which variant the figures came from.
 */
#include <gtest/gtest.h>

#include "ui/tile_data.h"
#include "ui/tile_labels.h"

using velmor::TileLabels;

TEST(TileLabels, Rating)
{
    // Zero and negative ratings both give the dash. Others keep one decimal, so 9.96 becomes
    // "10.0" rather than "9.10".
    const struct {
        double rating;
        const char* text;
    } cases[] = {
        {0.0, "—"}, {-1.0, "—"}, {8.04, "8.0"}, {7.26, "7.3"}, {7.0, "7.0"},
        {7.25, "7.3"},  // an exact tie goes up
        {0.15, "0.1"},  // stored a hair below 0.15
        {9.96, "10.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TileLabels::rating(c.rating), QString::fromUtf8(c.text)) << c.rating;
}

TEST(TileLabels, VariantsAndGenreBadge)
{
    EXPECT_EQ(TileLabels::variants(12), QStringLiteral("12 вар."));
    // Only the first genre id picks the badge: 10770 gives "ТВ", an id with no name gives "", and
    // an empty list gives "".
    const struct {
        std::vector<std::int64_t> ids;
        const char* badge;
    } cases[] = {
        {{10770}, "ТВ"},
        {{10770, 28}, "ТВ"},   // first genre only
        {{999999, 28}, ""},    // unknown first id: no badge, even though a later one has a name
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TileLabels::genreBadge(c.ids), QString::fromUtf8(c.badge));
}

namespace {

velmor::Torrent torrent(int variants, double rating, std::string size, std::string poster)
{
    velmor::Torrent t;
    t.title = "Дюна";
    t.posterUrl = std::move(poster);
    t.rating = rating;
    t.genreIds = {878, 12};
    for (int i = 0; i < variants; ++i) {
        velmor::TorrentVariant v;
        // Later variants get "1 GB", so whether a size shows depends on the first variant alone.
        v.size = i == 0 ? size : "1 GB";
        // With three variants the figures run 100/7, 101/8, 102/9. Reading back 100 and 7
        // therefore proves the first variant was used.
        v.seeders = 100 + i;
        v.leechers = 7 + i;
        t.variants.push_back(v);
    }
    return t;
}

} // namespace

TEST(TileData, ChipChoicesFollowTheItem)
{
    const auto one = velmor::tileData(torrent(1, 0.0, "14.2 GB", ""));
    EXPECT_FALSE(one.value("hasRating").toBool());
    EXPECT_FALSE(one.value("hasVariants").toBool());
    EXPECT_TRUE(one.value("hasSize").toBool());
    EXPECT_EQ(one.value("ratingText").toString(), QStringLiteral("—"));

    // The first variant's size is empty while the other two hold "1 GB", and hasSize comes out
    // false.
    const auto three = velmor::tileData(torrent(3, 7.26, "", ""));
    EXPECT_TRUE(three.value("hasRating").toBool());
    EXPECT_TRUE(three.value("hasVariants").toBool());
    EXPECT_FALSE(three.value("hasSize").toBool());
    EXPECT_EQ(three.value("variantsText").toString(), QStringLiteral("3 вар."));
    EXPECT_EQ(three.value("ratingText").toString(), QStringLiteral("7.3"));
    // Release data comes from the first (best) variant.
    EXPECT_EQ(three.value("seeders").toLongLong(), 100);
    EXPECT_EQ(three.value("leechers").toLongLong(), 7);
    EXPECT_EQ(three.value("variantCount").toLongLong(), 3);
    // The genres are 878 then 12, and the badge comes from 878.
    EXPECT_EQ(three.value("genreBadge").toString(), QStringLiteral("Фантастика"));
    EXPECT_EQ(three.value("title").toString(), QStringLiteral("Дюна"));
}

TEST(TileData, OnlyHttpAndHttpsPostersAreLoaded)
{
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"https://image.example.org/p/w342/a.jpg", "https://image.example.org/p/w342/a.jpg"},
        {"http://image.example.org/a.jpg", "http://image.example.org/a.jpg"},
        {"HTTPS://image.example.org/a.jpg", "HTTPS://image.example.org/a.jpg"},
        {"file:///etc/passwd", ""},
        {"qrc:/Velmor/Main.qml", ""},
        {"data:image/png;base64,AAAA", ""},
        {"/w342/a.jpg", ""},
        {"https://", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(velmor::tileData(torrent(1, 7, "1 GB", c.url)).value("posterUrl").toString(),
                  QString::fromUtf8(c.shown))
            << c.url;
}
