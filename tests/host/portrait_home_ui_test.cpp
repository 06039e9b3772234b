#include <gtest/gtest.h>

#include "support/wait_until.h"

#include <functional>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app_start.h"
#include "host/velmor_app.h"
#include "support/await_task.h"
#include "support/http_test_server.h"
#include "ui/home_screen_state.h"

using velmor::test::awaitTask;
using velmor::test::HttpTestServer;
using velmor::test::waitUntil;

namespace {

// The whole app in a window of a given size, against a loopback catalog whose every
// request answers six records of its category.
class HomeAppTest : public ::testing::Test {
protected:
    void start(int width, int height)
    {
        ASSERT_TRUE(dir.isValid());
        velmor::test::prepareAppProcess(dir);
        server.respond([](const HttpTestServer::Request& req, httplib::Response& res) {
            auto it = req.params.find("category");
            const std::string category = it == req.params.end() ? "Зарубежные фильмы" : it->second;
            std::string results;
            for (int i = 1; i <= 6; ++i) {
                if (!results.empty())
                    results += ',';
                results += R"({"title":"Title )" + std::to_string(i) + R"(","category":")" + category
                           + R"(","seeders":)" + std::to_string(100 - i) + R"(,"size_mb":)"
                           + std::to_string(i * 1500) + "}";
            }
            res.set_content(R"({"results":[)" + results + "]}", "application/json");
        });

        velmor::HostOptions options;
        options.serviceUrl = QString::fromStdString(server.baseUrl());
        options.width = width;
        options.height = height;
        window = velmor::test::startApp(app, options);
        ASSERT_NE(window, nullptr);
        waitForLoad();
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
    QQuickItem* focused() const { return window->activeFocusItem(); }
    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }

    // By objectName through the window's visual tree (popups live in its overlay).
    QQuickItem* find(const QString& name) const
    {
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
            for (QQuickItem* child : item->childItems()) {
                if (child->objectName() == name)
                    return child;
                if (QQuickItem* found = walk(child))
                    return found;
            }
            return nullptr;
        };
        return walk(window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem());
    }
    // A sheet has ended its slide-in (keys during the slide land on moving targets).
    bool popupOpened(const QString& name) const
    {
        QObject* popup = window->findChild<QObject*>(name);
        return popup && popup->property("opened").toBool();
    }
    bool shown(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    // Moves the focus with one arrow key at a time until `name` holds it.
    bool walkTo(Qt::Key arrow, const QString& name, int limit = 30)
    {
        for (int i = 0; i < limit && focusedName() != name; ++i)
            key(arrow);
        return focusedName() == name;
    }

    // Nothing holds the focus when the portrait screen opens: the first arrow enters it at
    // its top-left element, the title cell.
    void enterScreen()
    {
        key(Qt::Key_Down);
        ASSERT_EQ(focusedName(), QStringLiteral("menuCustom"));
    }

    std::size_t requestCount() const { return server.requests().size(); }

    QTemporaryDir dir;
    HttpTestServer server;
    std::unique_ptr<velmor::VelmorApp> app;
    QQuickWindow* window = nullptr;
};

TEST_F(HomeAppTest, PortraitWithKeysOnly)
{
    start(400, 800);
    ASSERT_TRUE(shown(QStringLiteral("menuCustom")));
    EXPECT_FALSE(shown(QStringLiteral("filterBadge")));

    // The title cell opens the menu sheet; its first category holds the focus.
    enterScreen();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("drawer:Зарубежные фильмы"); }));

    // One down, select: the sheet closes, that category loads and is highlighted.
    ASSERT_TRUE(waitUntil([&] { return popupOpened(QStringLiteral("mobileDrawer")); }));
    key(Qt::Key_Down);
    ASSERT_EQ(focusedName(), QStringLiteral("drawer:Наши фильмы"));
    const auto before = requestCount();
    key(Qt::Key_Return);
    EXPECT_EQ(app->home()->categoryFilter(), QStringLiteral("Наши фильмы"));
    EXPECT_EQ(app->home()->sidebarIndex(), 1);
    waitForLoad();
    ASSERT_EQ(requestCount(), before + 1);
    EXPECT_EQ(server.requests().back().params.find("category")->second, "Наши фильмы");
    ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("menuCustom"); }))
        << "the focus returns to the title cell";
    EXPECT_FALSE(app->home()->lastBackPress().has_value());

    // The filter bar opens the filter sheet on the chosen category's chip.
    key(Qt::Key_Down);
    ASSERT_EQ(focusedName(), QStringLiteral("filterSheetBar"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("sheetCategory:Наши фильмы"); }));
    ASSERT_TRUE(waitUntil([&] { return popupOpened(QStringLiteral("filterSheet")); }));

    // Down to the genres, pick one: the screen behind filters at once; the sheet stays.
    for (int i = 0; i < 8 && !focusedName().startsWith(QStringLiteral("sheetGenre:")); ++i)
        key(Qt::Key_Down);
    if (focusedName() == QStringLiteral("sheetGenre:Все"))
        key(Qt::Key_Right);
    const QString genre = focusedName();
    ASSERT_TRUE(genre.startsWith(QStringLiteral("sheetGenre:"))) << genre.toStdString();
    key(Qt::Key_Return);
    EXPECT_NE(app->home()->genreKey(), QString());
    EXPECT_TRUE(app->home()->hasActiveFilters());
    EXPECT_TRUE(shown(QStringLiteral("filterBadge")));
    EXPECT_EQ(focusedName(), genre);

    // Back closes the sheet, records no back press; the focus is on the bar again, at once:
    // the very next key lands there.
    key(Qt::Key_Escape);
    ASSERT_EQ(focusedName(), QStringLiteral("filterSheetBar"));
    EXPECT_FALSE(app->home()->lastBackPress().has_value());
    EXPECT_TRUE(shown(QStringLiteral("filterBadge")));
    EXPECT_EQ(requestCount(), before + 1) << "genre filters load nothing";
}

