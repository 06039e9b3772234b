#include <gtest/gtest.h>

#include "support/wait_until.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app_start.h"
#include "host/velmor_app.h"
#include "services/velmor_updater.h"
#include "support/await_task.h"
#include "support/http_test_server.h"
#include "ui/dpad/scroll_into_view.h"
#include "ui/home_screen_state.h"

using velmor::test::awaitTask;
using velmor::test::HttpTestServer;

namespace {

// Each request answers six records named after its category (the general feed's are
// "Зарубежные фильмы"). Odd records have a rating of 7.3 and three releases, the first of
// 14.2 GB (about 14540 MB); even ones no rating and one release of 1.4 GB.
std::string catalogAnswer(const std::string& category)
{
    std::string results;
    for (int i = 1; i <= 6; ++i) {
        if (!results.empty())
            results += ',';
        const bool rich = i % 2 == 1;
        std::string releases;
        for (int r = 0; r < (rich ? 3 : 1); ++r) {
            if (!releases.empty())
                releases += ',';
            releases += std::string(R"({"size":")") + (rich ? "14.2 GB" : "1.4 GB") + R"(","size_mb":)"
                        + (rich ? "14540" : "1434") + R"(,"seeders":)" + std::to_string(100 - i) + "}";
        }
        results += R"({"title":"Title )" + std::to_string(i) + R"(","category":")" + category
                   + R"(","rating":)" + (rich ? "7.3" : "0") + R"(,"variants":[)" + releases + "]}";
    }
    return R"({"results":[)" + results + "]}";
}

void serveCatalog(HttpTestServer& server)
{
    server.respond([](const HttpTestServer::Request& req, httplib::Response& res) {
        auto it = req.params.find("category");
        res.set_content(catalogAnswer(it == req.params.end() ? "Зарубежные фильмы" : it->second),
                        "application/json");
    });
}

// The first item named `name` in the visual tree under `item`, or null.
QQuickItem* findNamed(QQuickItem* item, const QString& name)
{
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

bool isInside(QQuickItem* item, const QString& ancestorName)
{
    for (QQuickItem* it = item; it; it = it->parentItem()) {
        if (it->objectName() == ancestorName)
            return true;
    }
    return false;
}

QRectF sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// For failure messages: what an item is and where.
std::string describe(QQuickItem* item)
{
    if (!item)
        return "nothing";
    const QRectF r = sceneRect(item);
    QString text = QString::fromLatin1(item->metaObject()->className()) + QLatin1Char(' ')
                   + item->objectName() + QLatin1Char(' ') + item->property("label").toString()
                   + QStringLiteral(" at %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return text.toStdString();
}

class WideHomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Scrolling to the focus lands at once, so positions can be compared right after a key.
        velmor::ScrollIntoView::setAnimationDuration(0);
        ASSERT_TRUE(dir.isValid());
        velmor::test::prepareAppProcess(dir);
        serveCatalog(server);

        velmor::HostOptions options;
        options.serviceUrl = QString::fromStdString(server.baseUrl());
        // No update check during these tests: it would add a request of its own.
        window = velmor::test::startApp(app, options, [](velmor::VelmorApp& a) {
            a.updater()->setLimits({.startDelay = std::chrono::hours(1)});
        });
        ASSERT_NE(window, nullptr);
        waitForLoad();
    }

    // Waits for a running load to end, with or without records.
    void TearDown() override { velmor::ScrollIntoView::setAnimationDuration(220); }

    void waitForLoadEnd()
    {
        QSignalSpy finished(app->home(), &velmor::HomeScreenState::loadFinished);
        if (app->home()->loading()) {
            ASSERT_TRUE(finished.wait(10'000));
        }
    }

    void waitForLoad()
    {
        QSignalSpy finished(app->home(), &velmor::HomeScreenState::loadFinished);
        if (app->home()->loading()) {
            ASSERT_TRUE(finished.wait(10'000));
        }
        ASSERT_EQ(app->home()->error(), QString());
    }

    void key(Qt::Key k) { QTest::keyClick(window, k); }

    // Resizes the window and waits until the layout has followed (two frames drawn).
    void resize(int width, int height)
    {
        window->resize(width, height);
        for (int frame = 0; frame < 2; ++frame) {
            QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
            window->update();
            ASSERT_TRUE(swapped.wait(5'000));
        }
    }

    QQuickItem* named(const char* name) const { return findNamed(window->contentItem(), QString::fromLatin1(name)); }

    // The grid's tiles on screen, top to bottom, left to right.
    std::vector<QQuickItem*> tiles() const
    {
        std::vector<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->isVisible() && item->inherits("velmor::FocusTarget")
                && item->property("item").toMap().contains(QStringLiteral("title")))
                out.push_back(item);
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(window->contentItem());
        std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) {
            const QRectF ra = sceneRect(a), rb = sceneRect(b);
            return std::pair(ra.top(), ra.left()) < std::pair(rb.top(), rb.left());
        });
        return out;
    }

    QQuickItem* sidebarEntry(const QString& label) const
    {
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
            if (item->property("label").toString() == label && isInside(item, QStringLiteral("sidebar")))
                return item;
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* found = walk(child))
                    return found;
            return nullptr;
        };
        return walk(window->contentItem());
    }

    // Presses Right until the focus is on `target` (at most 20 presses); false if it never is.
    bool walkRightTo(const std::function<bool(QQuickItem*)>& target)
    {
        for (int i = 0; i < 20 && !(focused() && target(focused())); ++i)
            key(Qt::Key_Right);
        return focused() && target(focused());
    }
    QQuickItem* focused() const { return window->activeFocusItem(); }
    QString focusedLabel() const { return focused() ? focused()->property("label").toString() : QString(); }
    QString focusedTileTitle() const
    {
        return focused() ? focused()->property("item").toMap().value(QStringLiteral("title")).toString() : QString();
    }
    int visibleTileCount() const
    {
        int count = 0;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->isVisible() && item->property("item").toMap().contains(QStringLiteral("title")))
                ++count;
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(window->contentItem());
        return count;
    }

    QTemporaryDir dir;
    HttpTestServer server;
    std::unique_ptr<velmor::VelmorApp> app;
    QQuickWindow* window = nullptr;
};

