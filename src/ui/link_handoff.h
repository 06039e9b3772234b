#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace velmor {

class Clipboard;
class UrlLauncher;

// What may leave the app from the variants screen, and how. Links come from the network and
// could name any scheme: only a magnet link, the engine's local stream, or the one TorrServer
// stream the screen prepared is handed to another app, and only a magnet link is copied.
class LinkHandoff {
public:
    // Either may be null: nothing opens, or copying is skipped.
    LinkHandoff(UrlLauncher* launcher, Clipboard* clipboard);

    // The link as a valid magnet URI (indexers send names with raw spaces and "|");
    // nothing when it does not read as a magnet link.
    static std::optional<QString> magnetUri(const QString& link);
    // The engine's local stream: plain http on this machine.
    static bool isLocalStream(const QUrl& url);

    // The TorrServer stream just prepared: the one remote address that may leave.
    void allowTorrServerStream(const QUrl& url) { m_torrServerStream = url; }
    // A stream a player may be given: a local one or the allowed TorrServer stream.
    bool isStream(const QUrl& url) const;

    // Copies a link that passed the magnet check; false (nothing copied) for any other text.
    bool copyMagnet(const QString& magnet);
    // Hands a magnet link or a stream to the app `appId` names; false when refused, when no
    // app took it, or when the launcher failed.
    QCoro::Task<bool> open(QString url, QString appId, QString mimeType);

private:
    UrlLauncher* m_launcher;
    Clipboard* m_clipboard;
    QUrl m_torrServerStream;
};

} // namespace velmor
