/*
 * Checks that two full sets of app services in one process stay apart. Each Side runs its own HTTP
 * test server. Its handler answers the update manifest path with an offer and every other path
 * with one search result. On top of that server it builds TestServices, a ServiceHub, a home
 * screen and a favorites screen. The test loads both home screens, toggles a favorite on A only
 * and runs A's update check. It then checks that B's store, screen, launcher and offer signal saw
 * none of it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/url_launcher.h"
#include "services/update_offer.h"
#include "support/await_task.h"
#include "support/http_test_server.h"
#include "support/test_services.h"
#include "ui/favorites_screen_state.h"
#include "ui/home_screen_state.h"

using velmor::HomeScreenState;
using velmor::test::HttpTestServer;
using velmor::test::TestServices;

namespace {

// Records each URL it is asked to open and reports success without opening anything, so the test
// can see which launcher an offer's download reached.
class RecordingLauncher : public velmor::UrlLauncher {
public:
    QCoro::Task<bool> openExternal(QUrl url, QString, QString) override
    {
        urls << url;
        co_return true;
    }
    QList<QUrl> urls;
};

// One app's worth of services and its home screen, against a service of its own whose
// searches answer with one record titled `name` and whose manifest offers a newer build.
struct Side {
    Side(const QString& storeFile, const std::string& name)
    {
        // The handler captures this and calls installer() per request, so the server's base URL is
        // read only once requests arrive. versionCode 2277 is one above the installed code 2276
        // set below.
        server.respond([this, name](const HttpTestServer::Request& req, httplib::Response& res) {
            if (req.path == "/api/vm-support/update.json") {
                res.set_content(R"({"versionCode":2277,"versionName":")" + name + R"(","url_exe":")"
                                    + installer().toStdString() + R"(","url_deb":")" + installer().toStdString()
                                    + R"("})",
                                "application/json");
                return;
            }
            res.set_content(R"({"results":[{"title":")" + name + R"("}]})", "application/json");
        });
        services = std::make_unique<TestServices>(storeFile, QUrl(QString::fromStdString(server.baseUrl())),
                                                  &launcher);
        services->updater.setInstalledVersion(QStringLiteral("2.4.36"), QStringLiteral("2276"));
        // hub and home are built from services->all(), whose pointers lead into *services. Being
        // declared after services, they are also destroyed before it.
        hub = std::make_unique<velmor::ServiceHub>(services->all());
        home = std::make_unique<HomeScreenState>(services->all());
        // The favorites screen hears of changes only through this Side's hub, which is what the
        // check on B's stateChanged count relies on.
        favorites.setServices(hub.get());
    }
    QString installer() const { return QString::fromStdString(server.baseUrl()) + QStringLiteral("/setup.exe"); }

    HttpTestServer server;
    RecordingLauncher launcher;
    std::unique_ptr<TestServices> services;
    std::unique_ptr<velmor::ServiceHub> hub;
    std::unique_ptr<HomeScreenState> home;
    velmor::FavoritesScreenState favorites;
};

// Two apps' services side by side in one process: each searches its own service, keeps its
// own favorites (and tells only its own screens of a change) and offers its own updates
// through its own launcher.
TEST(AppServices, TwoSetsInOneProcessDoNotSeeEachOther)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Side a(dir.filePath(QStringLiteral("a.ini")), "from A");
    Side b(dir.filePath(QStringLiteral("b.ini")), "from B");

    for (Side* side : {&a, &b}) {
        QSignalSpy finished(side->home.get(), &HomeScreenState::loadFinished);
        side->home->initState();
        // Each load goes to a real local server, hence the 10 s bound on loadFinished.
        ASSERT_TRUE(finished.wait(10'000));
    }
    ASSERT_FALSE(a.home->items().empty());
    ASSERT_FALSE(b.home->items().empty());
    EXPECT_EQ(a.home->items().front().title, "from A");
    EXPECT_EQ(b.home->items().front().title, "from B");

    QSignalSpy bFavoritesChanged(&b.favorites, &velmor::FavoritesScreenState::stateChanged);
    // Toggles the first home item, titled "from A". Both A's screen count and A's stored list must
    // go to one.
    a.home->toggleFav(0);
    EXPECT_EQ(a.favorites.count(), 1);
    EXPECT_EQ(a.services->favorites.read().size(), 1u);
    EXPECT_TRUE(b.services->favorites.read().empty());
    EXPECT_EQ(b.favorites.count(), 0);
    EXPECT_EQ(bFavoritesChanged.count(), 0) << "B's screen heard A's change";

    QSignalSpy bOffers(b.services->updater.offers(), &velmor::UpdateOffers::offered);
    QStringList offeredToA;
    QObject::connect(a.services->updater.offers(), &velmor::UpdateOffers::offered,
                     [&offeredToA](velmor::UpdateOffer* offer) {
                         offeredToA << offer->versionName();
                         // Calling download() on A's offer is what must put A's installer URL into
                         // A's launcher, checked below.
                         offer->download();   // "Скачать"
                     });
    QObject screen;
    // The check gets the local screen object as its context, and that object lives until the test
    // ends.
    velmor::test::awaitTask(a.services->updater.checkNow({&screen, {}}));
    EXPECT_EQ(offeredToA, QStringList{QStringLiteral("from A")});
    EXPECT_EQ(a.launcher.urls, QList<QUrl>{QUrl(a.installer())});
    EXPECT_TRUE(b.launcher.urls.isEmpty());
    EXPECT_EQ(bOffers.count(), 0);
}

} // namespace
