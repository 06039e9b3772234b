#pragma once

#include "platform/url_launcher.h"

namespace velmor {

// The desktop's URL launcher on GIO: the default application of the address's scheme or of
// the content type behind it, from the XDG associations.
class GioUrlLauncher : public UrlLauncher {
public:
    QCoro::Task<bool> openExternal(QUrl url, QString appId, QString mimeType) override;
};

} // namespace velmor
