#include <algorithm>

#include <gtest/gtest.h>

#include "ui/dpad/spatial_navigator.h"

using velmor::Direction;
using velmor::FocusCandidate;
using velmor::SpatialNavigator;

namespace {

// A 4×3 grid of 100×150 tiles with 20 px gaps, starting at (300, 100): index = row * 4 + col.
std::vector<FocusCandidate> grid(int columns = 4, int rows = 3, double x0 = 300, double y0 = 100)
{
    std::vector<FocusCandidate> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            out.push_back({QRectF(x0 + c * 120, y0 + r * 170, 100, 150), 0});
    return out;
}

// The table's highest layer is the top scope.
int topLayer(const std::vector<FocusCandidate>& all)
{
    int top = 0;
    for (const auto& c : all)
        top = std::max(top, c.layer);
    return top;
}

int move(const std::vector<FocusCandidate>& all, int from, Direction d)
{
    return SpatialNavigator::pick(all, all[from], d, topLayer(all));
}

struct Case {
    const char* name;
    int from;
    Direction direction;
    int expected; // -1: the focus stays
};

} // namespace

TEST(SpatialNavigator, Grid)
{
    const auto tiles = grid();
    const Case cases[] = {
        {"right neighbour", 5, Direction::Right, 6},
        {"left neighbour", 5, Direction::Left, 4},
        {"tile below", 5, Direction::Down, 9},
        {"tile above", 5, Direction::Up, 1},
        {"right edge stays (no wrap to the next row)", 7, Direction::Right, -1},
        {"left edge stays", 4, Direction::Left, -1},
        {"top row stays", 2, Direction::Up, -1},
        {"bottom row stays", 10, Direction::Down, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(move(tiles, c.from, c.direction), c.expected) << c.name;
}

TEST(SpatialNavigator, SidebarBesideGrid)
{
    // Sidebar entries 220×48 at x 40, y 100 + 56 i, beside the grid (indices 0..11).
    auto all = grid();
    const int firstEntry = int(all.size());
    for (int i = 0; i < 8; ++i)
        all.push_back({QRectF(40, 100 + 56 * i, 220, 48), 0});

    const Case cases[] = {
        // Tile row 1 spans y 270..420: entries 3 (268..316) .. 5 (380..428) face it;
        // the one nearest its middle (345) wins.
        {"left from first column picks the entry facing the tile", 4, Direction::Left, firstEntry + 4},
        {"left from row 0 picks an entry beside row 0", 0, Direction::Left, firstEntry + 1},
        {"right from an entry enters the first column", firstEntry + 5, Direction::Right, 4},
        {"right from the last entry picks the bottom row", firstEntry + 7, Direction::Right, 8},
        {"down the sidebar stays in the sidebar", firstEntry + 2, Direction::Down, firstEntry + 3},
        {"up from the first entry stays", firstEntry, Direction::Up, -1},
        {"left from a sidebar entry stays", firstEntry + 3, Direction::Left, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(move(all, c.from, c.direction), c.expected) << c.name;
}

TEST(SpatialNavigator, RowsOfUnequalLength)
{
    // Section rows of a content area: 5 tiles, then 2 tiles, then 4 tiles.
    std::vector<FocusCandidate> all;
    const int lengths[] = {5, 2, 4};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < lengths[r]; ++c)
            all.push_back({QRectF(20 + c * 160, 40 + r * 300, 150, 260), 0});
    // indices: row 0 → 0..4, row 1 → 5..6, row 2 → 7..10

    const Case cases[] = {
        {"down from past the short row's end lands on its last tile", 4, Direction::Down, 6},
        {"down from the column under the short row goes straight", 1, Direction::Down, 6},
        {"down from the short row's last tile keeps its column", 6, Direction::Down, 8},
        {"up from the long row beyond the short one lands on its last tile", 10, Direction::Up, 6},
        {"right at the end of the longest row stays", 4, Direction::Right, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(move(all, c.from, c.direction), c.expected) << c.name;
}

TEST(SpatialNavigator, PrefersTheAlignedTargetOverANearDiagonalOne)
{
    // A chip bar above the grid: the chip over the tile beats a closer but offset one.
    std::vector<FocusCandidate> all = {
        {QRectF(300, 400, 100, 150), 0},    // 0: the tile
        {QRectF(460, 370, 80, 24), 0},      // 1: chip up and to the right, 6 px gap
        {QRectF(310, 340, 80, 24), 0},      // 2: chip straight above, 36 px gap
    };
    EXPECT_EQ(move(all, 0, Direction::Up), 2);
}

TEST(SpatialNavigator, TallTilesBesideTheSidebarAtTvSizes)
{
    // The wide home screen at 1920×1080: sidebar entries 220×44 under a filter bar whose
    // chips lie up and to the right, beside tiles far taller than an entry.
    std::vector<FocusCandidate> all = {
        {QRectF(252, 150, 405, 700), 0},   // 0: first tile
        {QRectF(667, 150, 405, 700), 0},   // 1: second tile
        {QRectF(342, 76, 124, 32), 0},     // 2: rating chip "Любой рейтинг"
        {QRectF(474, 76, 56, 32), 0},      // 3: chip "6+"
    };
    const int firstEntry = int(all.size());
    for (int i = 0; i < 6; ++i)
        all.push_back({QRectF(8, 187 + 52 * i, 220, 44), 0});

    const Case cases[] = {
        {"right from the first entry enters the tile beside it, not the chip above", firstEntry,
         Direction::Right, 0},
        {"right from the last entry enters the same tile", firstEntry + 5, Direction::Right, 0},
        {"left from the tile picks the entry nearest its middle", 0, Direction::Left, firstEntry + 5},
        {"right from the tile goes to its neighbour", 0, Direction::Right, 1},
        {"up from the tile reaches the chip over its middle", 0, Direction::Up, 3},
        {"down from the chip returns to the tile under it", 2, Direction::Down, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(move(all, c.from, c.direction), c.expected) << c.name;
}

TEST(SpatialNavigator, DialogOverPageTrapsTheFocus)
{
    // The page's grid (layer 0) and a dialog of two buttons over its middle (layer 1).
    auto all = grid();
    const int ok = int(all.size());
    all.push_back({QRectF(420, 300, 100, 40), 1});
    const int cancel = ok + 1;
    all.push_back({QRectF(540, 300, 100, 40), 1});

    EXPECT_EQ(move(all, ok, Direction::Right), cancel);
    EXPECT_EQ(move(all, cancel, Direction::Left), ok);
    // Page tiles lie just below and above the buttons, yet the focus stays in the dialog.
    EXPECT_EQ(move(all, ok, Direction::Down), -1);
    EXPECT_EQ(move(all, ok, Direction::Up), -1);
    EXPECT_EQ(move(all, cancel, Direction::Right), -1);
    // A press from the page (the focus was left behind) enters the dialog.
    EXPECT_EQ(move(all, 5, Direction::Right), ok);
}

TEST(SpatialNavigator, TopScopeWithOneTargetOrNoneKeepsTheFocus)
{
    auto page = grid();
    // A dialog whose only button holds the focus: the page around it is out of reach.
    const FocusCandidate onlyButton{QRectF(420, 300, 100, 40), 1};
    for (Direction d : {Direction::Up, Direction::Down, Direction::Left, Direction::Right})
        EXPECT_EQ(SpatialNavigator::pick(page, onlyButton, d, 1), -1);
    // A dialog with nothing to focus (a message): arrows do not escape to the page.
    EXPECT_EQ(SpatialNavigator::pick(page, std::nullopt, Direction::Down, 1), -1);
    EXPECT_EQ(SpatialNavigator::pick(page, page[5], Direction::Right, 1), -1);
}

TEST(SpatialNavigator, NothingFocusedEntersAtTheTopLeft)
{
    const auto tiles = grid();
    EXPECT_EQ(SpatialNavigator::pick(tiles, std::nullopt, Direction::Down, 0), 0);
    EXPECT_EQ(SpatialNavigator::pick({}, std::nullopt, Direction::Down, 0), -1);
}

namespace {

// The wide home screen at 1920×1080 in groups: filter bar (group 0: a drop-down, two chips),
// left column (group 1: four buttons, five categories, "Настройки" at the bottom), content
// (group 2, entered sideways at its first tile shown). Tiles 405×700 in rows of four; the third row lies below the fold.
struct WideHome {
    enum Group { FilterBar, LeftColumn, Content };
    std::vector<FocusCandidate> all;
    int chip = 0, dropdown = 0, button = 0, entry = 0, settings = 0, tile = 0;

    WideHome()
    {
        const std::vector<int> filterBar{FilterBar}, leftColumn{LeftColumn}, content{Content};
        dropdown = int(all.size());
        all.push_back({QRectF(12, 76, 170, 34), 0, filterBar});
        chip = int(all.size());
        all.push_back({QRectF(342, 76, 124, 32), 0, filterBar});
        all.push_back({QRectF(700, 76, 56, 32), 0, filterBar});
        button = int(all.size());
        for (int i = 0; i < 4; ++i)
            all.push_back({QRectF(12 + 52 * i, 140, 44, 44), 0, leftColumn});
        entry = int(all.size());
        for (int i = 0; i < 5; ++i)
            all.push_back({QRectF(8, 198 + 48 * i, 220, 44), 0, leftColumn});
        settings = int(all.size());
        all.push_back({QRectF(8, 1020, 220, 44), 0, leftColumn});
        tile = int(all.size());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                all.push_back({QRectF(252 + c * 415, 130 + r * 710, 405, 700), 0, content, r < 2});
    }

    std::vector<velmor::FocusGroupRule> rules() const
    {
        return {{}, {}, {.entersSidewaysAtFirstShown = true, .rect = QRectF(237, 120, 1667, 960)}};
    }
    int move(int from, Direction d) const { return SpatialNavigator::pick(all, all[from], d, 0, rules()); }
};

} // namespace

TEST(SpatialNavigator, MovesStayInTheirGroupUntilNothingLiesThatWay)
{
    const WideHome home;
    const int lastEntry = home.entry + 4;
    const int tileBelowFold = home.tile + 8;
    const Case cases[] = {
        // A tile 30 px aside and near below loses to "Настройки" far down the same column.
        {"down from the last category reaches Настройки", lastEntry, Direction::Down, home.settings},
        {"up from Настройки reaches the last category", home.settings, Direction::Up, lastEntry},
        {"down from Настройки stays: only a tile below the fold lies that way", home.settings,
         Direction::Down, -1},
        {"up from the first category reaches the buttons", home.entry, Direction::Up, home.button + 2},
        {"up from a button leaves the column for the filter bar", home.button, Direction::Up, home.dropdown},
        {"down from the drop-down reaches the button under its middle", home.dropdown, Direction::Down,
         home.button + 1},
        {"right from any category enters the first tile shown", lastEntry, Direction::Right, home.tile},
        {"right from Настройки enters the first tile shown", home.settings, Direction::Right, home.tile},
        {"left from the first tile reaches the category by its middle", home.tile, Direction::Left, lastEntry},
        {"down inside the content goes on below the fold", home.tile + 4, Direction::Down, tileBelowFold},
        {"up from the first row leaves for the chip over it", home.tile, Direction::Up, home.chip},
        {"down from the chip enters the content at the tile under it", home.chip, Direction::Down, home.tile},
        {"down from a chip over the second tile enters there", home.chip + 1, Direction::Down, home.tile + 1},
        {"right from the filter bar's end, above the content, is a plain move", home.chip + 1,
         Direction::Right, home.tile + 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(home.move(c.from, c.direction), c.expected) << c.name;
}

TEST(SpatialNavigator, FirstPressEntersAtTheMarkedEntryWhenItIsShown)
{
    // A pushed page: back arrow at the top, rows below, the third row marked as the entry.
    std::vector<FocusCandidate> page = {{QRectF(8, 8, 40, 40), 0}};
    for (int i = 0; i < 3; ++i)
        page.push_back({QRectF(16, 80 + 60 * i, 600, 52), 0, {}, true, i == 2});
    EXPECT_EQ(SpatialNavigator::pick(page, std::nullopt, Direction::Down, 0), 3);
    page[3].shown = false; // scrolled away: the top-left element shown instead
    EXPECT_EQ(SpatialNavigator::pick(page, std::nullopt, Direction::Down, 0), 0);
    page[0].shown = false;
    EXPECT_EQ(SpatialNavigator::pick(page, std::nullopt, Direction::Down, 0), 1);
}
