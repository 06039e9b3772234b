// How long the home screen needs to rebuild its content after a filter change, against the
// 16.7 ms budget of one frame at 60 Hz. Run on demand: content_rebuild_bench [ROUNDS]
//
// Two measurements over the bundled catalog's start page (the general feed plus five
// categories, at least 180 records):
//   state:  the C++ side of a filter change (filtering, the section plan, the row model),
//   frame:  a filter change up to the next rendered frame of the real window (offscreen),
//           next to a frame with no change as the baseline of this machine's renderer.
#include <algorithm>
#include <vector>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "host/gui_setup.h"
#include "host/velmor_app.h"
#include "ui/home_screen_state.h"

Q_IMPORT_QML_PLUGIN(VelmorPlugin)

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Alternates between two filter states so every round really changes the content.
void flip(velmor::HomeScreenState& home, int round)
{
    home.setSizeFilter(round % 2 == 0 ? QStringLiteral("2_5") : QStringLiteral("all"));
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settingsDir;
    qputenv("VELMOR_SETTINGS_FILE", settingsDir.filePath(QStringLiteral("prefs.ini")).toUtf8());
    QGuiApplication qapp(argc, argv);
    velmor::setUpGui();
    const int rounds = argc > 1 ? std::max(10, atoi(argv[1])) : 200;

    velmor::HostOptions options;
    options.width = 1920;
    options.height = 1080;
    velmor::VelmorApp app(options);
    [](velmor::VelmorApp& a) -> QCoro::Task<> { co_await a.start(); }(app);
    QTest::qWait(50);
    auto& home = *app.home();
    QSignalSpy finished(&home, &velmor::HomeScreenState::loadFinished);
    if (home.loading() && !finished.wait(15'000))
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(app.qmlEngine()->rootObjects().value(0));
    if (!window || home.itemCount() < 180) {
        qCritical() << "needs the bundled catalog with at least 180 records; got" << home.itemCount();
        return 1;
    }
    window->grabWindow();   // warm up: first frame, shaders, fonts

    std::vector<double> state;
    std::vector<double> frame;
    std::vector<double> idle;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        flip(home, i);
        state.push_back(timer.nsecsElapsed() / 1e6);
    }
    for (int i = 0; i < rounds / 4; ++i) {
        timer.start();
        window->grabWindow();
        idle.push_back(timer.nsecsElapsed() / 1e6);

        timer.start();
        flip(home, i);
        window->grabWindow();   // polish, layout, delegate creation and rendering
        frame.push_back(timer.nsecsElapsed() / 1e6);
    }

    const double budget = 1000.0 / 60.0;
    printf("records loaded: %d, rounds: %d (state), %d (frame)\n", home.itemCount(), rounds, rounds / 4);
    printf("%-34s %10s %12s\n", "measure", "median ms", "x budget");
    printf("%-34s %10.3f %12.3f\n", "state rebuild (C++)", median(state), median(state) / budget);
    printf("%-34s %10.3f %12.3f\n", "frame with filter change", median(frame), median(frame) / budget);
    printf("%-34s %10.3f %12.3f\n", "frame without change (baseline)", median(idle), median(idle) / budget);
    return 0;
}
