// Not a test: renders the home screen in its main states to PNGs for a look.
//   home_gallery OUT_DIR [--width=1920 --height=1080]
// Uses the bundled catalog beside the executable; the error state uses a dead address.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "host/velmor_app.h"
#include "ui/home_screen_state.h"
#include "ui/qml_types.h"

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

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A fresh preference store: the pictures show the defaults, and the user's store is untouched.
    QTemporaryDir settingsDir;
    qputenv("VELMOR_SETTINGS_FILE", settingsDir.filePath(QStringLiteral("prefs.ini")).toUtf8());
    QGuiApplication qapp(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
    velmor::registerQmlTypes();

    const QStringList args = qapp.arguments().mid(1);
    const QDir out(args.value(0, QStringLiteral("/tmp")));
    velmor::HostOptions options = velmor::parseHostOptions(args);
    const QString size = QStringLiteral("%1x%2").arg(options.width).arg(options.height);
    auto path = [&](const char* name) { return out.filePath(QStringLiteral("home-%1-%2.png").arg(name, size)); };

    {
        velmor::VelmorApp app(options);
        [](velmor::VelmorApp& a) -> QCoro::Task<> { co_await a.start(); }(app);
        QTest::qWait(100);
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
    }
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        options.serviceUrl = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        velmor::VelmorApp app(options);
        [](velmor::VelmorApp& a) -> QCoro::Task<> { co_await a.start(); }(app);
        QTest::qWait(100);
        auto* window = qobject_cast<QQuickWindow*>(app.qmlEngine()->rootObjects().value(0));
        if (!window || !waitLoaded(*app.home()))
            return 1;
        grab(*window, path("error"));
    }
    return 0;
}
