/*
 * Decides which links may leave the app and passes them to the launcher or the clipboard. open
 * accepts a magnet link, normalized first, a local http stream or the one allowed TorrServer
 * stream; copyMagnet copies only text that reads as a magnet link. Either collaborator may be
 * null.
 */
#include "ui/link_handoff.h"

#include <exception>

#include "core/magnet_link.h"
#include "platform/clipboard.h"
#include "platform/debug_log.h"
#include "platform/url_launcher.h"

namespace velmor {
namespace {

// (Not QStringLiteral: GCC 12 cannot compile it inside a coroutine.)
void logLine(const char* text, const QString& detail)
{
    debugLog(QString::fromUtf8(text) + detail);
}

} // namespace

LinkHandoff::LinkHandoff(UrlLauncher* launcher, Clipboard* clipboard)
    : m_launcher(launcher)
    , m_clipboard(clipboard)
{
}

std::optional<QString> LinkHandoff::magnetUri(const QString& link)
{
    const std::optional<std::string> uri = normalizedMagnet(link.toStdString());
    if (!uri)
        return std::nullopt;
    return QString::fromStdString(*uri);
}

bool LinkHandoff::isLocalStream(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("http")
           && (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost"));
}

bool LinkHandoff::isStream(const QUrl& url) const
{
    // The allowed stream must match exactly; while none is set, no valid URL equals it.
    return isLocalStream(url) || (url.isValid() && url == m_torrServerStream);
}

bool LinkHandoff::copyMagnet(const QString& magnet)
{
    // Copies the text as given, not its normalized form; without a clipboard it still reports
    // success.
    if (!magnetUri(magnet))
        return false;
    if (!m_clipboard)
        return true;
    try {
        m_clipboard->setText(magnet);
    } catch (...) {
        // The toast tells the user all the same.
    }
    return true;
}

QCoro::Task<bool> LinkHandoff::open(QString url, QString appId, QString mimeType)
{
    const std::optional<QString> uri = magnetUri(url);
    // A magnet link is parsed from its normalized form, anything else strictly as received.
    const QUrl parsed(uri ? *uri : url, QUrl::StrictMode);
    if (!uri && !isStream(parsed)) {
        logLine("[watch] refused to open a link that is neither a magnet nor a local stream: ", url);
        co_return false;
    }
    if (!m_launcher)
        co_return false;
    try {
        // A launcher exception is logged and reported as false, like a refusal.
        co_return co_await m_launcher->openExternal(parsed, appId, mimeType);
    } catch (const std::exception& e) {
        logLine("[watch] launcher failed: ", QString::fromUtf8(e.what()));
        co_return false;
    }
}

} // namespace velmor
