// Not a test: renders the home screen in its main states to PNGs for a look.
//   home_gallery OUT_DIR [--width=1920 --height=1080]
// Uses the bundled catalog beside the executable; the error state uses a dead address.
#include <functional>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "host/gui_setup.h"
#include "host/velmor_app.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "ui/home_screen_state.h"

Q_IMPORT_QML_PLUGIN(VelmorPlugin)

namespace {

bool waitLoaded(velmor::HomeScreenState& home)
{
    QSignalSpy finished(&home, &velmor::HomeScreenState::loadFinished);
    return !home.loading() || finished.wait(15'000);
}

void grab(QQuickWindow& window, const QString& path)
{
    QTest::qWait(300);   // posters fail, text settles
    window.grabWindow().save(path);
    qInfo().noquote() << "wrote" << path;
}

void keys(QQuickWindow& window, std::initializer_list<Qt::Key> list)
{
    for (Qt::Key k : list) {
        QTest::keyClick(&window, k);
        QTest::qWait(50);
    }
}

// A recogniser command that hears a few words and keeps listening.
QString listeningCommand(const QTemporaryDir& dir)
{
    const QString script = dir.filePath(QStringLiteral("hears.sh"));
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write("read s\n"
               "echo '{\"type\":\"result\",\"alternatives\":[\"Властелин колец\"],\"final\":false}'\n"
               "sleep 30\n");
    return QStringLiteral("/bin/sh ") + script;
}

// The dialogs and, narrower than 800, the two sheets; then the window resized across 800.
void grabDialogsAndSheets(QQuickWindow& window, velmor::HomeScreenState& home,
                          const std::function<QString(const char*)>& path)
{
    const bool portrait = window.width() < 800;
    if (portrait) {
        keys(window, {Qt::Key_Down, Qt::Key_Return});        // the title cell: menu sheet
        grab(window, path("menu-sheet"));
        keys(window, {Qt::Key_Escape, Qt::Key_Down});
        home.setGenreFilter(QStringLiteral("18"));
        keys(window, {Qt::Key_Return});                      // the filter bar: filter sheet
        grab(window, path("filter-sheet"));
        keys(window, {Qt::Key_Escape});
        grab(window, path("filter-badge"));
        home.resetFilters();
    }
    home.setSearchText(QStringLiteral("Матрица"));
    QObject* screen = window.findChild<QObject*>(QStringLiteral("pages"))->property("currentItem").value<QObject*>();
    QMetaObject::invokeMethod(screen, "openSearch");
    grab(window, path("search-dialog"));
    keys(window, {Qt::Key_Escape});
    home.startVoiceSearch();
    QTest::qWait(600);   // the recogniser starts and hears its words
    grab(window, path("listening-dialog"));
    keys(window, {Qt::Key_Escape});

    window.setWidth(portrait ? 1000 : 700);
    grab(window, path("resized"));
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A fresh preference store: the pictures show the defaults, and the user's store is untouched.
    QTemporaryDir settingsDir;
    qputenv("VELMOR_SETTINGS_FILE", settingsDir.filePath(QStringLiteral("prefs.ini")).toUtf8());
    QGuiApplication qapp(argc, argv);
    velmor::setUpGui();

    const QStringList args = qapp.arguments().mid(1);
    const QDir out(args.value(0, QStringLiteral("/tmp")));
    velmor::HostOptions options = velmor::parseHostOptions(args);
    const QString size = QStringLiteral("%1x%2").arg(options.width).arg(options.height);
    auto path = [&](const char* name) { return out.filePath(QStringLiteral("home-%1-%2.png").arg(name, size)); };
    {
        velmor::PreferenceStore store;
        store.writeString(velmor::prefs::speechCommand, listeningCommand(settingsDir));
        store.sync();
    }

    {
        velmor::VelmorApp app(options);
        if (!velmor::test::awaitTask(app.start()))
            return 1;
        auto* window = qobject_cast<QQuickWindow*>(app.qmlEngine()->rootObjects().value(0));
        auto& home = *app.home();
        if (!window || !waitLoaded(home))
            return 1;
        grab(*window, path("start"));

        home.setCategoryFilter(QStringLiteral("Наши фильмы"));
        waitLoaded(home);
        grab(*window, path("category"));

        home.setGenreFilter(QStringLiteral("18"));
        home.setMinRating(7.0);
        grab(*window, path("filtered"));

        home.resetFilters();
        home.toggleView();
        grab(*window, path("list"));
        home.toggleView();

        home.setCategoryFilter(QString());
        waitLoaded(home);
        grabDialogsAndSheets(*window, home, path);
    }
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        options.serviceUrl = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        velmor::VelmorApp app(options);
        if (!velmor::test::awaitTask(app.start()))
            return 1;
        auto* window = qobject_cast<QQuickWindow*>(app.qmlEngine()->rootObjects().value(0));
        if (!window || !waitLoaded(*app.home()))
            return 1;
        grab(*window, path("error"));
    }
    return 0;
}
