#include <gtest/gtest.h>

#include <QCoroSignal>
#include <QCoroTask>
#include <QPointer>
#include <QTimer>

#include "platform/url_launcher.h"
#include "services/body_limit.h"
#include "services/search_api.h"
#include "services/update_offer.h"
#include "services/velmor_updater.h"
#include "support/await_task.h"
#include "support/http_test_server.h"
#include "support/log_capture.h"
#include "support/oversized_body.h"
#include "support/wait_until.h"

using namespace std::chrono_literals;
using velmor::InstallerPlatform;
using velmor::UpdateManifest;
using velmor::UpdateOffer;
using velmor::UpdateOffers;
using velmor::VelmorUpdater;
using velmor::test::awaitTask;
using velmor::test::HttpTestServer;
using velmor::test::LogCapture;
using velmor::test::OversizedBody;

namespace {

const QString upToDate = QStringLiteral("У вас последняя версия (2.4.36)");

// Stands in for the desktop launcher, which would start real applications: it records the
// addresses, answers when the test opens its gate, or fails with a given text.
class RecordingLauncher : public velmor::UrlLauncher {
public:
    QCoro::Task<bool> openExternal(QUrl url, QString appId, QString) override
    {
        urls << url;
        appIds << appId;
        if (holdUntilOpened)
            co_await qCoro(&gate, &QTimer::timeout);
        if (!failure.empty())
            throw std::runtime_error(failure);
        co_return true;
    }
    void open() { gate.start(0); }

    QList<QUrl> urls;
    QStringList appIds;
    bool holdUntilOpened = false;
    std::string failure;
    QTimer gate{};
};

class VelmorUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        launcher.gate.setSingleShot(true);
        search.setBaseUrl(QUrl(QString::fromStdString(server.baseUrl())));
        velmor::UpdateLimits limits;
        limits.startDelay = 50ms;
        limits.send = 2s;
        limits.receive = 400ms;
        limits.total = 3s;
        updater.setLimits(limits);
        updater.setInstalledVersion(QStringLiteral("2.4.36"), QStringLiteral("2276"));
        // Each offer is recorded and answered "Позже" once the event loop runs again.
        connection = QObject::connect(updater.offers(), &UpdateOffers::offered, [this](UpdateOffer* offer) {
            offeredNames << offer->versionName();
            QTimer::singleShot(0, offer, &UpdateOffer::close);
        });
    }
    void TearDown() override { QObject::disconnect(connection); }
    velmor::UpdateContext context()
    {
        return {&screen, [this](const QString& text) { toasts << text; }};
    }

    HttpTestServer server;
    RecordingLauncher launcher;
    velmor::SearchApi search;
    VelmorUpdater updater{search, &launcher};
    QObject screen;
    QStringList toasts;
    QStringList offeredNames;
    QMetaObject::Connection connection;
};

struct Answer {
    const char* name;
    int status;
    const char* type;
    const char* body;
    bool neverAnswers = false;
};

const Answer noCode{"no versionCode", 200, "application/json", R"({"versionName":"2.5"})"};
const Answer equal{"equal build", 200, "application/json", R"({"versionCode":2276,"versionName":"2.4.36"})"};
const Answer higherFraction{"2277.9", 200, "application/json", R"({"versionCode":2277.9,"versionName":"2.5.0"})"};
const Answer plainText{"text/plain", 200, "text/plain", R"({"versionCode":2300})"};
const Answer html404{"404 with HTML", 404, "text/html", "<html><body>Not Found</body></html>"};
const Answer json404{"404 with a JSON object", 404, "application/json", R"({"versionCode":2300})"};
const Answer unavailable{"503", 503, "application/json", R"({"versionCode":2300})"};
const Answer stringCode{"string versionCode", 200, "application/json", R"({"versionCode":"2300"})"};
const Answer numberExe{"number url_exe", 200, "application/json", R"({"versionCode":2300,"url_exe":5})"};
const Answer silent{"never answers", 200, "application/json", "", true};

void serve(HttpTestServer& server, const Answer& answer)
{
    server.respond([&server, answer](const HttpTestServer::Request&, httplib::Response& res) {
        if (answer.neverAnswers)
            server.holdUntilReleased();
        res.status = answer.status;
        res.set_content(answer.body, answer.type);
    });
}

