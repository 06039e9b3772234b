#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <algorithm>

#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "app_start.h"
#include "host/velmor_app.h"
#include "support/await_task.h"
#include "support/http_test_server.h"
#include "services/search_api.h"
#include "support/log_capture.h"
#include "ui/home_screen_state.h"

Q_IMPORT_QML_PLUGIN(VelmorPlugin)

using velmor::test::awaitTask;
using velmor::test::HttpTestServer;
using velmor::test::LogCapture;

TEST(AppStart, WithoutTheEngineModuleTheHomeScreenStillLoads)
{
    QTemporaryDir dir;
    velmor::test::prepareAppProcess(dir);

    HttpTestServer server;
    server.respondWith(200, R"({"results":[{"title":"A"},{"title":"B"}]})");
    LogCapture log;

    velmor::HostOptions options;
    options.serviceUrl = QString::fromStdString(server.baseUrl());
    velmor::VelmorApp app(options);
    ASSERT_TRUE(awaitTask(app.start()));

    EXPECT_EQ(app.engine(), nullptr);
    const auto fallback = log.linesStartingWith(QStringLiteral("engine init failed (fallback): "));
    ASSERT_EQ(fallback.size(), 1);
    EXPECT_TRUE(fallback[0].contains(QStringLiteral("none.so"))) << fallback[0].toStdString();

    auto* window = qobject_cast<QQuickWindow*>(app.qmlEngine()->rootObjects().value(0));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("VELMOR"));
    EXPECT_EQ(window->width(), 1280);
    EXPECT_EQ(window->height(), 720);

    QSignalSpy loaded(app.home(), &velmor::HomeScreenState::loadFinished);
    ASSERT_TRUE(app.home()->hasFinishedLoad() || loaded.wait(10'000));
    EXPECT_EQ(app.home()->error(), QString());
    EXPECT_EQ(app.home()->itemCount(), 12);   // six requests, two records each
}

namespace {

// WCAG 2's contrast ratio between two colours: 1 (none) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// What a user sees of the theme: every text colour stands out from the colour it is written
// on (WCAG's 4.5:1 for body text), the window shows the theme's surface, and the controls
// (dialogs, menus, buttons) are the dark Material ones in the theme's colours.
TEST(AppStart, TheThemeKeepsTextReadableAndDressesTheWindowAndItsControls)
{
    QTemporaryDir dir;
    velmor::test::prepareAppProcess(dir);
    HttpTestServer server;
    server.respondWith(200, "{}");
    velmor::HostOptions options;
    options.serviceUrl = QString::fromStdString(server.baseUrl());
    velmor::VelmorApp app(options);
    ASSERT_TRUE(awaitTask(app.start()));
    auto* window = qobject_cast<QQuickWindow*>(app.qmlEngine()->rootObjects().value(0));
    ASSERT_NE(window, nullptr);
    auto* theme = window->property("theme").value<QObject*>();
    ASSERT_NE(theme, nullptr);
    auto colour = [theme](const char* role) { return theme->property(role).value<QColor>(); };

    const std::pair<const char*, const char*> textOn[] = {
        {"primary", "textOnPrimary"}, {"secondary", "textOnSecondary"}, {"surface", "textOnSurface"},
        {"error", "textOnError"}, {"background", "textOnBackground"},
    };
    for (const auto& [role, text] : textOn) {
        ASSERT_TRUE(colour(role).isValid() && colour(text).isValid()) << role;
        EXPECT_GE(contrastRatio(colour(text), colour(role)), 4.5) << text << " on " << role;
    }

    EXPECT_EQ(window->color(), colour("surface"));
    QObject* material = nullptr;
    for (QObject* child : window->children()) {
        if (QByteArray(child->metaObject()->className()).contains("MaterialStyle"))
            material = child;
    }
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->property("theme").toInt(), 1) << "Material.Dark";
    EXPECT_EQ(material->property("primary").value<QColor>(), colour("primary"));
    EXPECT_EQ(material->property("accent").value<QColor>(), colour("secondary"));
    EXPECT_EQ(material->property("background").value<QColor>(), colour("background"));
    EXPECT_EQ(material->property("foreground").value<QColor>(), colour("textOnBackground"));
}

TEST(AppStart, AWindowThatCannotBeCreatedEndsTheRunWithExitCode1)
{
    QTemporaryDir dir;
    // Without the engine module nothing in the start waits: it fails before the loop runs.
    velmor::test::prepareAppProcess(dir);
    const QString broken = dir.filePath(QStringLiteral("Broken.qml"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nWindow { this is not QML }\n");
    }
    HttpTestServer server;
    server.respondWith(200, "{}");

    velmor::HostOptions options;
    options.serviceUrl = QString::fromStdString(server.baseUrl());
    velmor::VelmorApp app(options);
    app.setRootDocument(QUrl::fromLocalFile(broken));
    // A lost exit would leave the loop running with no window: this bound ends it with 99.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    bound.start(10'000);
    EXPECT_EQ(app.exec(), 1);
    EXPECT_TRUE(app.qmlEngine()->rootObjects().isEmpty());
}

TEST(AppStart, TheBundledCatalogFillsEveryCategorySection)
{
    QTemporaryDir dir;
    velmor::test::prepareAppProcess(dir);
    qunsetenv("VELMOR_SERVICE_URL");

    // No service configured: the embedded catalog serves the data shipped beside the program.
    velmor::VelmorApp app{velmor::HostOptions{}};
    ASSERT_TRUE(awaitTask(app.start()));
    QSignalSpy loaded(app.home(), &velmor::HomeScreenState::loadFinished);
    ASSERT_TRUE(app.home()->hasFinishedLoad() || loaded.wait(10'000));
    ASSERT_EQ(app.home()->error(), QString());

    const auto& sections = app.home()->plan().sections;
    ASSERT_EQ(sections.size(), 6u);   // the top selection, then the five categories
    for (const auto& section : sections)
        EXPECT_EQ(section.records.size(), 25u) << section.title;
}

// A first start on a fresh cache: the demo's clips come with the app, so the start page holds
// the demo releases first at once, and nothing is made in the user's cache (no ffmpeg).
TEST(AppStart, AFreshStartShowsTheDemoReleasesFirstWithoutMakingClips)
{
    QTemporaryDir dir;
    velmor::test::prepareAppProcess(dir);
    qunsetenv("VELMOR_SERVICE_URL");
    const QString cache = dir.filePath(QStringLiteral("cache"));
    qputenv("XDG_CACHE_HOME", cache.toUtf8());
    velmor::HostOptions options;
    options.catalogPort = 0;
    options.demoSeederPort = 0;
    {
        velmor::VelmorApp app{options};
        ASSERT_TRUE(awaitTask(app.start()));
        QSignalSpy loaded(app.home(), &velmor::HomeScreenState::loadFinished);
        ASSERT_TRUE(app.home()->hasFinishedLoad() || loaded.wait(10'000));
        ASSERT_EQ(app.home()->error(), QString());
        // Each category section after the top selection opens with its demo release.
        ASSERT_EQ(app.home()->plan().sections.size(), 6u);
        std::vector<std::string> firsts;
        for (const auto& section : app.home()->plan().sections)
            firsts.push_back(section.records.empty() ? "" : app.home()->items()[section.records.front()].title);
        for (const char* title : {"Демо-ролик: испытательная таблица", "Демо-ролик: цветные полосы",
                                  "Демо-сериал: три серии", "Демо-мультфильм: игра «Жизнь»"})
            EXPECT_NE(std::find(firsts.begin() + 1, firsts.end(), title), firsts.end()) << title;
    }
    QDirIterator made(cache, {QStringLiteral("*.mkv"), QStringLiteral("*.mp4")}, QDir::Files,
                      QDirIterator::Subdirectories);
    EXPECT_FALSE(made.hasNext()) << made.next().toStdString();
    qunsetenv("XDG_CACHE_HOME");
}

// The embedded catalog keeps its address from one start to the next, so posters stay in the
// image cache and stored favorites keep theirs; a second app running at the same time takes
// another port and still works.
TEST(AppStart, TheEmbeddedCatalogKeepsItsAddressAcrossStarts)
{
    QTemporaryDir dir;
    velmor::test::prepareAppProcess(dir);
    qunsetenv("VELMOR_SERVICE_URL");

    // A port of its own, so that apps of other tests running meanwhile cannot hold it.
    velmor::HostOptions options;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        options.catalogPort = probe.serverPort();
    }
    QUrl first;
    {
        velmor::VelmorApp app{options};
        ASSERT_TRUE(awaitTask(app.start()));
        first = app.search()->baseUrl();
        ASSERT_EQ(first.port(), options.catalogPort);
        {
            velmor::VelmorApp beside{options};
            ASSERT_TRUE(awaitTask(beside.start()));
            const QUrl second = beside.search()->baseUrl();
            EXPECT_NE(second.port(), first.port());
            QSignalSpy loaded(beside.home(), &velmor::HomeScreenState::loadFinished);
            ASSERT_TRUE(beside.home()->hasFinishedLoad() || loaded.wait(10'000));
            EXPECT_EQ(beside.home()->error(), QString());
        }
    }
    velmor::VelmorApp again{options};
    ASSERT_TRUE(awaitTask(again.start()));
    EXPECT_EQ(again.search()->baseUrl(), first);
}
