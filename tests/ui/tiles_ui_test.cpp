#include <gtest/gtest.h>

#include <QColor>
#include <QQuickWindow>
#include <QSignalSpy>

#include "quick_fixture.h"
#include "ui/tile_data.h"

namespace {

velmor::Torrent torrent(int variants, double rating, const char* size, const char* poster)
{
    velmor::Torrent t;
    t.title = "Дюна";
    t.rating = rating;
    t.posterUrl = poster;
    t.genreIds = {10770, 28};
    for (int i = 0; i < variants; ++i) {
        velmor::TorrentVariant v;
        v.size = size;
        v.seeders = 321;
        v.leechers = 12;
        t.variants.push_back(v);
    }
    return t;
}

class TilesUi : public QuickFixture {
protected:
    void SetUp() override { load("TilePage.qml"); }

    void show(const velmor::Torrent& t) { root()->setProperty("item", velmor::tileData(t)); }

    bool shown(const char* owner, const char* part)
    {
        QQuickItem* item = find(find(owner), part);
        return item && item->isVisible();
    }
    QString text(const char* owner, const char* part)
    {
        QQuickItem* item = find(find(owner), part);
        return item ? item->property("text").toString() : QString();
    }
};

} // namespace

TEST_F(TilesUi, ChipsFollowTheVariantCountAndRating)
{
    const struct {
        int variants;
        double rating;
        const char* size;
        bool tileVariants, tileSize, rowVariants, rowSize, rating_;
    } cases[] = {
        // one variant: size chip in both, no variants chip
        {1, 7.26, "1.4 GB", false, true, false, true, true},
        // three variants: the row swaps the size chip for the variants chip, the tile keeps both
        {3, 8.04, "14.2 GB", true, true, true, false, true},
        // no rating: no rating chip
        {1, 0.0, "700 MB", false, true, false, true, false},
        // no size text: no size chip anywhere
        {1, 6.0, "", false, false, false, false, true},
    };
    for (const auto& c : cases) {
        show(torrent(c.variants, c.rating, c.size, ""));
        SCOPED_TRACE(testing::Message() << c.variants << " variants, rating " << c.rating);
        EXPECT_EQ(shown("tile", "variantsChip"), c.tileVariants);
        EXPECT_EQ(shown("tile", "sizeChip"), c.tileSize);
        EXPECT_EQ(shown("row", "variantsChip"), c.rowVariants);
        EXPECT_EQ(shown("row", "sizeChip"), c.rowSize);
        EXPECT_EQ(shown("tile", "ratingChip"), c.rating_);
        EXPECT_EQ(shown("row", "ratingChip"), c.rating_);
    }
    show(torrent(3, 8.04, "14.2 GB", ""));
    EXPECT_EQ(find(find("tile"), "variantsChip")->property("label").toString(), QStringLiteral("3 вар."));
    EXPECT_EQ(find(find("tile"), "ratingChip")->property("label").toString(), QStringLiteral("8.0"));
    EXPECT_EQ(text("tile", "genreBadge"), QStringLiteral("ТВ"));
}

TEST_F(TilesUi, RowShowsSeedersGreenAndLeechersRed)
{
    show(torrent(1, 7, "1 GB", ""));
    QQuickItem* seeders = find(find("row"), "seeders");
    QQuickItem* leechers = find(find("row"), "leechers");
    ASSERT_TRUE(seeders && leechers);
    EXPECT_EQ(seeders->property("text").toString(), QStringLiteral("321"));
    EXPECT_EQ(seeders->property("color").value<QColor>(), QColor("#34D399"));
    EXPECT_EQ(leechers->property("text").toString(), QStringLiteral("12"));
    EXPECT_EQ(leechers->property("color").value<QColor>(), QColor("#F87171"));
    // The arrow just before each number: down for seeders, up for leechers.
    const auto before = [](QQuickItem* item) {
        const auto siblings = item->parentItem()->childItems();
        return siblings.at(siblings.indexOf(item) - 2)->property("text").toString();
    };
    EXPECT_EQ(before(seeders), QStringLiteral("arrow_downward"));
    EXPECT_EQ(before(leechers), QStringLiteral("arrow_upward"));
}

TEST_F(TilesUi, PosterThatFailsToLoadLeavesThePlaceholder)
{
    // Port 9 on this machine refuses at once: a failed load without any network.
    show(torrent(1, 7, "1 GB", "https://127.0.0.1:9/poster.jpg"));
    QQuickItem* image = find(find("tile"), "posterImage");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->property("source").toUrl(), QUrl("https://127.0.0.1:9/poster.jpg"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->property("status").toInt() == 3; }, 10000)); // Image.Error
    EXPECT_TRUE(shown("tile", "placeholder"));
    EXPECT_EQ(text("tile", "placeholderName"), QStringLiteral("VELMOR"));

    // An address of another scheme is never loaded.
    show(torrent(1, 7, "1 GB", "file:///etc/hostname"));
    EXPECT_TRUE(image->property("source").toUrl().isEmpty());
    EXPECT_TRUE(shown("tile", "placeholder"));
}

// The tile widths of 1024×768 and 800×600 windows (about 170 pixels) and wider ones: all
// three chips show, inside the tile and without overlapping.
TEST_F(TilesUi, AllThreeChipsFitAtEveryTileWidth)
{
    show(torrent(12, 10.0, "14.2 GB", ""));
    QQuickItem* tile = find("tile");
    for (double width : {160.0, 175.0, 190.0, 250.0, 300.0}) {
        SCOPED_TRACE(width);
        QSignalSpy frame(&view(), &QQuickWindow::frameSwapped);
        tile->setWidth(width);
        // Columns place their children at the next frame's polish.
        ASSERT_TRUE(frame.wait(3000));
        std::vector<QRectF> rects;
        for (const char* chip : {"ratingChip", "variantsChip", "sizeChip"}) {
            QQuickItem* item = find(tile, chip);
            ASSERT_TRUE(item->isVisible()) << chip;
            rects.push_back(item->mapRectToItem(tile, QRectF(0, 0, item->width(), item->height())));
            EXPECT_LE(rects.back().right(), tile->width() - 10 + 0.5) << chip;
            EXPECT_LE(rects.back().bottom(), tile->height()) << chip;
        }
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " and " << j;
    }
}
