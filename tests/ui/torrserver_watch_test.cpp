// Watch through a TorrServer: the variants screen's state against a fake TorrServer on
// loopback that speaks the public API and serves its files from memory.
#include <gtest/gtest.h>

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTemporaryDir>

#include "platform/clipboard.h"
#include "platform/host_channel.h"
#include "platform/preference_store.h"
#include "platform/url_launcher.h"
#include "support/await_task.h"
#include "support/fake_torrserver.h"
#include "support/log_capture.h"
#include "support/qt_print.h"
#include "support/wait_until.h"
#include "ui/variants_screen_state.h"

using velmor::VariantsScreenState;
using velmor::test::awaitTask;
using velmor::test::FakeTorrServer;
using velmor::test::LogCapture;
using velmor::test::waitUntil;

namespace {

// The magnet carries the hash in upper case. The stream URLs expected below use the lower-case
// form in hash.
const QString magnet = QStringLiteral("magnet:?xt=urn:btih:0123456789ABCDEF0123456789ABCDEF01234567&dn=Show");
const std::string hash = "0123456789abcdef0123456789abcdef01234567";
// The one toast every TorrServer failure case expects, alongside the magnet being copied.
const QString torrServeToast = QStringLiteral(
    "Для просмотра нужен TorrServe (не найден). magnet скопирован — установите TorrServe MatriX и повторите.");

// Records each URL the state asks to open, fully encoded, and reports success at once, so nothing
// outside the test is started.
class RecordingLauncher : public velmor::UrlLauncher {
public:
    QCoro::Task<bool> openExternal(QUrl url, QString, QString) override
    {
        urls << url.toString(QUrl::FullyEncoded);
        co_return true;
    }
    QStringList urls;
};

class RecordingClipboard : public velmor::Clipboard {
public:
    void setText(const QString& text) override { texts << text; }
    QStringList texts;
};

// Deterministic content: byte i is seed + i % 251, so a range read at any offset can be matched
// exactly against bytesOf().
std::string bytes(std::size_t size, char seed)
{
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(seed + i % 251);
    return data;
}

// An address where nothing answers: a port that was free a moment ago.
QString deadAddress()
{
    // The probe listens on a free local port and closes when it goes out of scope, so the returned
    // address normally refuses connections.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

class TorrServerWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<velmor::PreferenceStore>(dir.filePath("prefs.ini"));
    }

    // A null engine removes the preference so the "absent" case is real. sync() writes the file
    // before the next state reads it.
    void point(const QString& address, const char* engine = nullptr)
    {
        store->writeString(velmor::prefs::torrServerUrl, address);
        if (engine)
            store->writeString(velmor::prefs::engine, QString::fromUtf8(engine));
        else
            store->remove(velmor::prefs::engine);
        store->sync();
    }

    std::unique_ptr<VariantsScreenState> makeState()
    {
        // The title and poster end up in the add request, whose body the first test matches word
        // for word.
        velmor::Torrent record;
        record.title = "Шоу";
        record.posterUrl = "https://image.example/p.jpg";
        velmor::TorrentVariant variant;
        variant.magnet = magnet.toStdString();
        record.variants.push_back(variant);

        velmor::VariantsDeps deps;
        deps.store = store.get();
        deps.launcher = &launcher;
        deps.clipboard = &clipboard;
        deps.host = &host;
        deps.network = &network;
        // Short waits: the rules are the same, the test does not sit out a minute.
        deps.timings.metadataPoll = std::chrono::milliseconds(20);
        deps.timings.metadataLimit = std::chrono::milliseconds(1500);
        deps.timings.feeder = std::chrono::milliseconds(50);
        deps.timings.readyAfter = std::chrono::milliseconds(3000);
        deps.timings.limit = std::chrono::milliseconds(10000);
        auto state = std::make_unique<VariantsScreenState>(std::move(record), deps);
        // Toasts are collected by the fixture; each test clears the list when it runs several
        // cases.
        QObject::connect(state.get(), &VariantsScreenState::toastRequested,
                         [this](const QString& text) { toasts << text; });
        return state;
    }

