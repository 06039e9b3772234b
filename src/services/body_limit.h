#pragma once

#include <memory>

#include <QObject>
#include <QString>

class QNetworkReply;

namespace velmor {

// Caps the body of one network answer: the reply is aborted as soon as its declared
// Content-Length or the bytes it has buffered pass the cap, so a hostile or broken server
// cannot grow the app without bound. The limit is a child of the reply it watches.
class BodyLimit : public QObject {
public:
    static constexpr qint64 kSearchBytes = 16LL * 1024 * 1024;
    static constexpr qint64 kManifestBytes = 64LL * 1024;
    static constexpr qint64 kPosterBytes = 10LL * 1024 * 1024;

    // Watches `reply`, which owns the returned limit.
    static BodyLimit* attach(QNetworkReply* reply, qint64 maxBytes);

    bool exceeded() const { return m_exceeded; }
    qint64 maxBytes() const { return m_maxBytes; }
    // "the answer is larger than 16 MiB": the reason the reply was aborted.
    QString errorText() const;

    // A byte count in the largest binary unit that divides it: "64 KiB", "16 MiB", "1000 B".
    static QString sizeText(qint64 bytes);

private:
    BodyLimit(QNetworkReply* reply, qint64 maxBytes);
    void check(qint64 bytes);

    QNetworkReply* m_reply;
    qint64 m_maxBytes;
    bool m_exceeded = false;
};

// Owns a reply and deletes it later, never while it may still be inside one of its own
// signals (a limit or a time limit aborts it from there, and the awaiting coroutine resumes
// inside that call).
struct DeleteLater {
    void operator()(QObject* object) const;
};
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

} // namespace velmor
