/*
 * These tests drive the whole app with key presses against a loopback HTTP server and check the
 * settings page: the category checklist, the engine choice, the sort dropdown, the update offer
 * dialog, the instruction page and the FakeTorrServer address editor. Each test sets the fixture
 * fields it needs, such as `manifest` and `updateLimits`, before calling start(). start() then
 * launches the app, finds the pages stack and waits for the home screen's first load. The helpers
 * read focus, stack depth and the settings page's state object only through QML properties and
 * objectNames.
 */
#include <gtest/gtest.h>

#include <functional>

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
#include "support/fake_torrserver.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"
#include "ui/home_screen_state.h"

using velmor::test::awaitTask;
using velmor::test::HttpTestServer;
using velmor::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// The whole app against a loopback service that answers searches with one record per
// category and the update manifest with `manifest`.
class SettingsUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        velmor::test::prepareAppProcess(dir);
        // The handler reads `manifest` at each request, so a test may replace it before start().
        server.respond([this](const HttpTestServer::Request& req, httplib::Response& res) {
            if (req.path == "/api/vm-support/update.json") {
                res.set_content(manifest, "application/json");
                return;
            }
            auto it = req.params.find("category");
            // A search without a category param is answered as the first video category.
            const std::string category = it == req.params.end() ? "Зарубежные фильмы" : it->second;
            // Each search returns one record that echoes its category: category Игры gives
            // {"results":[{"title":"Title in Игры","category":"Игры","seeders":5}]}.
            res.set_content(R"({"results":[{"title":"Title in )" + category + R"(","category":")" + category
                                + R"(","seeders":5}]})",
                            "application/json");
        });
    }

    void start()
    {
        velmor::HostOptions options;
        options.serviceUrl = QString::fromStdString(server.baseUrl());
        options.width = 1280;
        options.height = 720;
        // The hook applies updateLimits as it stands when start() runs, which is why tests set it
        // beforehand.
        window = velmor::test::startApp(app, options, [this](velmor::VelmorApp& a) {
            a.updater()->setLimits(updateLimits);
        });
        ASSERT_NE(window, nullptr);
        pages = window->findChild<QObject*>(QStringLiteral("pages"));
        ASSERT_NE(pages, nullptr);
        waitForLoad();
    }

    void waitForLoad()
    {
        // The spy is attached before loading() is read, so a load that finishes between the check
        // and the wait is not missed; when nothing is loading it returns at once.
        QSignalSpy finished(app->home(), &velmor::HomeScreenState::loadFinished);
        if (app->home()->loading()) {
            ASSERT_TRUE(finished.wait(10'000));
        }
    }

    void key(Qt::Key k) { QTest::keyClick(window, k); }
    QQuickItem* focused() const { return window->activeFocusItem(); }
    // Empty when nothing holds active focus.
    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }
    QString focusedLabel() const { return focused() ? focused()->property("label").toString() : QString(); }
    // As the tests use it, depth 1 is home, 2 is settings and 3 is the instruction page.
    int depth() const { return pages->property("depth").toInt(); }
    QQuickItem* currentPage() const { return pages->property("currentItem").value<QQuickItem*>(); }
    // Dereferences currentPage() unchecked, so it is meant only while the settings page is
    // current.
    QObject* settingsState() const { return currentPage()->property("state").value<QObject*>(); }

    // Presses `k` until `done` holds, at most `limit` times.
    bool pressUntil(Qt::Key k, const std::function<bool()>& done, int limit = 25)
    {
        // done is checked before each press, so no key is sent when it already holds; the 20 ms
        // wait lets focus move between presses.
        for (int i = 0; i < limit && !done(); ++i) {
            key(k);
            QTest::qWait(20);
        }
        return done();
    }

    // From the home screen's sidebar to the settings page, by keys.
    void openSettingsByKeys()
    {
        // A focused item with a label means the sidebar is ready. Down walks to the Настройки
        // entry, and Return pushes settings to depth 2.
        ASSERT_TRUE(waitUntil([&] { return !focusedLabel().isEmpty(); }));
        ASSERT_TRUE(pressUntil(Qt::Key_Down, [&] { return focusedLabel() == QStringLiteral("Настройки"); }));
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return depth() == 2; }));
        ASSERT_NE(settingsState(), nullptr);
    }

    // Only visible items are found, so a hidden item counts as absent, which is how the tests see
    // the update dialog close.
    QQuickItem* findItem(const QString& name) const
    {
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
            if (item->objectName() == name && item->isVisible())
                return item;
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* found = walk(child))
                    return found;
            return nullptr;
        };
        return walk(window->contentItem());
    }

    QStringList sidebarLabels() const
    {
        QStringList labels;
        // Rubric names in sidebar order, taken from the home state rather than the QML.
        for (const QVariant& entry : app->home()->rubrics())
            labels << entry.toMap().value(QStringLiteral("name")).toString();
        return labels;
    }

    QTemporaryDir dir;
    HttpTestServer server;
    // Carries only a versionCode; tests that want an offer replace it.
    std::string manifest = R"({"versionCode":2276})";
    // The start check stays out of the way unless a test shortens its wait.
    velmor::UpdateLimits updateLimits{.startDelay = 1h};
    std::unique_ptr<velmor::VelmorApp> app;
    QQuickWindow* window = nullptr;
    QObject* pages = nullptr;
};

