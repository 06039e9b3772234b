/*
 * Starts the real app against a local HTTP server that returns eight records per category. For
 * each window size it walks the home page's QML item tree and collects the enabled, shown
 * FocusTarget items by name. From each one it presses every arrow, each time from a fresh start
 * with everything scrolled to its beginning, and compares the newly focused element's name with a
 * table. SetUp sets the scroll-into-view animation to zero, so one drawn frame finishes a move.
 * settle() waits for a swapped frame and runs between every scroll, focus change and key press, so
 * that the views have made and placed their delegates before anything is read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app_start.h"
#include "host/velmor_app.h"
#include "services/velmor_updater.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"
#include "ui/content_model.h"
#include "ui/dpad/scroll_into_view.h"
#include "ui/home_screen_state.h"

// Every arrow from every focusable element of the home screen, as a table per window size.
// The table names each element on screen with the content at its top, and the element each
// arrow moves to; the test checks that the real arrangement has exactly those elements and
// moves that way. Names: the element's objectName, else its label (categories, chips), and
// "tN.C" for the tile in column C of the content's grid row N (counted from the top).

namespace {

using velmor::test::HttpTestServer;

// Eight records per request, named after the request's category (the general feed's are
// "Подборка"), with falling seeders so that the top selection is stable.
void serveEightPerCategory(HttpTestServer& server)
{
    // The body is built by string concatenation. Record i runs from 1 to 8 and gets 200 − i
    // seeders, so record 1 has 199 and record 8 has 192. A request without a category parameter
    // gets that default category but the other title prefix.
    server.respond([](const HttpTestServer::Request& req, httplib::Response& res) {
        const auto it = req.params.find("category");
        const std::string category = it == req.params.end() ? "Зарубежные фильмы" : it->second;
        const std::string prefix = it == req.params.end() ? "Подборка" : category;
        std::string results;
        for (int i = 1; i <= 8; ++i) {
            // A comma goes before every record except the first, because results is empty only
            // then.
            results += std::string(results.empty() ? "" : ",") + R"({"title":")" + prefix + " " + std::to_string(i)
                       + R"(","category":")" + category + R"(","rating":7.1,"variants":[{"size":"1.4 GB","seeders":)"
                       + std::to_string(200 - i) + "}]}";
        }
        res.set_content(R"({"results":[)" + results + "]}", "application/json");
    });
}

// One table row: the element's name, then the name expected after Up, Down, Left and Right. Each
// string is compared verbatim with what move() returns.
struct Moves {
    const char* from;
    const char* up;
    const char* down;
    const char* left;
    const char* right; // "=": the focus stays
};

// Each test builds a new temporary folder, server and app in SetUp. The tests share only the
// static animation duration, which TearDown puts back to 220.
class HomeMovesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With no animation, the position reached after scrolling an element into view is already
        // final on the next frame, which is what settle() waits for.
        velmor::ScrollIntoView::setAnimationDuration(0);
        ASSERT_TRUE(dir.isValid());
        velmor::test::prepareAppProcess(dir);
        serveEightPerCategory(server);
        velmor::HostOptions options;
        options.serviceUrl = QString::fromStdString(server.baseUrl());
        window = velmor::test::startApp(app, options, [](velmor::VelmorApp& a) {
            // Sets the updater's start delay to one hour through the callback passed to startApp.
            a.updater()->setLimits({.startDelay = std::chrono::hours(1)});
        });
        ASSERT_NE(window, nullptr);
        waitForLoad();
        // The rows beyond the viewport are made after the first frame with tiles.
        ASSERT_TRUE(velmor::test::waitUntil([&] {
            // A null list means the home page or its content list is not built yet, which counts
            // as not ready.
            QQuickItem* list = contentList();
            return list && list->property("cacheBuffer").toInt() > 0;
        }));
    }
    void TearDown() override { velmor::ScrollIntoView::setAnimationDuration(220); }

    void waitForLoad()
    {
        // The spy exists before loading() is read, so a loadFinished emitted between the check and
        // the wait is still caught.
        QSignalSpy finished(app->home(), &velmor::HomeScreenState::loadFinished);
        if (app->home()->loading())
            ASSERT_TRUE(finished.wait(10'000));
        // An empty error string is required: with a failed feed there would be no tiles to check.
        ASSERT_EQ(app->home()->error(), QString());
    }

    void resize(int width, int height)
    {
        window->resize(width, height);
        settle();
        settle();
    }

    // One frame drawn: the views have laid out their rows after a scroll.
    void settle()
    {
        // The spy is attached before update() asks for a frame, so a swap that happens quickly is
        // not missed. The wait gives up after 5 s.
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        window->update();
        ASSERT_TRUE(swapped.wait(5'000));
    }

    QQuickItem* homePage() const
    {
        // The "pages" object's currentItem is taken as the home page. The result is null when no
        // such object exists.
        auto* pages = window->findChild<QObject*>(QStringLiteral("pages"));
        return pages ? pages->property("currentItem").value<QQuickItem*>() : nullptr;
    }
    QQuickItem* contentList() const { return find(homePage(), [](QQuickItem* i) { return i->objectName() == "contentList"; }); }

    // Depth-first and pre-order: a parent is tested before its children, and the first match wins.
    // The starting item itself is never tested.
    static QQuickItem* find(QQuickItem* under, const std::function<bool(QQuickItem*)>& match)
    {
        for (QQuickItem* child : under->childItems()) {
            if (match(child))
                return child;
            if (QQuickItem* found = find(child, match))
                return found;
        }
        return nullptr;
    }

    static QRectF sceneRect(const QQuickItem* item)
    {
        // The item's own rectangle, mapped into window scene coordinates.
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    // Drawn and inside every clipping area around it (the content list, the sidebar).
    bool isShown(QQuickItem* item) const
    {
        // Only the centre point is tested. A tile half scrolled out of a clipped list still counts
        // as shown while its centre stays inside the window and inside every clipping ancestor's
        // rectangle. Any invisible item on the way up, including the item itself, hides it.
        const QPointF middle = sceneRect(item).center();
        if (!QRectF(0, 0, window->width(), window->height()).contains(middle))
            return false;
        for (QQuickItem* p = item; p; p = p->parentItem()) {
            if (!p->isVisible())
                return false;
            if (p != item && p->clip() && !sceneRect(p).contains(middle))
                return false;
        }
        return true;
    }

    // The grid row of a tile, counted over the content's grid rows from the top.
    QString tileName(QQuickItem* tile) const
    {
        // Climbs from the tile to the delegate that is a direct child of the list's contentItem.
        // indexAt then gives that delegate's model row. Counting only the "grid" rows before it
        // gives the grid row number. For example, if rows 0 and 2 are grids and row 1 is not, a
        // tile with index 3 in row 2 is named "t1.3".
        QQuickItem* list = contentList();
        auto* rowsHolder = list->property("contentItem").value<QQuickItem*>();
        QQuickItem* delegate = tile;
        while (delegate && delegate->parentItem() != rowsHolder)
            delegate = delegate->parentItem();
        if (!delegate)
            return QStringLiteral("tile outside the list");
        int index = -1;
        // Asking one pixel inside the delegate's corner keeps the point off its edge. If indexAt
        // finds nothing, index stays −1, the loop below never runs and gridRow is 0.
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, delegate->x() + 1),
                                  Q_ARG(qreal, delegate->y() + 1));
        const auto& rows = app->home()->content()->rows();
        int gridRow = 0;
        for (int i = 0; i < index && i < int(rows.size()); ++i)
            gridRow += rows[std::size_t(i)].kind == QStringLiteral("grid") ? 1 : 0;
        return QStringLiteral("t%1.%2").arg(gridRow).arg(tile->property("index").toInt());
    }

    QString nameOf(QQuickItem* item) const
    {
        // The order of checks matters: a tile is named by its grid position even if it also has an
        // objectName, and the class name is used only when there is neither an objectName nor a
        // label.
        if (!item)
            return QStringLiteral("nothing");
        if (item == homePage())
            return QStringLiteral("the page itself");
        if (item->property("item").toMap().contains(QStringLiteral("record")))
            return tileName(item);
        if (!item->objectName().isEmpty())
            return item->objectName();
        const QString label = item->property("label").toString();
        return label.isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : label;
    }

    // The content, the filter bar and the sidebar scrolled to their starts.
    void scrollToStarts()
    {
        // Item views are reset with positionViewAtBeginning. Other flickables are set to their
        // originX and originY, which can be non-zero, rather than to 0. The walk goes into every
        // child, including views nested inside views.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->inherits("QQuickItemView"))
                QMetaObject::invokeMethod(item, "positionViewAtBeginning");
            else if (item->inherits("QQuickFlickable")) {
                item->setProperty("contentX", item->property("originX"));
                item->setProperty("contentY", item->property("originY"));
            }
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(homePage());
    }

    // The focusable elements on screen, by name.
    std::map<QString, QQuickItem*> elementsShown()
    {
        // The map is keyed by name, so two shown elements with the same name collapse into one
        // entry, the one visited last in pre-order.
        std::map<QString, QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->inherits("velmor::FocusTarget") && item->isEnabled() && isShown(item))
                out[nameOf(item)] = item;
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(homePage());
        return out;
    }

    // Focuses `from` with everything scrolled to its start, presses `key`, names the result.
    QString move(const QString& from, Qt::Key key)
    {
        // Every arrow starts from the same state: scrolled to the starts and drawn. An element
        // missing from the screen returns a text that matches no table target, so that arrow
        // counts as failed.
        scrollToStarts();
        settle();
        const auto shown = elementsShown();
        const auto it = shown.find(from);
        if (it == shown.end())
            return QStringLiteral("(no element %1)").arg(from);
        // The frame drawn after focusing holds any scroll the focus caused, before the key is
        // sent.
        it->second->forceActiveFocus(Qt::OtherFocusReason);
        settle();
        QTest::keyClick(window, key);
        settle();
        QQuickItem* now = window->activeFocusItem();
        // The same element may be drawn by a new delegate of the same row by now.
        const QString name = nameOf(now);
        // Focus that stays on the same item, or on another item with the same name, both read as
        // "=".
        return now == it->second || name == from ? QStringLiteral("=") : name;
    }

    // Checks one window size's table: the same elements on screen, and every arrow's target.
    // Returns the number of rows (element and arrow) that failed.
    int checkTable(int width, int height, const std::vector<Moves>& table)
    {
        // First the set of names on screen must equal the set of "from" names in the table. Then
        // each row tries its four arrows, each through move() from a fresh start.
        resize(width, height);
        scrollToStarts();
        settle();
        // std::string sets let gtest print both sides when they differ.
        std::set<std::string> expected, actual;
        for (const auto& row : table)
            expected.insert(row.from);
        for (const auto& [name, item] : elementsShown())
            actual.insert(name.toStdString());
        EXPECT_EQ(actual, expected) << "the elements on screen differ from the table";

        // failed counts arrows, not rows. A row with two wrong arrows adds 2, but gives one EXPECT
        // message listing all four results.
        int failed = 0;
        for (const auto& row : table) {
            const QString from = QString::fromUtf8(row.from);
            const std::pair<Qt::Key, const char*> arrows[] = {
                {Qt::Key_Up, row.up}, {Qt::Key_Down, row.down}, {Qt::Key_Left, row.left}, {Qt::Key_Right, row.right}};
            QStringList got;
            bool rowFailed = false;
            for (const auto& [key, want] : arrows) {
                const QString target = move(from, key);
                got << QStringLiteral("\"%1\"").arg(target);
                if (target != QString::fromUtf8(want)) {
                    ++failed;
                    rowFailed = true;
                }
            }
            EXPECT_FALSE(rowFailed) << "from " << row.from << ": expected \"" << row.up << "\", \"" << row.down
                                    << "\", \"" << row.left << "\", \"" << row.right << "\"; got "
                                    << qPrintable(got.join(QStringLiteral(", ")));
        }
        return failed;
    }

    // Members are destroyed in reverse order, so the app goes first, then the server, then the
    // temporary folder it used.
    QTemporaryDir dir;
    HttpTestServer server;
    std::unique_ptr<velmor::VelmorApp> app;
    QQuickWindow* window = nullptr;
};

// Along the filter bar, Down from the chips reaches the first grid row's tile below them: the
// first five chips lead to t0.0, the next four to t0.1, and the last chip and the reset button to
// t0.2.
TEST_F(HomeMovesTest, Wide1920x1080)
{
    // from, then the element Up, Down, Left and Right lead to
    const std::vector<Moves> table = {
        {"categoryDropdown", "=", "voiceButton", "=", "genreDropdown"},
        {"genreDropdown", "=", "viewButton", "categoryDropdown", "Любой рейтинг"},
        {"Любой рейтинг", "=", "t0.0", "genreDropdown", "6+"},
        {"6+", "=", "t0.0", "Любой рейтинг", "7+"},
        {"7+", "=", "t0.0", "6+", "8+"},
        {"8+", "=", "t0.0", "7+", "9+"},
        {"9+", "=", "t0.0", "8+", "Любой размер"},
        {"Любой размер", "=", "t0.1", "9+", "до 2 ГБ"},
        {"до 2 ГБ", "=", "t0.1", "Любой размер", "2–5 ГБ"},
        {"2–5 ГБ", "=", "t0.1", "до 2 ГБ", "5–10 ГБ"},
        {"5–10 ГБ", "=", "t0.1", "2–5 ГБ", "от 10 ГБ"},
        {"от 10 ГБ", "=", "t0.2", "5–10 ГБ", "resetFilters"},
        {"resetFilters", "=", "t0.2", "от 10 ГБ", "t0.3"},
        {"favoritesButton", "categoryDropdown", "Зарубежные фильмы", "=", "voiceButton"},
        {"voiceButton", "categoryDropdown", "Зарубежные фильмы", "favoritesButton", "searchButton"},
        {"searchButton", "categoryDropdown", "Зарубежные фильмы", "voiceButton", "viewButton"},
        {"viewButton", "genreDropdown", "Зарубежные фильмы", "searchButton", "t0.0"},
        {"Зарубежные фильмы", "searchButton", "Наши фильмы", "=", "t0.0"},
        {"Наши фильмы", "Зарубежные фильмы", "Зарубежные сериалы", "=", "t0.0"},
        {"Зарубежные сериалы", "Наши фильмы", "Наши сериалы", "=", "t0.0"},
        {"Наши сериалы", "Зарубежные сериалы", "Мультипликация", "=", "t0.0"},
        {"Мультипликация", "Наши сериалы", "Настройки", "=", "t0.0"},
        {"Настройки", "Мультипликация", "=", "=", "t0.0"},
        {"t0.0", "6+", "t1.0", "Мультипликация", "t0.1"},
        {"t0.1", "до 2 ГБ", "t1.1", "t0.0", "t0.2"},
        {"t0.2", "resetFilters", "t1.2", "t0.1", "t0.3"},
        {"t0.3", "resetFilters", "t1.3", "t0.2", "="},
    };
    EXPECT_EQ(checkTable(1920, 1080, table), 0);
}

// The same elements as at 1920 wide, but the columns fall differently under the chips. "8+" now
// leads Down to t0.1 and "2–5 ГБ" to t0.2, and Up from t0.0 reaches "Любой рейтинг" instead of
// "6+".
TEST_F(HomeMovesTest, Wide1600x900)
{
    // from, then the element Up, Down, Left and Right lead to
    const std::vector<Moves> table = {
        {"categoryDropdown", "=", "voiceButton", "=", "genreDropdown"},
        {"genreDropdown", "=", "viewButton", "categoryDropdown", "Любой рейтинг"},
        {"Любой рейтинг", "=", "t0.0", "genreDropdown", "6+"},
        {"6+", "=", "t0.0", "Любой рейтинг", "7+"},
        {"7+", "=", "t0.0", "6+", "8+"},
        {"8+", "=", "t0.1", "7+", "9+"},
        {"9+", "=", "t0.1", "8+", "Любой размер"},
        {"Любой размер", "=", "t0.1", "9+", "до 2 ГБ"},
        {"до 2 ГБ", "=", "t0.1", "Любой размер", "2–5 ГБ"},
        {"2–5 ГБ", "=", "t0.2", "до 2 ГБ", "5–10 ГБ"},
        {"5–10 ГБ", "=", "t0.2", "2–5 ГБ", "от 10 ГБ"},
        {"от 10 ГБ", "=", "t0.2", "5–10 ГБ", "resetFilters"},
        {"resetFilters", "=", "t0.2", "от 10 ГБ", "t0.3"},
        {"favoritesButton", "categoryDropdown", "Зарубежные фильмы", "=", "voiceButton"},
        {"voiceButton", "categoryDropdown", "Зарубежные фильмы", "favoritesButton", "searchButton"},
        {"searchButton", "categoryDropdown", "Зарубежные фильмы", "voiceButton", "viewButton"},
        {"viewButton", "genreDropdown", "Зарубежные фильмы", "searchButton", "t0.0"},
        {"Зарубежные фильмы", "searchButton", "Наши фильмы", "=", "t0.0"},
        {"Наши фильмы", "Зарубежные фильмы", "Зарубежные сериалы", "=", "t0.0"},
        {"Зарубежные сериалы", "Наши фильмы", "Наши сериалы", "=", "t0.0"},
        {"Наши сериалы", "Зарубежные сериалы", "Мультипликация", "=", "t0.0"},
        {"Мультипликация", "Наши сериалы", "Настройки", "=", "t0.0"},
        {"Настройки", "Мультипликация", "=", "=", "t0.0"},
        {"t0.0", "Любой рейтинг", "t1.0", "Мультипликация", "t0.1"},
        {"t0.1", "Любой размер", "t1.1", "t0.0", "t0.2"},
        {"t0.2", "от 10 ГБ", "t1.2", "t0.1", "t0.3"},
        {"t0.3", "resetFilters", "t1.3", "t0.2", "="},
    };
    EXPECT_EQ(checkTable(1600, 900, table), 0);
}

// At this size "resetFilters" has nothing to its right. Left from t0.0 reaches "Наши сериалы", not
// "Мультипликация". The chips' Down targets spread over all four tiles, t0.0 to t0.3.
TEST_F(HomeMovesTest, Wide1280x720)
{
    // from, then the element Up, Down, Left and Right lead to
    const std::vector<Moves> table = {
        {"categoryDropdown", "=", "voiceButton", "=", "genreDropdown"},
        {"genreDropdown", "=", "viewButton", "categoryDropdown", "Любой рейтинг"},
        {"Любой рейтинг", "=", "t0.0", "genreDropdown", "6+"},
        {"6+", "=", "t0.0", "Любой рейтинг", "7+"},
        {"7+", "=", "t0.1", "6+", "8+"},
        {"8+", "=", "t0.1", "7+", "9+"},
        {"9+", "=", "t0.1", "8+", "Любой размер"},
        {"Любой размер", "=", "t0.2", "9+", "до 2 ГБ"},
        {"до 2 ГБ", "=", "t0.2", "Любой размер", "2–5 ГБ"},
        {"2–5 ГБ", "=", "t0.2", "до 2 ГБ", "5–10 ГБ"},
        {"5–10 ГБ", "=", "t0.3", "2–5 ГБ", "от 10 ГБ"},
        {"от 10 ГБ", "=", "t0.3", "5–10 ГБ", "resetFilters"},
        {"resetFilters", "=", "t0.3", "от 10 ГБ", "="},
        {"favoritesButton", "categoryDropdown", "Зарубежные фильмы", "=", "voiceButton"},
        {"voiceButton", "categoryDropdown", "Зарубежные фильмы", "favoritesButton", "searchButton"},
        {"searchButton", "categoryDropdown", "Зарубежные фильмы", "voiceButton", "viewButton"},
        {"viewButton", "genreDropdown", "Зарубежные фильмы", "searchButton", "t0.0"},
        {"Зарубежные фильмы", "searchButton", "Наши фильмы", "=", "t0.0"},
        {"Наши фильмы", "Зарубежные фильмы", "Зарубежные сериалы", "=", "t0.0"},
        {"Зарубежные сериалы", "Наши фильмы", "Наши сериалы", "=", "t0.0"},
        {"Наши сериалы", "Зарубежные сериалы", "Мультипликация", "=", "t0.0"},
        {"Мультипликация", "Наши сериалы", "Настройки", "=", "t0.0"},
        {"Настройки", "Мультипликация", "=", "=", "t0.0"},
        {"t0.0", "Любой рейтинг", "t1.0", "Наши сериалы", "t0.1"},
        {"t0.1", "8+", "t1.1", "t0.0", "t0.2"},
        {"t0.2", "до 2 ГБ", "t1.2", "t0.1", "t0.3"},
        {"t0.3", "от 10 ГБ", "t1.3", "t0.2", "="},
    };
    EXPECT_EQ(checkTable(1280, 720, table), 0);
}

// Narrow portrait: the dropdowns, chips and category list are not among the shown elements.
// "menuCustom" and "filterSheetBar" are shown instead, and each grid row has two tiles, with the
// rows t0 and t1 checked here.
TEST_F(HomeMovesTest, Portrait400x800)
{
    // from, then the element Up, Down, Left and Right lead to
    const std::vector<Moves> table = {
        {"favoritesButton", "=", "filterSheetBar", "menuCustom", "voiceButton"},
        {"voiceButton", "=", "filterSheetBar", "favoritesButton", "searchButton"},
        {"searchButton", "=", "filterSheetBar", "voiceButton", "viewButton"},
        {"viewButton", "=", "filterSheetBar", "searchButton", "="},
        {"menuCustom", "=", "filterSheetBar", "=", "favoritesButton"},
        {"filterSheetBar", "menuCustom", "t0.0", "=", "="},
        {"t0.0", "filterSheetBar", "t1.0", "=", "t0.1"},
        {"t0.1", "filterSheetBar", "t1.1", "t0.0", "="},
        {"t1.0", "t0.0", "t2.0", "=", "t1.1"},
        {"t1.1", "t0.1", "t2.1", "t1.0", "="},
    };
    EXPECT_EQ(checkTable(400, 800, table), 0);
}

} // namespace