    // Drives the watch coroutine to completion, failing if it takes longer than 30 s.
    void watch(VariantsScreenState& state) { awaitTask(state.watch(magnet), std::chrono::seconds(30)); }

    std::string streamUrl(const FakeTorrServer& server, const std::string& name, int index) const
    {
        // File indexes count every file from 1 in order, video or not: show.mkv is 1, and
        // Show.S01E02.mp4 is 3 because notes.txt takes 2.
        return server.baseUrl() + "/stream/" + name + "?link=" + hash + "&index=" + std::to_string(index) + "&play";
    }

    QTemporaryDir dir;
    std::unique_ptr<velmor::PreferenceStore> store;
    RecordingLauncher launcher;
    RecordingClipboard clipboard;
    velmor::HostChannel host;   // no handler, as on the desktop
    QNetworkAccessManager network;
    QStringList toasts;
};

} // namespace

TEST_F(TorrServerWatchTest, OneFileStreamsFromTorrServerToThePlayer)
{
    // Only the mkv counts as a video file, so no episode dialog appears and it plays straight
    // away.
    FakeTorrServer server({{"Show/show.mkv", bytes(300 * 1024, 'a')}, {"Show/cover.jpg", "jpeg"}});
    point(QString::fromStdString(server.baseUrl()));
    LogCapture log;
    auto state = makeState();
    watch(*state);

    ASSERT_EQ(launcher.urls, QStringList{QString::fromStdString(streamUrl(server, "show.mkv", 1))});
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(clipboard.texts.isEmpty());
    EXPECT_FALSE(state->preparing());
    EXPECT_GT(state->seeds(), 0) << "the overlay showed TorrServer's figures";

    const std::vector<std::string> requests = server.requests();
    ASSERT_GE(requests.size(), 4u);
    // The expected order: a GET /echo probe comes first, then the add with save_to_db false. The
    // body is matched only as a prefix, so later fields may follow.
    EXPECT_EQ(requests[0], "GET /echo");
    EXPECT_EQ(requests[1].rfind("POST /torrents {\"action\":\"add\",\"link\":\"" + magnet.toStdString()
                                    + "\",\"title\":\"Шоу\",\"poster\":\"https://image.example/p.jpg\",\"save_to_db\":false}", 0),
              0u);
    // The preload of the chosen file may come at any point after the add, so it is searched for
    // rather than indexed.
    const std::string preload = "GET /stream/show.mkv?link=" + hash + "&index=1&preload";
    EXPECT_NE(std::find(requests.begin(), requests.end(), preload), requests.end());

    // The address the player gets serves the file's bytes by range.
    QNetworkRequest request(QUrl(launcher.urls[0]));
    request.setRawHeader("Range", "bytes=1000-1999");
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    awaitTask(qCoro(reply.get()).waitForFinished());
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
    EXPECT_EQ(reply->readAll().toStdString(), server.bytesOf(1).substr(1000, 1000));
}

TEST_F(TorrServerWatchTest, SeveralEpisodesAskTheUserFirst)
{
    FakeTorrServer server({{"Show/Show.S01E01.mkv", bytes(1000, 'a')},
                           {"Show/notes.txt", "text"},
                           {"Show/Show.S01E02.mp4", bytes(1000, 'b')}});
    point(QString::fromStdString(server.baseUrl()), "torrserve");
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "second episode");
        launcher.urls.clear();
        auto state = makeState();
        // The task is held rather than awaited, so the test can answer the episode dialog while
        // watch() is still running.
        auto running = state->watch(magnet);
        // notes.txt is not a video file, so the dialog lists two episodes.
        ASSERT_TRUE(waitUntil([&] { return state->episodes().size() == 2; }, std::chrono::seconds(20)));
        EXPECT_FALSE(state->preparing()) << "the dialog stands alone";
        const QVariantMap second = state->episodes()[1].toMap();
        EXPECT_EQ(second.value("label").toString(), QStringLiteral("Серия 2 (S01E02) - Шоу"));
        EXPECT_EQ(second.value("fileIndex").toInt(), 3);
        if (cancel)
            state->cancelEpisode();
        else
            state->chooseEpisode(3);
        awaitTask(std::move(running), std::chrono::seconds(30));
        // Cancelling opens nothing; choosing index 3 opens that file's stream URL. Neither raises
        // a toast.
        EXPECT_EQ(launcher.urls, cancel ? QStringList{} : QStringList{QString::fromStdString(streamUrl(server, "Show.S01E02.mp4", 3))});
        EXPECT_TRUE(toasts.isEmpty());
        EXPECT_FALSE(state->preparing());
    }
}