TEST_F(SettingsUiTest, KeysOnlyTickGamesAndChooseTheBuiltInEngine)
{
    start();
    openSettingsByKeys();
    // The checklist starts collapsed.
    EXPECT_FALSE(settingsState()->property("categoriesExpanded").toBool());

    // Expand the checklist and tick "Игры".
    ASSERT_TRUE(pressUntil(Qt::Key_Down, [&] { return focusedName() == QStringLiteral("categoriesHeader"); }));
    key(Qt::Key_Return);
    EXPECT_TRUE(settingsState()->property("categoriesExpanded").toBool());
    ASSERT_TRUE(pressUntil(Qt::Key_Down, [&] { return focusedName() == QStringLiteral("category:Игры"); }));
    // Ticking appends the category to enabledCategories and starts a reload, hence the
    // waitForLoad.
    key(Qt::Key_Return);
    EXPECT_EQ(app->home()->enabledCategories().constLast(), QStringLiteral("Игры"));
    waitForLoad();

    // Back home: "Игры" in its fixed place, its section on the start page, focus on top.
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return depth() == 1; }));
    // Fixed order: the five video categories first, then the ticked one at the end.
    EXPECT_EQ(sidebarLabels(), (QStringList{QStringLiteral("Зарубежные фильмы"), QStringLiteral("Наши фильмы"),
                                            QStringLiteral("Зарубежные сериалы"), QStringLiteral("Наши сериалы"),
                                            QStringLiteral("Мультипликация"), QStringLiteral("Игры")}));
    ASSERT_TRUE(waitUntil([&] { return focusedLabel() == QStringLiteral("Зарубежные фильмы"); }));
    bool gamesSection = false;
    // The ticked category also gets a section in the home plan.
    for (const auto& section : app->home()->plan().sections)
        gamesSection = gamesSection || section.title == "Игры";
    EXPECT_TRUE(gamesSection);

    // Choose the built-in engine, leave, come back: still chosen.
    openSettingsByKeys();
    ASSERT_TRUE(pressUntil(Qt::Key_Down, [&] { return focusedName() == QStringLiteral("engine:embedded"); }));
    key(Qt::Key_Return);
    EXPECT_EQ(settingsState()->property("engine").toString(), QStringLiteral("embedded"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return depth() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return focusedLabel() == QStringLiteral("Зарубежные фильмы"); }));
    // Reopening the page shows that the engine choice outlived leaving settings.
    openSettingsByKeys();
    EXPECT_EQ(settingsState()->property("engine").toString(), QStringLiteral("embedded"));
}

TEST_F(SettingsUiTest, SortDropDownWorksByRemote)
{
    start();
    openSettingsByKeys();
    ASSERT_TRUE(pressUntil(Qt::Key_Down, [&] { return focusedName() == QStringLiteral("sortDropdown"); }));
    key(Qt::Key_Return);   // opens the list at the chosen entry
    key(Qt::Key_Down);
    key(Qt::Key_Escape);   // closes it without a choice
    ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("sortDropdown"); }));
    // Escape left the sort at "seeds".
    EXPECT_EQ(settingsState()->property("sort").toString(), QStringLiteral("seeds"));

    // Counts requests before the choice so the reload it triggers can be seen.
    const auto before = server.requests().size();
    key(Qt::Key_Return);
    key(Qt::Key_Down);
    // One Down from the open list at "seeds" lands on the date entry.
    key(Qt::Key_Return);   // "По дате"
    EXPECT_EQ(settingsState()->property("sort").toString(), QStringLiteral("date"));
    EXPECT_EQ(app->home()->sort(), QStringLiteral("date"));
    waitForLoad();
    ASSERT_GT(server.requests().size(), before);
    // The newest request carries the chosen sort.
    EXPECT_EQ(server.requests().back().params.find("sort")->second, "date");
}

