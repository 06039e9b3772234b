#pragma once
// The whole app started as the executable starts it, for the tests that drive its window.

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "host/velmor_app.h"
#include "support/await_task.h"

namespace velmor::test {

// The process side, before each start: the settings file in dir and no engine module (the
// app's road without an engine). The style, font and QML types are set up once, by the
// test program's main (app_qt_main.cpp).
inline void prepareAppProcess(const QTemporaryDir& dir)
{
    qputenv("VELMOR_SETTINGS_FILE", dir.filePath(QStringLiteral("prefs.ini")).toUtf8());
    qputenv("VELMOR_ENGINE_MODULE", dir.filePath(QStringLiteral("none.so")).toUtf8());
}

// Starts the app with options into app and returns its window, shown and active; null, with
// the test failed, when it does not get there. `prepare` sees the app before its start.
inline QQuickWindow* startApp(std::unique_ptr<VelmorApp>& app, const HostOptions& options,
                              const std::function<void(VelmorApp&)>& prepare = {})
{
    app = std::make_unique<VelmorApp>(options);
    if (prepare)
        prepare(*app);
    if (!awaitTask(app->start())) {
        ADD_FAILURE() << "the app did not start";
        return nullptr;
    }
    auto* window = qobject_cast<QQuickWindow*>(app->qmlEngine()->rootObjects().value(0));
    if (!window) {
        ADD_FAILURE() << "the app has no window";
        return nullptr;
    }
    window->requestActivate();
    if (!QTest::qWaitForWindowActive(window)) {
        ADD_FAILURE() << "the app's window did not become active";
        return nullptr;
    }
    return window;
}

} // namespace velmor::test
