#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include "host/velmor_app.h"
#include "support/await_task.h"
#include "support/http_test_server.h"
#include "support/log_capture.h"
#include "ui/home_screen_state.h"
#include "ui/qml_types.h"

Q_IMPORT_QML_PLUGIN(VelmorPlugin)

using velmor::test::awaitTask;
using velmor::test::HttpTestServer;
using velmor::test::LogCapture;

TEST(AppStart, WithoutTheEngineModuleTheHomeScreenStillLoads)
{
    QTemporaryDir dir;
    qputenv("VELMOR_SETTINGS_FILE", dir.filePath(QStringLiteral("prefs.ini")).toUtf8());
    qputenv("VELMOR_ENGINE_MODULE", dir.filePath(QStringLiteral("missing-engine.so")).toUtf8());
    QQuickStyle::setStyle(QStringLiteral("Material"));
    velmor::registerQmlTypes();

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
    EXPECT_TRUE(fallback[0].contains(QStringLiteral("missing-engine.so"))) << fallback[0].toStdString();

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
