// Not a test: renders the settings page and the update offer to PNGs for a look.
//   settings_gallery OUT_DIR --width=W --height=H
// Needs a catalog service address in VELMOR_SERVICE_URL (velmor-catalogd).
#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "host/gui_setup.h"
#include "host/host_options.h"
#include "host/velmor_app.h"
#include "host/web_engine_setup.h"
#include "platform/url_launcher.h"
#include "services/update_offer.h"
#include "services/velmor_updater.h"
#include "ui/home_screen_state.h"

// Links the statically built VelmorPlugin QML module into this program so the app's QML can import
// it without a plugin file on disk.
Q_IMPORT_QML_PLUGIN(VelmorPlugin)

namespace {

// Never answers, so an offer stays busy while it is drawn.
class SilentLauncher : public velmor::UrlLauncher {
public:
    // The coroutine waits on a timer this class never starts, so the returned task never completes
    // and any offer that calls it stays in its busy state while the gallery draws it.
    QCoro::Task<bool> openExternal(QUrl, QString, QString) override
    {
        co_await qCoro(&never, &QTimer::timeout);
        co_return true;
    }
    QTimer never;
};

// Depth-first search of the visual tree for the first item that has this objectName and is
// visible; returns null when none matches.
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name && item->isVisible())
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

} // namespace

int main(int argc, char* argv[])
{
    velmor::prepareWebEngine();
    QGuiApplication app(argc, argv);
    velmor::setUpGui();

    // The program name is dropped. The first argument is the output folder, or the current folder
    // when it is absent, and the rest go to the host option parser: `out --width=1280
    // --height=720` gives size "1280x720", which ends every file name.
    const QStringList args = app.arguments().mid(1);
    const QDir out(args.value(0, QStringLiteral(".")));
    velmor::HostOptions options = velmor::parseHostOptions(args.mid(1));
    const QString size = QStringLiteral("%1x%2").arg(options.width).arg(options.height);

    velmor::VelmorApp velmorApp(options);
    // An hour's start delay keeps the updater's own start check out of the way while the gallery
    // emits offers of its own.
    velmorApp.updater()->setLimits({.startDelay = std::chrono::hours(1)});
    // This runs on the first event-loop turn, once app.exec() is running. The coroutine lambda
    // captures nothing and takes out and size by value, so they live in its frame after this outer
    // lambda returns. velmorApp is passed by reference and lives until exec() returns.
    QTimer::singleShot(0, [&] {
        [](velmor::VelmorApp& a, QDir out, QString size) -> QCoro::Task<> {
            co_await a.start();
            auto* window = qobject_cast<QQuickWindow*>(a.qmlEngine()->rootObjects().value(0));
            auto* pages = window->findChild<QObject*>(QStringLiteral("pages"));
            // Waits 400 ms for the scene to settle, then saves the grabbed window as NAME_WxH.png
            // in the output folder.
            auto shot = [&](const QString& name) {
                QTest::qWait(400);
                window->grabWindow().save(out.filePath(name + QLatin1Char('_') + size + QStringLiteral(".png")));
            };
            // currentItem is read again after openSettings so that settings is the page just
            // pushed, not the home page.
            auto* home = pages->property("currentItem").value<QQuickItem*>();
            QMetaObject::invokeMethod(home, "openSettings");
            auto* settings = pages->property("currentItem").value<QQuickItem*>();
            shot(QStringLiteral("settings_collapsed"));
            QMetaObject::invokeMethod(settings->property("state").value<QObject*>(), "toggleCategoriesExpanded");
            shot(QStringLiteral("settings_expanded"));
            // Opens the sort dropdown by calling activate on it; the Escape below closes it before
            // the offers are shown.
            QMetaObject::invokeMethod(findItem(window->contentItem(), QStringLiteral("sortDropdown")), "activate");
            shot(QStringLiteral("settings_dropdown"));
            QTest::keyClick(window, Qt::Key_Escape);

            SilentLauncher launcher;
            // Builds an offer with this version name and download address and emits it through the
            // updater's offers as the update check would. With press set, download starts at once;
            // with the SilentLauncher a valid address stays busy, and a non-http one shows the
            // dialog's error.
            auto offer = [&](const char* name, const char* url, bool press) {
                velmor::UpdateManifest manifest;
                manifest.versionCode = 2277;
                manifest.versionName = name;
                manifest.urlExe = url;
                auto* o = new velmor::UpdateOffer(manifest, velmor::InstallerPlatform::Windows,
                                                  QUrl(QStringLiteral("https://velmor.example")), &launcher);
                emit a.updater()->offers()->offered(o);
                if (press)
                    o->download();
                return o;
            };
            const struct {
                const char* file;
                const char* name;
                const char* url;
                bool press;
            } dialogs[] = {
                {"update_dialog", "2.4.37", "https://velmor.example/setup.exe", false},
                {"update_dialog_no_name", "", "https://velmor.example/setup.exe", false},
                {"update_dialog_busy", "2.4.37", "https://velmor.example/setup.exe", true},
                {"update_dialog_error", "2.4.37", "file:///etc/passwd", true},
            };
            // One shot per case. Each offer is closed and scheduled for deletion before the next,
            // so only one dialog is on screen in each picture.
            for (const auto& d : dialogs) {
                velmor::UpdateOffer* o = offer(d.name, d.url, d.press);
                shot(QString::fromLatin1(d.file));
                o->close();
                o->deleteLater();
            }
            // Ends app.exec() after the last shot, so main returns 0.
            QCoreApplication::exit(0);
        }(velmorApp, out, size);
    });
    return app.exec();
}
