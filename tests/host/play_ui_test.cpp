#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app_start.h"
#include "host/velmor_app.h"
#include "platform/preference_store.h"
#include "services/favorites_service.h"
#include "services/resume_store.h"
#include "support/await_task.h"
#include "support/desktop_handlers.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"
#include "ui/continue_watching.h"
#include "ui/home_screen_state.h"

using velmor::test::awaitTask;
using velmor::test::DesktopHandlers;
using velmor::test::HttpTestServer;
using velmor::test::waitUntil;

namespace {

// Before main: GIO reads the XDG folders once.
const DesktopHandlers& handlers = DesktopHandlers::install();

std::string magnetOf(int title, int variant)
{
    return "magnet:?xt=urn:btih:" + std::string(39, char('a' + title)) + char('0' + variant)
           + "&dn=Title" + std::to_string(title) + "v" + std::to_string(variant);
}

// Every request answers four records with two variants each.
void serveCatalog(HttpTestServer& server)
{
    server.respond([](const HttpTestServer::Request&, httplib::Response& res) {
        std::string results;
        for (int i = 1; i <= 4; ++i) {
            if (!results.empty())
                results += ',';
            results += R"({"title":"Title )" + std::to_string(i) + R"(","category":"Зарубежные фильмы",)"
                       + R"("overview":"Story )" + std::to_string(i) + R"(","variants":[)"
                       + R"({"magnet":")" + magnetOf(i, 1) + R"(","size":"1.4 GB","seeders":50,"quality":"1080p"},)"
                       + R"({"magnet":")" + magnetOf(i, 2) + R"(","size":"700 MB","seeders":20,"quality":"720p"}]})";
        }
        res.set_content(R"({"results":[)" + results + "]}", "application/json");
    });
}

class PlayUiTest : public ::testing::Test {
protected:
    virtual void serve() { serveCatalog(server); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        velmor::test::prepareAppProcess(dir);
        serve();
        handlers.clear();

        velmor::HostOptions options;
        options.serviceUrl = QString::fromStdString(server.baseUrl());
        window = velmor::test::startApp(app, options);
        ASSERT_NE(window, nullptr);
        pages = window->findChild<QObject*>(QStringLiteral("pages"));
        ASSERT_NE(pages, nullptr);
        QSignalSpy finished(app->home(), &velmor::HomeScreenState::loadFinished);
        if (app->home()->loading()) {
            ASSERT_TRUE(finished.wait(10'000));
        }
    }

    void key(Qt::Key k) { QTest::keyClick(window, k); }
    // Holds the activate key past the long-press time (auto-repeat as a real key does).
    void hold(const std::function<bool()>& done)
    {
        QTest::keyPress(window, Qt::Key_Return);
        const bool reached = waitUntil([&] {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
            QCoreApplication::sendEvent(window, &repeat);
            return done();
        });
        QTest::keyRelease(window, Qt::Key_Return);
        ASSERT_TRUE(reached);
    }
    QQuickItem* focused() const { return window->activeFocusItem(); }
    static bool tileShown(QQuickItem* item)
    {
        if (item->isVisible() && item->property("item").toMap().contains("title"))
            return true;
        for (QQuickItem* child : item->childItems())
            if (tileShown(child))
                return true;
        return false;
    }
    bool focusedIsTile() const
    {
        return focused() && focused()->property("item").toMap().contains("title");
    }
    // From the first sidebar entry: right into the grid.
    void focusFirstTile()
    {
        ASSERT_TRUE(waitUntil([&] { return focused() && focused()->property("label").toString() == "Зарубежные фильмы"; }));
        // The grid's rows appear with the next frame after the load.
        ASSERT_TRUE(waitUntil([&] { return tileShown(window->contentItem()); }));
        key(Qt::Key_Right);
        // (Right may land on the filter bar when it is nearer than the first row of tiles.)
        for (int i = 0; i < 6 && !focusedIsTile(); ++i)
            key(Qt::Key_Down);
        ASSERT_TRUE(focusedIsTile());
    }
    // From a tile of the grid: the favorites button of the wide header.
    void openFavorites()
    {
        // Left to the sidebar, up to the square buttons above it (they have an icon and no
        // label), then left to the first of them.
        key(Qt::Key_Left);
        auto onButton = [&] {
            return focused() && focused()->property("icon").isValid() && !focused()->property("label").isValid();
        };
        for (int i = 0; i < 10 && !onButton(); ++i)
            key(Qt::Key_Up);
        for (int i = 0; i < 6 && focused()->property("icon").toString() != "favorite"; ++i)
            key(Qt::Key_Left);
        ASSERT_EQ(focused()->property("icon").toString(), "favorite");
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return depth() == 2; }));
    }
    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }
    int depth() const { return pages->property("depth").toInt(); }
    // Presses `k` until the focus is on the element named `name` (at most `limit` presses).
    bool walkTo(Qt::Key k, const QString& name, int limit = 12)
    {
        for (int i = 0; i < limit && focusedName() != name; ++i)
            key(k);
        return focusedName() == name;
    }

    QTemporaryDir dir;
    HttpTestServer server;
    std::unique_ptr<velmor::VelmorApp> app;
    QQuickWindow* window = nullptr;
    QObject* pages = nullptr;
};

