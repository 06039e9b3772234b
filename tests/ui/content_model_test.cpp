#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "support/log_capture.h"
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

// Every model of a test runs under Qt's model tester, which checks after each change that
// the rows, indexes and signals agree as views rely on; a failed check is a warning line
// "FAIL! ..." that fails the test.
class ContentModelTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        const QStringList failures = messages.linesStartingWith(QStringLiteral("FAIL!"));
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    }

    velmor::test::LogCapture messages;
    ContentModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(ContentModelTest, GridRowsWithAShortLastRow)
{
    const auto items = records(5);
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
TEST_F(ContentModelTest, RebuildsInPlaceWithoutAReset)
{
    const auto items = records(12);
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

// The changes a user makes one after another: the tester checks the rows added, removed
// and changed at each step.
TEST_F(ContentModelTest, EveryKindOfRebuildKeepsTheModelConsistent)
{
    const auto items = records(30);
    const auto fresh = records(30);
    ContentPlan twoSections = onePage({0, 1, 2, 3, 4, 5, 6, 7, 8});
    twoSections.sections.front().spaceAfter = true;
    twoSections.sections.push_back({"Фильмы", {10, 11, 12, 13, 14, 15, 16}, false});
    ContentPlan empty;
    empty.kind = ContentPlan::Kind::Empty;

    struct Step {
        const char* what;
        const ContentPlan& plan;
        const std::vector<Torrent>& items;
        quint64 version;
        bool list;
        int columns;
        int rows;
    };
    const Step steps[] = {
        {"the first load", twoSections, items, 1, false, 4, 8},
        {"the list view", twoSections, items, 1, true, 4, 19},
        {"back to the grid, narrower", twoSections, items, 1, false, 3, 9},
        {"a filter keeps fewer", onePage({1, 4}), items, 1, false, 3, 2},
        {"no results", empty, items, 1, false, 3, 0},
        {"a new load", twoSections, fresh, 2, false, 5, 7},
        {"a column less", twoSections, fresh, 2, false, 4, 8},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        model.rebuild(step.plan, step.items, step.version, step.list, step.columns, {});
        EXPECT_EQ(model.rowCount(), step.rows);
    }
}

} // namespace
