#include "services/body_limit.h"

#include <QNetworkReply>

namespace velmor {

BodyLimit* BodyLimit::attach(QNetworkReply* reply, qint64 maxBytes)
{
    return new BodyLimit(reply, maxBytes);
}

BodyLimit::BodyLimit(QNetworkReply* reply, qint64 maxBytes)
    : QObject(reply)
    , m_reply(reply)
    , m_maxBytes(maxBytes)
{
    // Without a read buffer size Qt's network thread reads the socket as fast as it can and
    // queues everything for this thread, so an endless body could pile up far past the cap
    // before the abort arrives. With one, it stops handing data over while nobody reads.
    // Twice the cap: its own accounting stays short of the size set, and the buffer must
    // pass the cap for the abort to come.
    reply->setReadBufferSize(2 * maxBytes);
    // The headers first: a declared length over the cap ends the reply before its body.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        bool known = false;
        const qint64 declared = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known)
            check(declared);
    });
    // What is buffered is what the app holds; progress reports are throttled by Qt, the
    // buffer is seen at every arrival.
    connect(reply, &QIODevice::readyRead, this, [this] { check(m_reply->bytesAvailable()); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) { check(received); });
}

void BodyLimit::check(qint64 bytes)
{
    if (m_exceeded || bytes <= m_maxBytes)
        return;
    m_exceeded = true;
    m_reply->abort();
}

QString BodyLimit::errorText() const
{
    return QStringLiteral("the answer is larger than ") + sizeText(m_maxBytes);
}

QString BodyLimit::sizeText(qint64 bytes)
{
    static const char* const units[] = {"B", "KiB", "MiB", "GiB"};
    int unit = 0;
    while (unit < 3 && bytes >= 1024 && bytes % 1024 == 0) {
        bytes /= 1024;
        ++unit;
    }
    return QString::number(bytes) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

void DeleteLater::operator()(QObject* object) const
{
    if (object)
        object->deleteLater();
}

} // namespace velmor
