// The Qt Quick engine of the Windows host, run here through the same engine interface.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "host/windows/qt_quick_engine.h"

using velmor::host::EngineProject;
using velmor::host::QtQuickEngine;

namespace {

EngineProject projectWithQml(const QTemporaryDir& dir, const QByteArray& qml)
{
    const QString path = dir.filePath("Main.qml");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(qml);
    EngineProject project;
    project.entryPoint = QUrl::fromLocalFile(path).toString().toStdString();
    project.entryPointArguments = {"--width=800", "Кино"};
    return project;
}

} // namespace

TEST(QtQuickEngine, ViewReportsItsNextFrameOnce)
{
    QTemporaryDir dir;
    QtQuickEngine engine;
    auto controller = engine.createViewController(
        640, 360, projectWithQml(dir, "import QtQuick\nRectangle { color: \"#0F172A\"; "
                                      "property var args: entryPointArguments }\n"));
    ASSERT_TRUE(controller);
    EXPECT_TRUE(controller->hasEngine());
    EXPECT_NE(controller->viewWindow(), nullptr);
    EXPECT_EQ(controller->pluginRegistrar("UrlLauncherPlugin")->name(), "UrlLauncherPlugin");

    int frames = 0;
    controller->setNextFrameCallback([&frames] { ++frames; });
    controller->forceRedraw();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames > 0; }, 10000));
    // One call per callback set: the frames drawn in between call nothing, so the second
    // callback brings the count to exactly 2.
    controller->forceRedraw();
    controller->setNextFrameCallback([&frames] { frames += 1; });
    controller->forceRedraw();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frames >= 2; }, 10000));
    EXPECT_EQ(frames, 2);
}

TEST(QtQuickEngine, BrokenAppGivesNoController)
{
    QTemporaryDir dir;
    QtQuickEngine engine;
    EXPECT_EQ(engine.createViewController(640, 360, projectWithQml(dir, "import QtQuick\nRectangle {")), nullptr);
}
