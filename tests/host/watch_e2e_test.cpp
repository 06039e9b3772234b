// Watch end to end on the bundled catalog, with keys only: the embedded service's demo
// release, the built-in engine, the streaming overlay, and a test player registered as the
// desktop's default video application that receives the local URL. The URL serves the clip's
// bytes, and mpv plays it headless to its end.
#include <iostream>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "engine/support/http_fetch.h"
#include "host/velmor_app.h"
#include "platform/preference_store.h"
#include "services/search_api.h"
#include "support/await_task.h"
#include "support/fake_torrserver.h"
#include "ui/home_screen_state.h"

namespace velmor::test {
namespace {

using namespace std::chrono_literals;

bool writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

class WatchEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // GIO reads the XDG folders once per process: the test player and its association
        // live in one folder for every test of this program.
        static QTemporaryDir desktop;
        ASSERT_TRUE(desktop.isValid());
        const QString received = desktop.filePath("received-url");
        QFile::remove(received);
        m_received = received;
        // The test player: writes the URL it was given and ends.
        const QString player = desktop.filePath("test-player.sh");
        ASSERT_TRUE(writeFile(player, "#!/bin/sh\nprintf '%s' \"$1\" > '" + received.toUtf8() + "'\n"));
        QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(writeFile(desktop.filePath("data/applications/velmor-test-player.desktop"),
                              "[Desktop Entry]\nType=Application\nName=VELMOR test player\nExec=" + player.toUtf8()
                                  + " %u\nMimeType=video/x-matroska;video/mp4;\nNoDisplay=true\n"));
        ASSERT_TRUE(writeFile(desktop.filePath("config/mimeapps.list"),
                              "[Default Applications]\nvideo/x-matroska=velmor-test-player.desktop\n"
                              "video/mp4=velmor-test-player.desktop\n"));
        qputenv("XDG_DATA_HOME", desktop.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", desktop.filePath("config").toUtf8());
        // The clips are made once per change of their recipes and kept in the build folder.
        qputenv("XDG_CACHE_HOME", VELMOR_BINARY_DIR "/test-app-cache");
        qunsetenv("VELMOR_SERVICE_URL");
        qputenv("VELMOR_SETTINGS_FILE", m_dir.filePath("prefs.ini").toUtf8());
        writePreferences(PreferenceStore(m_dir.filePath("prefs.ini")));
        // The stream goes to the desktop's handler for its type, not to the in-app player.
        PreferenceStore(m_dir.filePath("prefs.ini")).writeString(prefs::watchAction, QStringLiteral("system"));

        m_app = std::make_unique<VelmorApp>(HostOptions{});
        ASSERT_TRUE(awaitTask(m_app->start(), 60s));
        ASSERT_NE(m_app->engine(), nullptr) << "the engine module did not load";
        m_window = qobject_cast<QQuickWindow*>(m_app->qmlEngine()->rootObjects().value(0));
        ASSERT_NE(m_window, nullptr);
        m_window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
    }

    // No engine chosen, as on a fresh install; the TorrServer address names a port where
    // nothing answers, so Watch takes the built-in engine.
    virtual void writePreferences(PreferenceStore store)
    {
        store.writeString(prefs::torrServerUrl, deadAddress());
        store.sync();
    }

    static QString deadAddress()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    }