TEST_F(WideHomeTest, RemoteControlOnlyRoundTrip)
{
    // The focus starts on the first category of the sidebar.
    ASSERT_TRUE(velmor::test::waitUntil([&] { return focusedLabel() == QStringLiteral("Зарубежные фильмы"); }));

    // Into the grid: the nearest tile to the right.
    // The grid's rows appear with the next frame after the load.
    ASSERT_TRUE(velmor::test::waitUntil([&] { return visibleTileCount() > 0; }));
    key(Qt::Key_Right);
    ASSERT_TRUE(velmor::test::waitUntil([&] { return !focusedTileTitle().isEmpty(); }));
    const QString tileTitle = focusedTileTitle();
    QQuickItem* tile = focused();

    // Open it: the variants screen shows the record's title; back returns to the same tile.
    key(Qt::Key_Return);
    auto* pages = window->findChild<QObject*>(QStringLiteral("pages"));
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(velmor::test::waitUntil([&] { return pages->property("depth").toInt() == 2; }));
    auto* details = pages->property("currentItem").value<QQuickItem*>();
    ASSERT_NE(details, nullptr);
    auto* detailsState = details->property("screenState").value<QObject*>();
    ASSERT_NE(detailsState, nullptr);
    EXPECT_EQ(detailsState->property("title").toString(), tileTitle);
    key(Qt::Key_Escape);
    ASSERT_TRUE(velmor::test::waitUntil([&] { return pages->property("depth").toInt() == 1; }));
    ASSERT_TRUE(velmor::test::waitUntil([&] { return focused() == tile; }));

    // Back to the sidebar, one entry down, select: that category loads.
    key(Qt::Key_Left);
    ASSERT_TRUE(velmor::test::waitUntil([&] { return !focusedLabel().isEmpty(); }));
    const QString from = focusedLabel();
    key(Qt::Key_Down);
    ASSERT_TRUE(velmor::test::waitUntil([&] { return focusedLabel() != from && !focusedLabel().isEmpty(); }));
    const QString picked = focusedLabel();
    const auto before = server.requests().size();
    key(Qt::Key_Return);
    EXPECT_EQ(app->home()->categoryFilter(), picked);
    waitForLoad();
    EXPECT_EQ(server.requests().size(), before + 1);
    EXPECT_EQ(server.requests().back().params.find("category")->second, picked.toStdString());
    EXPECT_EQ(app->home()->plan().sections.at(0).title, picked.toStdString());
}