TEST_F(HomeAppTest, FilterSheetResetKeepsItOpenAndApplyOnlyCloses)
{
    start(400, 800);
    app->home()->setCategoryFilter(QStringLiteral("Игры"));
    waitForLoad();
    app->home()->setSizeFilter(QStringLiteral("gt10"));
    ASSERT_TRUE(walkTo(Qt::Key_Down, QStringLiteral("filterSheetBar")));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focusedName().startsWith(QStringLiteral("sheet")); }));
    ASSERT_TRUE(waitUntil([&] { return popupOpened(QStringLiteral("filterSheet")); }));

    ASSERT_TRUE(walkTo(Qt::Key_Down, QStringLiteral("sheetReset"), 40));
    key(Qt::Key_Return);
    EXPECT_EQ(app->home()->sizeFilter(), QStringLiteral("all"));
    EXPECT_EQ(app->home()->categoryFilter(), QStringLiteral("Игры"));
    EXPECT_EQ(focusedName(), QStringLiteral("sheetReset")) << "the sheet stays open";

    key(Qt::Key_Right);
    ASSERT_EQ(focusedName(), QStringLiteral("sheetApply"));
    const auto before = requestCount();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("filterSheetBar"); }));
    EXPECT_EQ(requestCount(), before);
    EXPECT_EQ(app->home()->categoryFilter(), QStringLiteral("Игры"));
}

TEST_F(HomeAppTest, SearchDialogKeepsTheLastTextAndBackClosesItFirst)
{
    start(400, 800);
    enterScreen();
    ASSERT_TRUE(walkTo(Qt::Key_Right, QStringLiteral("searchButton")));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("searchField"); }));
    for (char c : std::string("dune"))
        QTest::keyClick(window, c);
    const auto before = requestCount();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("searchButton"); }));
    EXPECT_EQ(app->home()->lastQuery(), QStringLiteral("dune"));
    waitForLoad();
    EXPECT_EQ(requestCount(), before + 1);

    // Open again: the field shows the last search; Back closes the dialog and nothing else.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("searchField"); }));
    EXPECT_EQ(focused()->property("text").toString(), QStringLiteral("dune"));
    key(Qt::Key_Escape);
    ASSERT_EQ(focusedName(), QStringLiteral("searchButton")) << "at once, for the next key";
    EXPECT_FALSE(app->home()->lastBackPress().has_value());
    EXPECT_EQ(app->home()->lastQuery(), QStringLiteral("dune"));

    // The first Back on the screen itself only shows the toast; the results stay.
    key(Qt::Key_Escape);
    EXPECT_TRUE(app->home()->lastBackPress().has_value());
    EXPECT_EQ(app->home()->lastQuery(), QStringLiteral("dune"));
}

TEST_F(HomeAppTest, VoiceSearchWithoutARecogniserSaysSo)
{
    start(400, 800);
    QStringList toasts;
    QObject::connect(app->home(), &velmor::HomeScreenState::toastRequested, app->home(),
                     [&](const QString& t) { toasts << t; });
    enterScreen();
    ASSERT_TRUE(walkTo(Qt::Key_Right, QStringLiteral("voiceButton")));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Распознавание речи недоступно (нет разрешения/сервиса)")});
    ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("voiceButton"); }))
        << "the closed listening dialog gives the focus back";
}

TEST_F(HomeAppTest, ResizingAcross800KeepsFiltersRecordsAndFocus)
{
    start(1000, 700);
    waitForLoad();
    app->home()->setGenreFilter(QStringLiteral("28"));
    app->home()->setSizeFilter(QStringLiteral("lt2"));
    const int records = app->home()->itemCount();
    const auto requests = requestCount();
    QQuickItem* search = find(QStringLiteral("searchButton"));
    ASSERT_NE(search, nullptr);
    search->forceActiveFocus();

    for (int width : {700, 1000, 799, 800}) {
        window->setWidth(width);
        const bool portrait = width < 800;
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("menuCustom")) == portrait; })) << width;
        ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("searchButton"); }))
            << width << " " << focusedName().toStdString();
        EXPECT_EQ(app->home()->genreKey(), QStringLiteral("28"));
        EXPECT_EQ(app->home()->sizeFilter(), QStringLiteral("lt2"));
        EXPECT_EQ(app->home()->itemCount(), records);
        EXPECT_EQ(requestCount(), requests) << "a switch loads nothing";
        EXPECT_EQ(shown(QStringLiteral("filterBadge")), portrait);
    }
}

// Escape twice within two seconds ends the process with exit code 0, in both arrangements.
// The app runs in a child process (the test binary started again for this test alone).
class DoubleBackExitTest : public HomeAppTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(DoubleBackExitTest, EscapeTwiceEndsTheProcessWithZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QSize size = GetParam();
    EXPECT_EXIT(
        {
            start(size.width(), size.height());
            QTimer::singleShot(0, window, [this] {
                key(Qt::Key_Escape);
                key(Qt::Key_Escape);
            });
            QTimer::singleShot(20'000, [] { QCoreApplication::exit(3); });
            std::exit(QGuiApplication::exec());
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Arrangements, DoubleBackExitTest, ::testing::Values(QSize(400, 800), QSize(1280, 720)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return info.param.width() < 800 ? std::string("Portrait") : std::string("Wide");
                         });

} // namespace