TEST_F(VelmorUpdaterTest, ManualCheckTellsEveryOutcome)
{
    struct Case {
        Answer answer;
        QString lastToast;   // "" = the offer, no second toast
    };
    const Case cases[] = {
        {noCode, upToDate},
        {equal, upToDate},
        {higherFraction, {}},
        {plainText, VelmorUpdater::serverText},
        {html404, VelmorUpdater::serverText},
        {json404, {}},
        {unavailable, VelmorUpdater::offlineText},
        {stringCode, VelmorUpdater::offlineText},
        {numberExe, VelmorUpdater::offlineText},
        {silent, VelmorUpdater::offlineText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.name);
        serve(server, c.answer);
        toasts.clear();
        offeredNames.clear();
        awaitTask(updater.checkNow(context()), 10s);
        EXPECT_EQ(server.requests().back().path, "/api/vm-support/update.json");
        if (c.lastToast.isEmpty()) {
            EXPECT_EQ(toasts, QStringList{VelmorUpdater::checkingText});
            EXPECT_EQ(offeredNames.size(), 1);
        } else {
            EXPECT_EQ(toasts, (QStringList{VelmorUpdater::checkingText, c.lastToast}));
            EXPECT_TRUE(offeredNames.isEmpty());
        }
    }
}

TEST_F(VelmorUpdaterTest, TheFractionIsCutBeforeTheStrictComparison)
{
    serve(server, higherFraction);
    updater.setInstalledVersion(QStringLiteral("2.4.37"), QStringLiteral("2277"));
    awaitTask(updater.checkNow(context()));
    EXPECT_EQ(toasts.last(), QStringLiteral("У вас последняя версия (2.4.37)"));
    EXPECT_TRUE(offeredNames.isEmpty());

    // An unreadable installed build counts as 0.
    updater.setInstalledVersion(QStringLiteral("2.4.37"), QStringLiteral("dev"));
    awaitTask(updater.checkNow(context()));
    EXPECT_EQ(offeredNames, QStringList{QStringLiteral("2.5.0")});
}

TEST_F(VelmorUpdaterTest, ManualCheckShowsNoOfferOnceTheScreenIsGone)
{
    serve(server, higherFraction);
    auto screenGone = std::make_unique<QObject>();
    velmor::UpdateContext gone{screenGone.get(), [this](const QString& text) { toasts << text; }};
    auto check = updater.checkNow(gone);
    screenGone.reset();
    awaitTask(std::move(check));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(toasts, QStringList{VelmorUpdater::checkingText});
    EXPECT_TRUE(offeredNames.isEmpty());
}

// The user asked: every outcome is told although the screen that asked has gone meanwhile
// (only an offer needs the screen).
TEST_F(VelmorUpdaterTest, ManualCheckTellsItsOutcomeAfterTheScreenHasGone)
{
    struct Case {
        Answer answer;
        QString lastToast;
    };
    const Case cases[] = {
        {noCode, upToDate},
        {plainText, VelmorUpdater::serverText},
        {unavailable, VelmorUpdater::offlineText},
        {silent, VelmorUpdater::offlineText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.name);
        serve(server, c.answer);
        toasts.clear();
        auto screenGone = std::make_unique<QObject>();
        auto check = updater.checkNow({screenGone.get(), [this](const QString& text) { toasts << text; }});
        screenGone.reset();
        awaitTask(std::move(check), 10s);
        EXPECT_EQ(toasts, (QStringList{VelmorUpdater::checkingText, c.lastToast}));
    }
}

TEST_F(VelmorUpdaterTest, StartCheckIsSilentApartFromItsLogLine)
{
    struct Case {
        Answer answer;
        bool offer;
        bool logged;
    };
    const Case cases[] = {
        {noCode, false, false},
        {equal, false, false},
        {higherFraction, true, false},
        {plainText, false, false},
        {html404, false, false},
        {unavailable, false, true},
        {stringCode, false, true},
        {numberExe, false, true},
        {silent, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.name);
        serve(server, c.answer);
        offeredNames.clear();
        LogCapture log;
        awaitTask(updater.checkOnStart(context()), 10s);
        EXPECT_TRUE(toasts.isEmpty());
        EXPECT_EQ(offeredNames.size(), c.offer ? 1 : 0);
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("VM-UPDATER:")),
                  c.logged ? QStringList{VelmorUpdater::skippedLine} : QStringList{});
    }
}

TEST_F(VelmorUpdaterTest, StartCheckMakesNoRequestWhenTheHomeScreenIsGoneBeforeTheWait)
{
    serve(server, higherFraction);
    auto home = std::make_unique<QObject>();
    auto check = updater.checkOnStart({home.get(), {}});
    home.reset();
    awaitTask(std::move(check));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(offeredNames.isEmpty());
}