TEST_F(PlayUiTest, FavoriteToDownloadWithKeysOnly)
{
    QSignalSpy toasts(app->home(), &velmor::HomeScreenState::toastRequested);

    // A tile: long press adds it to the favorites.
    ASSERT_NO_FATAL_FAILURE(focusFirstTile());
    const QString title = focused()->property("item").toMap().value("title").toString();
    ASSERT_NO_FATAL_FAILURE(hold([this] { return app->favorites()->read().size() == 1; }));
    EXPECT_EQ(QString::fromStdString(app->favorites()->read().at(0)["title"].get<std::string>()), title);

    // The favorites button of the wide header.
    ASSERT_NO_FATAL_FAILURE(openFavorites());

    // The favorite's row opens its variants from the stored record.
    ASSERT_TRUE(walkTo(Qt::Key_Down, "favoriteRow0"));
    const auto requestsBefore = server.requests().size();
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return depth() == 3; }));
    EXPECT_EQ(server.requests().size(), requestsBefore);
    auto* variants = pages->property("currentItem").value<QQuickItem*>();
    ASSERT_NE(variants, nullptr);
    auto* state = variants->property("screenState").value<QObject*>();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->property("title").toString(), title);

    // Second variant, then Download: the desktop's magnet handler gets that variant's link.
    ASSERT_TRUE(walkTo(Qt::Key_Down, "variantCard1"));
    key(Qt::Key_Return);
    EXPECT_EQ(state->property("selected").toInt(), 1);
    ASSERT_TRUE(walkTo(Qt::Key_Down, "downloadButton") || walkTo(Qt::Key_Right, "downloadButton", 2));
    key(Qt::Key_Return);
    const QString expected = QString::fromStdString(magnetOf(title.mid(6).toInt(), 2));
    ASSERT_TRUE(waitUntil([&] { return !handlers.received("torrent-client").isEmpty(); }));
    EXPECT_EQ(handlers.received("torrent-client"), QStringList{expected});

    // Back to the favorites; a long press on the row removes it without a toast.
    const auto toastsBefore = toasts.size();
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return depth() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return focusedName() == "favoriteRow0"; }));
    ASSERT_NO_FATAL_FAILURE(hold([this] { return app->favorites()->read().empty(); }));
    auto* favorites = pages->property("currentItem").value<QQuickItem*>();
    auto* empty = favorites->findChild<QQuickItem*>("emptyMessage");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(waitUntil([&] { return empty->isVisible(); }));
    EXPECT_EQ(toasts.size(), toastsBefore);
}

