#include "host/web_engine_setup.h"

#include <unistd.h>

#include <QByteArray>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

namespace velmor {

void prepareWebEngine()
{
    if (qEnvironmentVariableIntValue("VELMOR_SKIP_WEBENGINE_INIT") == 1)
        return;
#ifdef Q_OS_UNIX
    // Chromium refuses to start its sandbox as root (containers, kiosk boxes). The page it
    // shows is the bundled instruction page and every other address is refused, so there
    // it runs without the sandbox rather than not at all.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    QtWebEngineQuick::initialize();
}

} // namespace velmor