// A manifest past 64 KiB is not read on: the start check is skipped with its log line and
// the manual check reports a failed check.
TEST_F(VelmorUpdaterTest, AManifestPastTheSizeCapIsAFailedCheck)
{
    // A whole manifest, then blanks: only its size is wrong.
    const std::string start = R"({"versionCode":2300,"versionName":"2.5.0"})";
    // A JSON type that the test server does not compress: the sizes are the bytes on the wire.
    const char* type = "application/vnd.velmor+json";
    const OversizedBody bodies[] = {
        {type, start, -1},
        {type, start, velmor::BodyLimit::kManifestBytes + 1},
        {type, start, 1LL << 30},
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body.declaredLength);
        body.serve(server);
        offeredNames.clear();
        toasts.clear();
        {
            LogCapture log;
            awaitTask(updater.checkOnStart(context()), 10s);
            EXPECT_EQ(log.linesStartingWith(QStringLiteral("VM-UPDATER:")), QStringList{VelmorUpdater::skippedLine});
        }
        awaitTask(updater.checkNow(context()), 10s);
        EXPECT_EQ(toasts, (QStringList{VelmorUpdater::checkingText, VelmorUpdater::offlineText}));
        EXPECT_TRUE(offeredNames.isEmpty());
        EXPECT_LT(body.sent(), 16LL << 20) << "the client went on reading";
    }
}

TEST_F(VelmorUpdaterTest, AManifestOfExactlyTheCapIsRead)
{
    std::string body = R"({"versionCode":2300,"versionName":"2.5.0"})";
    body.resize(static_cast<std::size_t>(velmor::BodyLimit::kManifestBytes), ' ');
    server.respondWith(200, body, "application/vnd.velmor+json");
    awaitTask(updater.checkNow(context()));
    EXPECT_EQ(offeredNames, QStringList{QStringLiteral("2.5.0")});
}

// The dialog's download action.
class UpdateOfferTest : public ::testing::Test {
protected:
    UpdateOfferTest() { launcher.gate.setSingleShot(true); }

    static UpdateManifest manifest(std::string exe, std::string deb = {})
    {
        UpdateManifest m;
        m.versionCode = 2300;
        m.versionName = "2.5.0";
        m.urlExe = std::move(exe);
        m.urlDeb = std::move(deb);
        return m;
    }

    static inline const QUrl service{QStringLiteral("https://example.org")};
    RecordingLauncher launcher;
};

TEST_F(UpdateOfferTest, APressWhileBusyDoesNotLaunchAgainAndTheDialogClosesAfterTheAnswer)
{
    launcher.holdUntilOpened = true;
    UpdateOffer offer(manifest("https://example.org/setup.exe"), InstallerPlatform::Windows, service, &launcher);
    offer.download();
    EXPECT_TRUE(offer.busy());
    offer.download();
    EXPECT_EQ(launcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/setup.exe"))});
    EXPECT_TRUE(offer.isOpen());

    launcher.open();
    ASSERT_TRUE(velmor::test::waitUntil([&] { return !offer.isOpen(); }));
    EXPECT_TRUE(offer.busy()) << "busy is not reset: the dialog is gone";
    EXPECT_EQ(launcher.urls.size(), 1);
}

TEST_F(UpdateOfferTest, ALinuxBuildOpensTheDebianPackageWhenOffered)
{
    UpdateOffer offer(manifest("https://example.org/setup.exe", "https://example.org/velmor.deb"),
                      InstallerPlatform::Linux, service, &launcher);
    awaitTask(offer.downloadOnTap());
    EXPECT_EQ(launcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/velmor.deb"))});
    EXPECT_FALSE(offer.isOpen());
}

TEST_F(UpdateOfferTest, OnlyWebAddressesReachTheLauncher)
{
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "calc.exe", "cmd /c del *",
                            "", "ftp://example.org/setup.exe", "https://", "smb://host/share/setup.exe"}) {
        SCOPED_TRACE(url);
        UpdateOffer offer(manifest(url), InstallerPlatform::Windows, service, &launcher);
        awaitTask(offer.downloadOnTap());
        EXPECT_TRUE(offer.errorText().startsWith(QStringLiteral("Ошибка: "))) << offer.errorText().toStdString();
        EXPECT_FALSE(offer.busy());
        EXPECT_TRUE(offer.isOpen());
    }
    EXPECT_TRUE(launcher.urls.isEmpty());

    for (const char* url : {"https://example.org/setup.exe", "HTTPS://example.org/setup.exe?x=1"}) {
        UpdateOffer offer(manifest(url), InstallerPlatform::Windows, service, &launcher);
        awaitTask(offer.downloadOnTap());
        EXPECT_FALSE(offer.isOpen()) << url;
    }
    EXPECT_EQ(launcher.urls.size(), 2);
}

