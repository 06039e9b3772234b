/*
 * Tests for the continue-watching row, which builds its tiles from saved resume positions: newest
 * first, one per release, at most ten, and only for records that read as catalog records. The row
 * follows later saves and removals, is shown only on the start page, and uses the grid's column
 * count. The fixture builds a ResumeStore over the home fixture's store with a counting clock, so
 * each save is later than the one before. Tests save through the helper and read tiles as TileRole
 * maps.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSizeF>

#include "home_state_fixture.h"
#include "services/resume_store.h"
#include "ui/continue_watching.h"

namespace velmor {
namespace {

// 38 'a's followed by the release as two digits, 40 characters in all: release 3 ends in "03" and
// 12 in "12"; only releases 0 to 99 stay distinct.
std::string hashOf(int release)
{
    return std::string(38, 'a') + char('0' + release / 10) + char('0' + release % 10);
}

// A record with a title, a poster and one variant whose magnet carries hashOf(release), so a
// tile's record can be matched to its release.
nlohmann::ordered_json recordOf(int release)
{
    return {{"title", "Фильм " + std::to_string(release)},
            {"poster_url", "https://posters.example/" + std::to_string(release) + ".jpg"},
            {"variants", {{{"magnet", "magnet:?xt=urn:btih:" + hashOf(release)}, {"size", "1 GB"}}}}};
}

// The row over a store in a temporary folder, whose clock ticks once per saved position so
// that the order of the saves is the order of the row.
class ContinueWatchingTest : public test::HomeStateFixture {
protected:
    void SetUp() override
    {
        HomeStateFixture::SetUp();
        resume = std::make_unique<ResumeStore>(store);
        // Each call returns the next integer, 1, 2, 3, …, so the order of saves is the order of
        // time.
        resume->setClock([this] { return ++now; });
    }

    // The fourth field is 100 in every save, and tiles show position over it: 30 reads as progress
    // 0.30. A null record means recordOf(release).
    void save(int release, int file, double position, std::string label = {},
              nlohmann::ordered_json record = nullptr)
    {
        resume->save({hashOf(release), file, position, 100, 0, std::move(label),
                      record.is_null() ? recordOf(release) : std::move(record)});
    }

    static QStringList titles(const ContinueWatching& row)
    {
        QStringList list;
        for (int i = 0; i < row.rowCount(); ++i)
            list << row.data(row.index(i), ContinueWatching::TileRole).toMap().value("title").toString();
        return list;
    }
    static QVariantMap tile(const ContinueWatching& row, int i)
    {
        return row.data(row.index(i), ContinueWatching::TileRole).toMap();
    }

    std::unique_ptr<ResumeStore> resume;
    int64_t now = 0;
};

TEST_F(ContinueWatchingTest, NewestFirstOneTilePerReleaseAtMostTenAndOnlyReadableRecords)
{
    // Releases 1 to 12, each as a whole release (file -1), saved in that order.
    for (int release = 1; release <= 12; ++release)
        save(release, -1, 30);
    // Two episodes of release 3: its tile is the one watched last, and it moves to the front.
    save(3, 0, 95, "Серия 1");
    // Saved last, so release 3 leads the row with this label and progress 25/100 = 0.25.
    save(3, 1, 25, "Серия 2");
    // Records that do not read as a catalog record never make a tile.
    save(20, -1, 10, "", nlohmann::ordered_json{{"title", 5}});
    save(21, -1, 10, "", nlohmann::ordered_json::object());
    save(22, -1, 10, "", nlohmann::ordered_json{{"title", ""}});

    ContinueWatching row(*resume, nullptr);
    // Ten tiles: release 3, then 12 down to 4; releases 1 and 2 are the oldest and fall past the
    // limit.
    EXPECT_EQ(titles(row), (QStringList{"Фильм 3", "Фильм 12", "Фильм 11", "Фильм 10", "Фильм 9", "Фильм 8",
                                        "Фильм 7", "Фильм 6", "Фильм 5", "Фильм 4"}));
    EXPECT_EQ(tile(row, 0).value("episode").toString(), "Серия 2");
    EXPECT_DOUBLE_EQ(tile(row, 0).value("progress").toDouble(), 0.25);
    EXPECT_EQ(tile(row, 0).value("posterUrl").toString(), "https://posters.example/3.jpg");
    EXPECT_DOUBLE_EQ(tile(row, 1).value("progress").toDouble(), 0.30);
    // The tile opens the record it was watched from.
    const auto opened = nlohmann::json::parse(row.recordJson(0).toStdString());
    EXPECT_EQ(opened["title"], "Фильм 3");
    EXPECT_EQ(opened["variants"][0]["magnet"], "magnet:?xt=urn:btih:" + hashOf(3));
    // Index 10 is past the end and -1 is before the start; both yield an empty string.
    EXPECT_EQ(row.recordJson(10), QString());
    EXPECT_EQ(row.recordJson(-1), QString());
}

TEST_F(ContinueWatchingTest, FollowsTheStoreAndARemovedTileTakesEveryFileOfItsRelease)
{
    ContinueWatching row(*resume, nullptr);
    // Counts shown changes: false to true at the first save, true to false when the last tile
    // goes, 2 in all.
    QSignalSpy shown(&row, &ContinueWatching::shownChanged);
    EXPECT_FALSE(row.shown());

    save(1, 0, 20, "Серия 1");
    save(1, 1, 20, "Серия 2");
    save(2, -1, 40);
    EXPECT_TRUE(row.shown());
    EXPECT_EQ(titles(row), (QStringList{"Фильм 2", "Фильм 1"}));

    // Tile 1 is release 1; removing it deletes the positions of both its files.
    row.remove(1);
    EXPECT_EQ(titles(row), QStringList{"Фильм 2"});
    EXPECT_EQ(resume->read().find(hashOf(1), 0), nullptr);
    EXPECT_EQ(resume->read().find(hashOf(1), 1), nullptr);
    row.remove(5);   // out of range: nothing
    EXPECT_EQ(titles(row), QStringList{"Фильм 2"});

    // Watched to the end: the position is cleared, and the row goes with its last tile.
    resume->save({hashOf(2), -1, 99, 100, 0, "", recordOf(2)});
    EXPECT_EQ(row.rowCount(), 0);
    EXPECT_FALSE(row.shown());
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(ContinueWatchingTest, ShownOnTheStartPageOnly)
{
    save(1, -1, 30);
    // Given the home state, the row stays hidden until a load finishes.
    ContinueWatching row(*resume, state.get());
    EXPECT_FALSE(row.shown());   // still loading

    // Waits up to 10 s for the home state to report the load finished.
    const auto loadAndWait = [&](QString query) {
        QSignalSpy finished(state.get(), &HomeScreenState::loadFinished);
        state->startLoad(query);
        ASSERT_TRUE(finished.wait(10'000));
    };
    loadAndWait({});
    EXPECT_TRUE(row.shown());
    loadAndWait(QStringLiteral("дюна"));
    EXPECT_FALSE(row.shown());
    loadAndWait({});
    EXPECT_TRUE(row.shown());
    QSignalSpy finished(state.get(), &HomeScreenState::loadFinished);
    // A category filter also hides the row, as a search query does.
    state->setCategoryFilter(QStringLiteral("Наши фильмы"));
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_FALSE(row.shown());
}

TEST_F(ContinueWatchingTest, TilesAreAsWideAsTheGridsColumns)
{
    ContinueWatching row(*resume, state.get());
    // Window sizes paired with the column count expected for each.
    const std::pair<QSizeF, int> cases[] = {{{1920, 1080}, 4}, {{1000, 560}, 3}, {{400, 800}, 2}};
    for (const auto& [size, columns] : cases) {
        state->setWindowSize(size.width(), size.height());
        EXPECT_EQ(row.columns(), columns) << size.width() << "x" << size.height();
    }
}

} // namespace
} // namespace velmor