// Markup in every text field of a record that the screens show (the category names on screen
// come from the fixed vocabulary): Qt's rich-text guess would render it and fetch the image
// addresses from the loopback server.
class MarkupTest : public PlayUiTest {
protected:
    void serve() override
    {
        server.respond([this](const HttpTestServer::Request& req, httplib::Response& res) {
            if (req.path != "/api/vm/search")
                return; // an image request: recorded, answered empty
            auto img = [this](const std::string& field) {
                return "<b>bold</b><img src=\\\"" + server.baseUrl() + "/markup/" + field + "\\\">";
            };
            const std::string record = R"({"title":")" + img("title") + R"(","category":"Зарубежные фильмы","overview":")" + img("overview") + R"(","rating":7.5,"variants":[)"
                + R"({"magnet":"magnet:?xt=urn:btih:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","size":")"
                + img("size") + R"(","quality":")" + img("quality") + R"(","seeders":3,"leechers":1},)"
                + R"({"magnet":"magnet:?xt=urn:btih:bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","size":")"
                + img("size2") + R"(","quality":")" + img("quality2") + R"("}]})";
            res.set_content(R"({"results":[)" + record + "]}", "application/json");
        });
    }

    std::vector<std::string> markupRequests() const
    {
        std::vector<std::string> paths;
        for (const auto& r : server.requests())
            if (r.path.rfind("/markup/", 0) == 0)
                paths.push_back(r.path);
        return paths;
    }

    // A text left to Qt's guess, shown in the same window: once its image has been asked
    // for, the texts shown before it have had their chance to ask too.
    void showControlAndWait()
    {
        QQmlComponent component(app->qmlEngine());
        component.setData(QByteArray("import QtQuick\nText { text: \"<img src='") + server.baseUrl().c_str()
                              + "/control'>\" }",
                          QUrl());
        std::unique_ptr<QObject> control(component.create());
        ASSERT_NE(control, nullptr) << component.errorString().toStdString();
        qobject_cast<QQuickItem*>(control.get())->setParentItem(window->contentItem());
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& r : server.requests())
                if (r.path == "/control")
                    return true;
            return false;
        }));
    }
};

TEST_F(MarkupTest, NoRequestLeavesForMarkupInAnyField)
{
    // The home grid, the variants screen (title, chips, cards, description) and the
    // favorites list, each shown with the record.
    ASSERT_NO_FATAL_FAILURE(focusFirstTile());
    ASSERT_NO_FATAL_FAILURE(hold([this] { return app->favorites()->read().size() == 1; }));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return depth() == 2; }));
    auto* variants = pages->property("currentItem").value<QQuickItem*>();
    auto* title = variants->findChild<QQuickItem*>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->property("text").toString().startsWith("<b>bold</b>"));
    EXPECT_TRUE(variants->findChild<QQuickItem*>("descriptionBox")->isVisible());
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return depth() == 1 && focusedIsTile(); }));
    ASSERT_NO_FATAL_FAILURE(openFavorites());
    ASSERT_TRUE(walkTo(Qt::Key_Down, "favoriteRow0"));

    showControlAndWait();
    EXPECT_EQ(markupRequests(), std::vector<std::string>{});
}

// Two releases watched part-way, kept with their records: the start page begins with them.
class ContinueRowTest : public PlayUiTest {
protected:
    void serve() override
    {
        serveCatalog(server);
        velmor::PreferenceStore store(dir.filePath("prefs.ini"));
        velmor::ResumeStore resume(&store);
        for (int i : {7, 8}) {
            const std::string title = "Watched " + std::to_string(i);
            resume.save({std::string(40, char('0' + i)), -1, 600, 3000, 0, "",
                         {{"title", title}, {"category", "Зарубежные фильмы"},
                          {"variants", {{{"magnet", magnetOf(i, 1)}, {"size", "2 GB"}}}}}});
        }
    }

    bool focusedIsGridTile() const { return focusedIsTile() && focusedName().isEmpty(); }
    QString focusedTitle() const { return focused()->property("item").toMap().value("title").toString(); }
    // By objectName through the visual tree: a view's header and delegates are not QObject children.
    static QQuickItem* itemNamed(QQuickItem* under, const QString& name)
    {
        if (under->objectName() == name)
            return under;
        for (QQuickItem* child : under->childItems())
            if (QQuickItem* found = itemNamed(child, name))
                return found;
        return nullptr;
    }
    QQuickItem* named(const QString& name) const { return itemNamed(window->contentItem(), name); }
    QQuickItem* continueRow() const { return named("continueRow"); }
};

