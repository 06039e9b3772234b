#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include "host/font_warm_up.h"
#include "host/gui_setup.h"
#include "host/host_options.h"
#include "host/startup_heap.h"
#include "host/velmor_app.h"
#include "host/web_engine_setup.h"
#include "ui/dpad/key_repeat_marker.h"

Q_IMPORT_QML_PLUGIN(VelmorPlugin)

int main(int argc, char* argv[])
{
    velmor::reserveStartupHeap();   // first: nearly all of the start's allocations come after it
    const std::jthread fontconfig = velmor::warmUpFontconfig();
    const velmor::BenchSwitches bench = velmor::readBenchSwitches();
    if (!bench.skipWebEngineInit)
        velmor::prepareWebEngine();   // before the application object, as Qt WebEngine asks
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("velmor"));
    QGuiApplication::setOrganizationName(QStringLiteral("velmor"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("VELMOR"));
    velmor::setUpGui();
    // X11 repeats a held key as release/press pairs that Qt does not always mark.
    velmor::KeyRepeatMarker x11Repeats;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        app.installEventFilter(&x11Repeats);

    velmor::VelmorApp velmorApp(velmor::parseHostOptions(app.arguments().mid(1)));
    velmorApp.setEngineConfig(velmor::engineConfigFromEnvironment());
    velmorApp.setBenchSwitches(bench);
    return velmorApp.exec();
}