TEST_F(TorrServerWatchTest, FailuresCopyTheMagnetAndNameTheStep)
{
    // Each fault must end the same way: one toast, the magnet copied, nothing launched, and
    // exactly one log line naming the failed step.
    const struct {
        const char* name;
        FakeTorrServer::Fault fault;
        bool login;
        QString logLine;   // the start of the line
    } cases[] = {
        {"metadata never arrives", FakeTorrServer::Fault::MetadataNeverArrives, false,
         QStringLiteral("[watch] TorrServer failed at get: раздача не отвечает (60с)")},
        {"login refused", FakeTorrServer::Fault::None, true, QStringLiteral("[watch] TorrServer failed at add: HTTP 401")},
        {"broken JSON", FakeTorrServer::Fault::BrokenJson, false,
         QStringLiteral("[watch] TorrServer failed at add: the answer is not valid JSON")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTorrServer server({{"film.mkv", "data"}});
        server.setFault(c.fault);
        if (c.login)
            server.requireLogin("admin", "secret");
        point(QString::fromStdString(server.baseUrl()));
        toasts.clear();
        clipboard.texts.clear();
        launcher.urls.clear();
        LogCapture log;
        auto state = makeState();
        watch(*state);
        EXPECT_EQ(toasts, QStringList{torrServeToast});
        EXPECT_EQ(clipboard.texts, QStringList{magnet});
        EXPECT_TRUE(launcher.urls.isEmpty());
        EXPECT_FALSE(state->preparing());
        EXPECT_EQ(log.linesStartingWith(c.logLine).size(), 1) << log.lines().join('\n').toStdString();
    }
}

TEST_F(TorrServerWatchTest, EngineChoiceByPreferenceAndTorrServer)
{
    FakeTorrServer server({{"film.mkv", bytes(4096, 'f')}});
    const QString up = QString::fromStdString(server.baseUrl());
    // A second, refusing address, so each case can point the preference at a live or dead
    // TorrServer.
    const QString down = deadAddress();
    enum class Road { TorrServer, Builtin, Clipboard };
    // With no engine set, TorrServer is used if it answers and the built-in road otherwise.
    // "torrserve" with TorrServer down copies the magnet instead. "embedded" always takes the
    // built-in road.
    const struct {
        const char* engine;   // pref_engine; null: absent
        bool torrServerUp;
        Road road;
    } cases[] = {
        {nullptr, true, Road::TorrServer},      {nullptr, false, Road::Builtin},
        {"torrserve", true, Road::TorrServer},  {"torrserve", false, Road::Clipboard},
        {"embedded", true, Road::Builtin},      {"embedded", false, Road::Builtin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.engine ? c.engine : "absent") + (c.torrServerUp ? " / up" : " / down"));
        point(c.torrServerUp ? up : down, c.engine);
        toasts.clear();
        clipboard.texts.clear();
        launcher.urls.clear();
        auto state = makeState();   // no engine: the built-in road says so and opens the magnet
        watch(*state);
        switch (c.road) {
        case Road::TorrServer:
            EXPECT_EQ(launcher.urls, QStringList{QString::fromStdString(streamUrl(server, "film.mkv", 1))});
            EXPECT_TRUE(toasts.isEmpty());
            break;
        case Road::Builtin:
            EXPECT_EQ(launcher.urls, QStringList{magnet});
            // The built-in road in this test has no engine, so it shows engineAbsentToast and
            // opens the magnet itself.
            EXPECT_EQ(toasts, QStringList{VariantsScreenState::engineAbsentToast});
            break;
        case Road::Clipboard:
            EXPECT_TRUE(launcher.urls.isEmpty());
            EXPECT_EQ(clipboard.texts, QStringList{magnet});
            EXPECT_EQ(toasts, QStringList{torrServeToast});
            break;
        }
    }
}
