#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ui/content_model.h"

using velmor::ContentModel;
using velmor::ContentPlan;
using velmor::Torrent;

namespace {

std::vector<Torrent> records(int count)
{
    std::vector<Torrent> items;
    for (int i = 0; i < count; ++i) {
        Torrent t;
        t.title = "t" + std::to_string(i);
        t.variants.emplace_back();
        items.push_back(t);
    }
    return items;
}

ContentPlan onePage(std::vector<std::size_t> records)
{
    ContentPlan plan;
    plan.kind = ContentPlan::Kind::Sections;
    plan.sections.push_back({"Игры", std::move(records), false});
    return plan;
}

TEST(ContentModel, GridRowsWithAShortLastRow)
{
    const auto items = records(5);
    ContentModel model;
    model.rebuild(onePage({0, 1, 2, 3, 4}), items, 1, false, 4, {});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0), ContentModel::KindRole), "header");
    EXPECT_EQ(model.data(model.index(1), ContentModel::TilesRole).toList().size(), 4);
    EXPECT_EQ(model.data(model.index(2), ContentModel::TilesRole).toList().size(), 1);
    EXPECT_EQ(model.data(model.index(2), ContentModel::ColumnsRole), 4);

    model.rebuild(onePage({0, 1, 2, 3, 4}), items, 1, true, 4, {QStringLiteral("t4")});
    ASSERT_EQ(model.rowCount(), 6) << "list mode: a row per record";
    const auto last = model.data(model.index(5), ContentModel::TileRole).toMap();
    EXPECT_EQ(last.value("title"), "t4");
    EXPECT_EQ(last.value("record"), 4);
    EXPECT_EQ(last.value("favorite"), true);
}

// A filter change keeps the rows that stay and updates them in place: the view keeps its
// delegates instead of re-creating the whole content.
TEST(ContentModel, RebuildsInPlaceWithoutAReset)
{
    const auto items = records(12);
    ContentModel model;
    model.rebuild(onePage({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), items, 1, false, 4, {});
    ASSERT_EQ(model.rowCount(), 4);

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    EXPECT_TRUE(model.rebuild(onePage({0, 1, 2, 3, 9}), items, 1, false, 4, {}));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(changed.count(), 1) << "only the second grid row changed";
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);

    EXPECT_FALSE(model.rebuild(onePage({0, 1, 2, 3, 9}), items, 1, false, 4, {}));
    EXPECT_EQ(changed.count(), 1);

    // New records (a new load) refresh every row, even at the same positions.
    EXPECT_TRUE(model.rebuild(onePage({0, 1, 2, 3, 9}), items, 2, false, 4, {}));
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(reset.count(), 0);
}

} // namespace