TEST_F(WideHomeTest, EveryFilterBarElementIsReachableAndFilters)
{
    // One element of each kind, reached from the filter bar's start with the arrow keys and
    // used with Enter (and Down/Enter in a drop-down's list).
    struct Case {
        const char* name;
        std::function<bool(QQuickItem*)> target;
        QString listEntry;   // the drop-down entry to pick; empty for a chip or button
        std::function<void(velmor::HomeScreenState&)> check;
        bool fetches;
    };
    auto byName = [](const char* name) {
        return [n = QString::fromLatin1(name)](QQuickItem* item) { return item->objectName() == n; };
    };
    auto byLabel = [](const char* label) {
        return [l = QString::fromUtf8(label)](QQuickItem* item) {
            return item->property("label").toString() == l && isInside(item, QStringLiteral("filterBar"));
        };
    };
    const Case cases[] = {
        {"rating chip", byLabel("7+"), {},
         [](auto& home) {
             EXPECT_EQ(home.minRating(), QVariant(7.0));
             // Half of the 36 records are rated 7.3; all of them are shown under the summary.
             ASSERT_EQ(home.plan().sections.size(), 1u);
             EXPECT_EQ(home.plan().sections[0].records.size(), 18u);
         }, false},
        {"size chip", byLabel("до 2 ГБ"), {},
         [](auto& home) { EXPECT_EQ(home.sizeFilter(), QStringLiteral("lt2")); }, false},
        {"genre drop-down", byName("genreDropdown"), QStringLiteral("Жанр: Комедия"),
         [](auto& home) { EXPECT_EQ(home.genreKey(), QStringLiteral("35")); }, false},
        {"reset button", byName("resetFilters"), {},
         [](auto& home) {
             EXPECT_FALSE(home.hasActiveFilters());
             EXPECT_EQ(home.categoryFilter(), QString()) << "the reset leaves the category";
         }, false},
        {"category drop-down", byName("categoryDropdown"), QStringLiteral("Категория: Игры"),
         [](auto& home) { EXPECT_EQ(home.categoryFilter(), QStringLiteral("Игры")); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // From the first category of the sidebar: Up to the button row, Up to the filter bar.
        QQuickItem* first = sidebarEntry(QStringLiteral("Зарубежные фильмы"));
        ASSERT_NE(first, nullptr);
        first->forceActiveFocus();
        key(Qt::Key_Up);
        key(Qt::Key_Up);
        ASSERT_TRUE(focused() && isInside(focused(), QStringLiteral("filterBar")));
        // Back to the bar's start, then right to the element.
        for (int i = 0; i < 20; ++i)
            key(Qt::Key_Left);
        ASSERT_TRUE(walkRightTo(c.target));

        const auto before = server.requests().size();
        key(Qt::Key_Return);
        if (!c.listEntry.isEmpty()) {
            auto entryLabel = [this] { return focused() ? focused()->property("modelData").toMap().value(QStringLiteral("label")).toString() : QString(); };
            ASSERT_TRUE(velmor::test::waitUntil([&] { return !entryLabel().isEmpty(); })) << "the list opens";
            for (int i = 0; i < 30 && entryLabel() != c.listEntry; ++i) {
                // The list lays out the rows below as it scrolls, a frame later; a remote's
                // next key comes after that.
                const QString from = entryLabel();
                key(Qt::Key_Down);
                velmor::test::waitUntil([&] { return entryLabel() != from; });
            }
            ASSERT_EQ(entryLabel(), c.listEntry);
            key(Qt::Key_Return);
            // The list closes and hands the focus back to its drop-down.
            ASSERT_TRUE(velmor::test::waitUntil([&] { return focused() && c.target(focused()); }));
        }
        if (c.fetches)
            waitForLoad();
        c.check(*app->home());
        EXPECT_EQ(server.requests().size(), before + (c.fetches ? 1 : 0));
    }
}

TEST_F(WideHomeTest, DpadMovesBetweenTheAreasAtEveryWindowSize)
{
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{1920, 1080}, Size{1600, 900}, Size{1280, 720}, Size{1024, 768}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        resize(size.width, size.height);
        // The content at its top, so that the first tile on screen is the page's first.
        QQuickItem* list = named("contentList");
        ASSERT_NE(list, nullptr);
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        // The page's first tile (the top selection's first record), once the grid has settled
        // in the new size: at the list's top and where it was at the poll before.
        const int firstRecord = int(app->home()->plan().sections.at(0).records.at(0));
        QQuickItem* firstTile = nullptr;
        QRectF lastRect;
        ASSERT_TRUE(velmor::test::waitUntil([&] {
            const auto grid = tiles();
            if (grid.empty())
                return false;
            const QRectF r = sceneRect(grid.front());
            const bool settled = r == lastRect;
            lastRect = r;
            firstTile = grid.front();
            return settled && r.top() >= sceneRect(list).top()
                && firstTile->property("item").toMap().value(QStringLiteral("record")).toInt() == firstRecord;
        }));
        QQuickItem* firstEntry = sidebarEntry(QStringLiteral("Зарубежные фильмы"));
        ASSERT_NE(firstEntry, nullptr);
        const auto firstRowTop = sceneRect(firstTile).top();

        // Sidebar → grid: Right from the first entry lands on the tile beside it.
        firstEntry->forceActiveFocus();
        key(Qt::Key_Right);
        EXPECT_EQ(focused(), firstTile) << describe(focused()) << " from " << describe(firstEntry);

        // Grid → sidebar.
        firstTile->forceActiveFocus();
        key(Qt::Key_Left);
        EXPECT_TRUE(focused() && isInside(focused(), QStringLiteral("sidebar")));

        // Sidebar ↔ button row.
        firstEntry->forceActiveFocus();
        key(Qt::Key_Up);
        EXPECT_TRUE(focused() && isInside(focused(), QStringLiteral("buttonsRow")));
        key(Qt::Key_Down);
        EXPECT_EQ(focused(), firstEntry);

        // Grid ↔ filter bar.
        firstTile->forceActiveFocus();
        key(Qt::Key_Up);
        EXPECT_TRUE(focused() && isInside(focused(), QStringLiteral("filterBar")))
            << describe(focused()) << " from " << describe(firstTile);
        key(Qt::Key_Down);
        ASSERT_TRUE(focused() && focused()->property("item").toMap().contains(QStringLiteral("title")));
        EXPECT_EQ(sceneRect(focused()).top(), firstRowTop) << "back in the grid's first row";
    }
}

TEST_F(WideHomeTest, ArrangementFollowsTheWindowAt800And450)
{
    struct Case {
        int width, height;
        bool wide, header;
    };
    const Case cases[] = {
        {800, 600, true, true},
        {799, 600, false, false},
        {800, 450, true, true},
        {800, 449, true, false},
        {1920, 1080, true, true},
        {400, 800, false, false},
    };
    auto* pages = window->findChild<QObject*>(QStringLiteral("pages"));
    ASSERT_NE(pages, nullptr);
    auto* screen = pages->property("currentItem").value<QQuickItem*>();
    ASSERT_NE(screen, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        resize(c.width, c.height);
        QQuickItem* wide = named("wideLayout");
        EXPECT_EQ(wide != nullptr && wide->isVisible(), c.wide);
        EXPECT_EQ(screen->property("portrait").toBool(), !c.wide);
        if (c.wide) {
            QQuickItem* header = named("tvHeader");
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(header->isVisible(), c.header);
            ASSERT_NE(named("filterBar"), nullptr) << "the rest of the wide arrangement stays";
            EXPECT_TRUE(named("filterBar")->isVisible());
        }
    }
}

TEST_F(WideHomeTest, RetryAfterAFailedLoadBringsTheRecords)
{
    server.respondWith(500, "");
    app->home()->reload();
    waitForLoadEnd();
    ASSERT_EQ(app->home()->contentKind(), QStringLiteral("error"));
    QQuickItem* retry = named("retryButton");
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(velmor::test::waitUntil([&] { return retry->isVisible(); }));
    EXPECT_EQ(visibleTileCount(), 0);

    // With the remote: the focus onto the button, Enter.
    serveCatalog(server);
    const auto before = server.requests().size();
    retry->forceActiveFocus();
    key(Qt::Key_Return);
    waitForLoad();
    EXPECT_EQ(server.requests().size(), before + 6) << "the whole start page again";
    EXPECT_EQ(app->home()->contentKind(), QStringLiteral("sections"));
    ASSERT_TRUE(velmor::test::waitUntil([&] { return visibleTileCount() > 0; }));
}

TEST_F(WideHomeTest, TilesKeepTheirPartsInsideAtRealGridWidths)
{
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{800, 600}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        resize(width, height);
        const auto grid = tiles();
        ASSERT_GE(grid.size(), 2u);
        for (QQuickItem* tile : grid) {
            const QRectF card = sceneRect(tile);
            QRectF previous;
            for (const char* part : {"ratingChip", "variantsChip", "sizeChip"}) {
                QQuickItem* chip = findNamed(tile, QString::fromLatin1(part));
                if (!chip || !chip->isVisible())
                    continue;
                const QRectF r = sceneRect(chip);
                EXPECT_TRUE(card.contains(r)) << part << " leaves its tile";
                EXPECT_FALSE(previous.isValid() && previous.intersects(r)) << part << " overlaps the chip before it";
                previous = r;
            }
            QQuickItem* title = findNamed(tile, QStringLiteral("title"));
            ASSERT_NE(title, nullptr);
            EXPECT_TRUE(card.contains(sceneRect(title)));
        }
    }
}

} // namespace