// The installer's address must lead to the service's own site: https on its host or a
// subdomain, plain http only while the service runs on this machine. Hosts are compared as
// parsed, so a user name that looks like the service's host leads nowhere.
TEST_F(UpdateOfferTest, OnlyTheServicesOwnSiteReachesTheLauncher)
{
    struct Case {
        const char* service;
        const char* url;
        const char* host;   // nullptr: refused
    };
    const Case cases[] = {
        {"https://velmor-updates.example", "https://velmor-updates.example/velmor_9.9_amd64.deb", "velmor-updates.example"},
        {"https://velmor-updates.example/api/", "https://dl.velmor-updates.example/v.deb", "dl.velmor-updates.example"},
        {"https://velmor-updates.example", "HTTPS://Velmor-Updates.Example./v.deb", "velmor-updates.example"},
        {"https://velmor-updates.example:8443", "https://velmor-updates.example/v.deb", "velmor-updates.example"},
        {"https://velmor-updates.example", "http://velmor-updates.example@203.0.113.9/velmor_9.9_amd64.deb", nullptr},
        {"https://velmor-updates.example", "https://velmor-updates.example@203.0.113.9/v.deb", nullptr},
        {"https://velmor-updates.example", "https://evil.example\\@velmor-updates.example/v.deb", nullptr},
        {"https://velmor-updates.example", "https://evil.example#@velmor-updates.example/v.deb", nullptr},
        {"https://velmor-updates.example", "http://velmor-updates.example/v.deb", nullptr},
        {"https://velmor-updates.example", "https://evilvelmor-updates.example/v.deb", nullptr},
        {"https://velmor-updates.example", "https://velmor-updates.example.evil.example/v.deb", nullptr},
        {"https://velmor-updates.example", "https://203.0.113.9/v.deb", nullptr},
        {"https://velmor-updates.example", "file:///etc/passwd", nullptr},
        {"https://203.0.113.9", "https://203.0.113.9/v.deb", "203.0.113.9"},
        {"https://203.0.113.9", "https://x.203.0.113.9/v.deb", nullptr},
        {"https://203.0.113.9", "http://203.0.113.9/v.deb", nullptr},
        {"http://127.0.0.1:8080", "http://127.0.0.1:9000/v.deb", "127.0.0.1"},
        {"http://127.0.0.1:8080", "https://127.0.0.1/v.deb", "127.0.0.1"},
        {"http://127.0.0.1:8080", "http://localhost/v.deb", nullptr},
        {"http://127.0.0.1:8080", "https://velmor-updates.example/v.deb", nullptr},
        {"http://localhost:8080", "http://localhost/v.deb", "localhost"},
        {"http://[::1]:8080", "http://[::1]/v.deb", "::1"},
        {"", "https://velmor-updates.example/v.deb", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " offers " + c.url);
        launcher.urls.clear();
        UpdateOffer offer(manifest(c.url), InstallerPlatform::Windows, QUrl(QString::fromUtf8(c.service)), &launcher);
        EXPECT_EQ(offer.installerHost(), c.host ? QString::fromUtf8(c.host) : QString());
        awaitTask(offer.downloadOnTap());
        if (c.host) {
            EXPECT_EQ(launcher.urls.size(), 1);
            EXPECT_FALSE(offer.isOpen());
        } else {
            EXPECT_TRUE(launcher.urls.isEmpty());
            EXPECT_EQ(offer.errorText(), QStringLiteral("Ошибка: недопустимый адрес загрузки"));
            EXPECT_TRUE(offer.isOpen());
        }
    }
}

TEST_F(UpdateOfferTest, LauncherFailuresStayInTheDialog)
{
    struct Case {
        std::string failure;
        QString errorText;
    };
    const Case cases[] = {
        {"SocketException: connection refused", UpdateOffer::noNetworkText},
        {"no handler for this address", QStringLiteral("Ошибка: no handler for this address")},
    };
    for (const auto& c : cases) {
        launcher.failure = c.failure;
        UpdateOffer offer(manifest("https://example.org/setup.exe"), InstallerPlatform::Windows, service, &launcher);
        awaitTask(offer.downloadOnTap());
        EXPECT_EQ(offer.errorText(), c.errorText);
        EXPECT_FALSE(offer.busy());
        EXPECT_TRUE(offer.isOpen());

        // Another press clears the error while it runs.
        launcher.failure.clear();
        awaitTask(offer.downloadOnTap());
        EXPECT_FALSE(offer.isOpen());
    }
}

} // namespace
