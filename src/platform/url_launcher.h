#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace velmor {

// Opens an address in an external application. The answer is true when an application took
// it (the launch succeeded); no application for it, or a failed launch, is false.
// `appId` names a preferred application (a player or downloader choice, "system" for the
// desktop's default) and `mimeType` the kind of content behind the address ("" for none);
// an implementation uses them where its platform can.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual QCoro::Task<bool> openExternal(QUrl url, QString appId, QString mimeType) = 0;
};

} // namespace velmor
