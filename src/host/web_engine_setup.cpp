#include "host/web_engine_setup.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>

namespace velmor {

void prepareWebEngine()
{
#ifdef Q_OS_UNIX
    // Chromium refuses to start its sandbox as root (containers, kiosk boxes). The page it
    // shows is the bundled instruction page and every other address is refused, so there
    // it runs without the sandbox rather than not at all.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    // All Qt WebEngine needs before the application object is a shared OpenGL context,
    // which this attribute asks of Qt itself. The executable does not link Qt WebEngine:
    // its QML module loads with the instruction page, so the libraries of a whole
    // browser are neither loaded nor relocated at every start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace velmor
