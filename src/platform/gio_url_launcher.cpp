#include "platform/gio_url_launcher.h"

namespace velmor {

QCoro::Task<bool> GioUrlLauncher::openExternal(QUrl url, QString appId, QString mimeType)
{
    Q_UNUSED(url);
    Q_UNUSED(appId);
    Q_UNUSED(mimeType);
    co_return false;
}

} // namespace velmor