    // Keys only: the demo release in the first video category, then Watch.
    void pressWatchOnTheDemo()
    {
        // Without ffmpeg at build time the demo clips are made on first start; until then
        // searches answer without them. Wait for them through the embedded service.
        const QString search = m_app->search()->requestUrl(QString(), QStringLiteral("seeds"), QString()).toString();
        const auto demoListed = [&] {
            auto pending = fetchAsync(search);
            return await(pending, 60000) && pending.get().body.find("Демо-ролик") != std::string::npos;
        };
        ASSERT_TRUE(waitUntil(demoListed, 600000)) << "no demo releases from " << search.toStdString();

        // Sidebar: the first video category, shown on its own; its first tile is the demo.
        ASSERT_TRUE(waitUntil([&] { return focusedLabel() == QStringLiteral("Зарубежные фильмы"); }, 60000));
        key(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !m_app->home()->loading(); }, 60000));
        key(Qt::Key_Right);
        ASSERT_TRUE(waitUntil([&] { return !focusedTitle().isEmpty(); }));
        ASSERT_EQ(focusedTitle(), QStringLiteral("Демо-ролик: испытательная таблица"));
        key(Qt::Key_Return);

        // The variants screen: down to Watch.
        ASSERT_TRUE(waitUntil([&] { return find("watchButton") && find("watchButton")->isVisible(); }));
        // Nothing takes the focus when the screen opens: the first Down lands on the chosen
        // variant card, then the next card, then Watch.
        for (const char* next : {"variantCard0", "variantCard1", "watchButton"}) {
            key(Qt::Key_Down);
            ASSERT_EQ(focused(), find(next)) << next;
        }
        key(Qt::Key_Return);
    }

    // The URL the test player was given; empty when none came within the bound.
    QString receivedUrl(std::chrono::milliseconds bound)
    {
        if (!waitUntil([&] { return QFile::exists(m_received) && QFileInfo(m_received).size() > 0; }, int(bound.count())))
            return {};
        QFile receivedFile(m_received);
        return receivedFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(receivedFile.readAll()) : QString();
    }

    static QString demoClipPath()
    {
        for (const QString root : {QCoreApplication::applicationDirPath() + "/data/demo", QStringLiteral(VELMOR_BINARY_DIR "/test-app-cache")}) {
            QDirIterator it(root, {"velmor-demo-table-720p.mkv"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (!path.contains(".partial-"))
                    return path;
            }
        }
        return {};
    }

    // mpv plays the URL headless to its end while the event loop runs.
    static void playsToTheEnd(const QString& url)
    {
        QProcess mpv;
        mpv.start("mpv", {"--no-config", "--vo=null", "--ao=null", "--really-quiet", url});
        ASSERT_TRUE(mpv.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return mpv.state() == QProcess::NotRunning; }, 120000));
        EXPECT_EQ(mpv.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(mpv.exitCode(), 0) << mpv.readAllStandardError().toStdString();
    }

    void key(Qt::Key k) { QTest::keyClick(m_window, k); }
    QQuickItem* focused() const { return m_window->activeFocusItem(); }
    QString focusedLabel() const { return focused() ? focused()->property("label").toString() : QString(); }
    QString focusedTitle() const
    {
        return focused() ? focused()->property("item").toMap().value(QStringLiteral("title")).toString() : QString();
    }
    // Pages pushed on the StackView are its visual children, not QObject children of the
    // window's content item: search the visual tree.
    QQuickItem* find(const QString& name) const { return search(m_window->contentItem(), name); }
    static QQuickItem* search(QQuickItem* item, const QString& name)
    {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem* found = search(child, name))
                return found;
        }
        return nullptr;
    }

    QTemporaryDir m_dir;
    QString m_received;
    std::unique_ptr<VelmorApp> m_app;
    QQuickWindow* m_window = nullptr;
};

TEST_F(WatchEndToEnd, DemoReleasePlaysThroughTheBuiltInEngineAndTheDefaultPlayer)
{
    QElapsedTimer clock;
    clock.start();
    ASSERT_NO_FATAL_FAILURE(pressWatchOnTheDemo());
    const qint64 pressed = clock.elapsed();

    // The overlay shows while the stream buffers, then the player gets the URL.
    ASSERT_TRUE(waitUntil([&] { return find("streamingOverlay") && find("streamingOverlay")->isVisible(); }, 10000));
    const QString url = receivedUrl(120s);
    const qint64 handOver = clock.elapsed() - pressed;
    EXPECT_TRUE(url.startsWith("http://127.0.0.1:")) << url.toStdString();
    EXPECT_TRUE(url.endsWith("velmor-demo-table-720p.mkv")) << url.toStdString();
    EXPECT_FALSE(find("streamingOverlay")->isVisible());

    // The URL serves the clip as made at build time (or, without ffmpeg then, on first start).
    const QString clipPath = demoClipPath();
    QFile clip(clipPath);
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly)) << clipPath.toStdString();
    const QByteArray expected = clip.readAll();
    const Fetched whole = fetch(url);
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(whole.body.size(), std::size_t(expected.size()));
    EXPECT_TRUE(whole.body == expected.toStdString());

    ASSERT_NO_FATAL_FAILURE(playsToTheEnd(url));
    std::cout << "[ MEASURED ] Watch to hand-over " << handOver << " ms" << std::endl;
}

// The same fresh install with a TorrServer answering at its address: Watch hands the
// TorrServer's stream address to the player, and that address plays.
class WatchThroughTorrServer : public WatchEndToEnd {
protected:
    void writePreferences(PreferenceStore store) override
    {
        QFile clip(demoClipPath());
        std::string bytes = "not a clip";
        if (clip.open(QIODevice::ReadOnly))
            bytes = clip.readAll().toStdString();
        m_torrServer.reset(new FakeTorrServer({{"Demo/velmor-demo-table-720p.mkv", bytes}}));
        store.writeString(prefs::torrServerUrl, QString::fromStdString(m_torrServer->baseUrl()));
        store.sync();
    }

    std::unique_ptr<FakeTorrServer> m_torrServer;
};

TEST_F(WatchThroughTorrServer, AFreshInstallHandsTheTorrServerStreamToThePlayer)
{
    ASSERT_NO_FATAL_FAILURE(pressWatchOnTheDemo());
    const QString url = receivedUrl(60s);
    const QString streams = QString::fromStdString(m_torrServer->baseUrl()) + QStringLiteral("/stream/velmor-demo-table-720p.mkv?link=");
    EXPECT_TRUE(url.startsWith(streams)) << url.toStdString();
    EXPECT_TRUE(url.endsWith(QStringLiteral("&index=1&play"))) << url.toStdString();
    EXPECT_EQ(m_torrServer->requests().front(), "GET /echo");
    if (m_torrServer->bytesOf(1) != "not a clip")
        ASSERT_NO_FATAL_FAILURE(playsToTheEnd(url));
}

} // namespace
} // namespace velmor::test