TEST_F(ContinueRowTest, TheRowOpensItsReleasesAndALongPressRemovesThem)
{
    // Right from the sidebar lands on the row's first tile: the release watched last.
    ASSERT_TRUE(waitUntil([&] { return focused() && focused()->property("label").toString() == "Зарубежные фильмы"; }));
    // The row comes once the first page is shown; the list then shows it from its top.
    ASSERT_TRUE(waitUntil([&] {
        return continueRow() && continueRow()->isVisible() && continueRow()->mapToScene({0, 0}).y() > 0;
    }));
    key(Qt::Key_Right);
    ASSERT_EQ(focusedName(), "continueTile0");
    EXPECT_EQ(focusedTitle(), "Watched 8");

    // Select opens its variants screen from the stored record, without asking the service.
    const auto requestsBefore = server.requests().size();
    key(Qt::Key_Right);
    ASSERT_EQ(focusedName(), "continueTile1");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return depth() == 2; }));
    auto* variants = pages->property("currentItem").value<QQuickItem*>();
    EXPECT_EQ(variants->property("screenState").value<QObject*>()->property("title").toString(), "Watched 7");
    EXPECT_EQ(server.requests().size(), requestsBefore);
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return depth() == 1 && focusedName() == "continueTile1"; }));

    // A long press takes the release out of the row and out of the stored positions.
    ASSERT_NO_FATAL_FAILURE(hold([&] { return app->continueWatching()->rowCount() == 1; }));
    velmor::PreferenceStore store(dir.filePath("prefs.ini"));
    EXPECT_EQ(velmor::ResumeStore(&store).read().find(std::string(40, '7'), -1), nullptr);
    ASSERT_TRUE(waitUntil([&] { return focusedName() == "continueTile0"; })) << qPrintable(focusedName());
    ASSERT_NO_FATAL_FAILURE(hold([&] { return app->continueWatching()->rowCount() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return !continueRow() || !continueRow()->isVisible(); }));
    // The focus stays on the page, on what is nearest on screen.
    EXPECT_TRUE(waitUntil([&] { return focused() && focused()->isVisible() && focused() != window->contentItem(); }))
        << qPrintable(focusedName());
}

TEST_F(ContinueRowTest, ArrowsGoWhereTheyShouldFromTheRowAtEachWindowSize)
{
    ASSERT_TRUE(waitUntil([&] { return continueRow() && continueRow()->isVisible(); }));
    const QSize sizes[] = {{1920, 1080}, {1280, 720}, {400, 800}};
    for (const QSize& size : sizes) {
        const std::string name = std::to_string(size.width()) + "x" + std::to_string(size.height());
        window->resize(size);
        ASSERT_TRUE(waitUntil([&] {
            auto* tile = named("continueTile1");
            return tile && tile->isVisible() && std::abs(window->width() - size.width()) < 1;
        })) << name;
        QPointer<QQuickItem> first = named("continueTile0");
        ASSERT_NE(first, nullptr) << name;
        first->forceActiveFocus();
        // Along the row and back.
        key(Qt::Key_Right);
        EXPECT_EQ(focusedName(), "continueTile1") << name;
        key(Qt::Key_Left);
        EXPECT_EQ(focusedName(), "continueTile0") << name;
        // Down into the first section's tiles, and Up back to the row.
        key(Qt::Key_Down);
        EXPECT_TRUE(focusedIsGridTile()) << name << " " << qPrintable(focusedName());
        key(Qt::Key_Up);
        EXPECT_EQ(focusedName(), "continueTile0") << name;
        // Left goes to the column beside the content (its buttons or entries), where there is one.
        const double rowLeft = named("continueTile0")->mapToScene({0, 0}).x();
        key(Qt::Key_Left);
        if (size.width() >= 800)
            EXPECT_LT(focused()->mapToScene({0, 0}).x(), rowLeft) << name << " " << qPrintable(focusedName());
        else
            EXPECT_EQ(focusedName(), "continueTile0") << name;
    }
}

} // namespace