TEST_F(SettingsUiTest, TheStartCheckOffersAndTheDialogRefusesAnAddressThatIsNotHttp)
{
    // The higher versionCode produces an offer, and its non-http url_exe must be refused when
    // downloading.
    manifest = R"({"versionCode":2277,"versionName":"2.4.37","url_exe":"file:///etc/passwd"})";
    // A 50 ms start delay lets the start check run soon after start().
    updateLimits = {.startDelay = 50ms};
    start();

    // The offer takes the focus on "Скачать".
    ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("updateDownload"); }, 10s));
    QQuickItem* version = findItem(QStringLiteral("updateVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->property("text").toString(), QStringLiteral("Новая версия 2.4.37"));

    // Return presses download; the dialog shows the error and keeps focus on the button.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return findItem(QStringLiteral("updateError")) != nullptr; }));
    EXPECT_EQ(findItem(QStringLiteral("updateError"))->property("text").toString(),
              QStringLiteral("Ошибка: недопустимый адрес загрузки"));
    EXPECT_EQ(focusedName(), QStringLiteral("updateDownload"));

    // Escape closes the dialog without pushing or popping a page, so depth stays 1.
    key(Qt::Key_Escape);   // as "Позже"
    ASSERT_TRUE(waitUntil([&] { return findItem(QStringLiteral("updateDownload")) == nullptr; }));
    EXPECT_EQ(depth(), 1);
}

TEST_F(SettingsUiTest, InstructionPageLoadsTheBundledPageAndBackReturns)
{
    start();
    openSettingsByKeys();
    // The instruction row is further down the page, hence the limit of 40.
    ASSERT_TRUE(pressUntil(Qt::Key_Down, [&] { return focusedName() == QStringLiteral("instruction"); }, 40));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return depth() == 3; }));
    QQuickItem* instruction = currentPage();
    // Loading the bundled page may take long: this waits up to 60 s for either the ready or the
    // error flag, and then requires ready with no error.
    ASSERT_TRUE(waitUntil([&] {
        return instruction->property("pageReady").toBool()
            || !instruction->property("pageError").toString().isEmpty();
    }, 60s));
    EXPECT_EQ(instruction->property("pageError").toString(), QString());
    EXPECT_TRUE(instruction->property("pageReady").toBool());

    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return depth() == 2; }));
    EXPECT_EQ(focusedName(), QStringLiteral("instruction"));
}

} // namespace

TEST_F(SettingsUiTest, TheTorrServerAddressIsEditedAndCheckedByRemote)
{
    // One file and version "1.2.3"; the version appears in the status line below.
    velmor::test::FakeTorrServer torrServer({{"film.mkv", "data"}}, "1.2.3");
    const QString address = QString::fromStdString(torrServer.baseUrl());
    start();
    openSettingsByKeys();

    // The row sits between the engine choice and the player, in both directions.
    ASSERT_TRUE(pressUntil(Qt::Key_Down, [&] { return focusedName() == QStringLiteral("torrServerAddress"); }));
    key(Qt::Key_Up);
    EXPECT_EQ(focusedName(), QStringLiteral("engine:embedded"));
    key(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("torrServerAddress"));
    key(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("playerDropdown"));
    key(Qt::Key_Up);
    ASSERT_EQ(focusedName(), QStringLiteral("torrServerAddress"));

    // Select opens the field with the stored address; Back leaves it as it was.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("torrServerField"); }));
    // The field opens with the stored address, the default here, not the fake server's.
    EXPECT_EQ(focused()->property("text").toString(), QStringLiteral("http://127.0.0.1:8090"));
    key(Qt::Key_Down);
    EXPECT_EQ(focusedName(), QStringLiteral("torrServerCancel"));
    key(Qt::Key_Right);
    EXPECT_EQ(focusedName(), QStringLiteral("torrServerSave"));
    key(Qt::Key_Left);
    EXPECT_EQ(focusedName(), QStringLiteral("torrServerCancel"));
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("torrServerAddress"); }));
    // Escape from the field leaves the stored address unchanged.
    EXPECT_EQ(settingsState()->property("torrServerAddress").toString(), QStringLiteral("http://127.0.0.1:8090"));

    // Typed and entered: stored and asked at once.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("torrServerField"); }));
    // Select all, then type: the typed characters replace the old text; the address is plain
    // ASCII, so toLatin1 keeps every character.
    QTest::keySequence(window, QKeySequence::SelectAll);
    for (const QChar c : address)
        QTest::keyClick(window, c.toLatin1());
    // Return both stores the address and asks the server at once, so the status names its version.
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return focusedName() == QStringLiteral("torrServerAddress"); }));
    EXPECT_EQ(settingsState()->property("torrServerAddress").toString(), address);
    ASSERT_TRUE(waitUntil([&] {
        return settingsState()->property("torrServerStatus").toString() == QStringLiteral("TorrServer 1.2.3 отвечает");
    }, 10s));
    EXPECT_EQ(settingsState()->property("defaultEngineLine").toString(),
              QStringLiteral("Пока способ не выбран, «Смотреть» идёт через TorrServer: он отвечает."));
}
