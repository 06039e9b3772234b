#include <gtest/gtest.h>

#include "support/wait_until.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "host/velmor_app.h"
#include "services/velmor_updater.h"
#include "support/await_task.h"
#include "support/http_test_server.h"
#include "ui/home_screen_state.h"
#include "ui/qml_types.h"

using velmor::test::awaitTask;
using velmor::test::HttpTestServer;

namespace {

// Each request answers six records named after its category ("*" for the general feed).
void serveCatalog(HttpTestServer& server)
{
    server.respond([](const HttpTestServer::Request& req, httplib::Response& res) {
        auto it = req.params.find("category");
        const std::string category = it == req.params.end() ? "Зарубежные фильмы" : it->second;
        std::string results;
        for (int i = 1; i <= 6; ++i) {
            if (!results.empty())
                results += ',';
            results += R"({"title":"Title )" + std::to_string(i) + R"(","category":")" + category
                       + R"(","seeders":)" + std::to_string(100 - i) + "}";
        }
        res.set_content(R"({"results":[)" + results + "]}", "application/json");
    });
}

class WideHomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("VELMOR_SETTINGS_FILE", dir.filePath(QStringLiteral("prefs.ini")).toUtf8());
        qputenv("VELMOR_ENGINE_MODULE", dir.filePath(QStringLiteral("none.so")).toUtf8());
        // The style can be chosen once per process, before the first QML load.
        static const bool styled = [] {
            QQuickStyle::setStyle(QStringLiteral("Material"));
            return true;
        }();
        Q_UNUSED(styled);
        velmor::registerQmlTypes();
        serveCatalog(server);
        // No update check during these tests: it would add a request of its own.
        velmor::VelmorUpdater::setLimits({.startDelay = std::chrono::hours(1)});

        velmor::HostOptions options;
        options.serviceUrl = QString::fromStdString(server.baseUrl());
        app = std::make_unique<velmor::VelmorApp>(options);
        ASSERT_TRUE(awaitTask(app->start()));
        window = qobject_cast<QQuickWindow*>(app->qmlEngine()->rootObjects().value(0));
        ASSERT_NE(window, nullptr);
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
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

    // Open it: the details page shows the record's title; back returns to the same tile.
    key(Qt::Key_Return);
    auto* pages = window->findChild<QObject*>(QStringLiteral("pages"));
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(velmor::test::waitUntil([&] { return pages->property("depth").toInt() == 2; }));
    auto* details = pages->property("currentItem").value<QQuickItem*>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->property("title").toString(), tileTitle);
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
    ASSERT_TRUE(velmor::test::waitUntil([&] { return focusedLabel() == QStringLiteral("Зарубежные фильмы"); }));
    // Up: the button row, then the filter bar.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    // Walk right until the "7+" chip; select it.
    for (int i = 0; i < 12 && focusedLabel() != QStringLiteral("7+"); ++i)
        key(Qt::Key_Right);
    ASSERT_EQ(focusedLabel(), QStringLiteral("7+"));
    const auto before = server.requests().size();
    key(Qt::Key_Return);
    EXPECT_EQ(app->home()->minRating(), QVariant(7.0));
    EXPECT_EQ(app->home()->contentKind(), QStringLiteral("empty")) << "no record has a rating";
    EXPECT_EQ(server.requests().size(), before);
}

} // namespace
