/*
 * Issues one ranged GET per timer tick: tick builds a throwaway client, reply and limit timer, and
 * every way out goes through one finish path that emits tickEnded. Only the offset carries over
 * between ticks, and only a successful tick moves it; stop only halts the timer, so ticks already
 * under way still end and may move it.
 */
#include "ui/stream_feeder.h"

#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace velmor {

StreamFeeder::StreamFeeder(QUrl url, Timings timings, QObject* parent)
    : QObject(parent), m_url(std::move(url)), m_timings(timings)
{
    m_timer.setInterval(m_timings.period);
    connect(&m_timer, &QTimer::timeout, this, &StreamFeeder::tick);
}

void StreamFeeder::start()
{
    m_timer.start();
}

void StreamFeeder::stop()
{
    m_timer.stop();
}

void StreamFeeder::tick()
{
    const qint64 from = m_offset;
    // A client of its own per tick: nothing is pooled or kept alive between ticks.
    auto* client = new QNetworkAccessManager(this);
    QNetworkRequest request(m_url);
    // The end is inclusive, hence the minus one: with window 65536 and offset 65536 the header
    // reads "bytes=65536-131071".
    request.setRawHeader("Range", "bytes=" + QByteArray::number(from) + '-' + QByteArray::number(from + window - 1));
    request.setRawHeader("Connection", "close");
    QNetworkReply* reply = client->get(request);

    auto* limit = new QTimer(client);
    limit->setSingleShot(true);
    auto received = std::make_shared<qint64>(0);
    auto done = std::make_shared<bool>(false);
    // A full window, a finished reply and the limit timer all call this, and the abort below can
    // make finished fire once more; the shared done flag turns every call after the first into
    // nothing. Success moves the offset by a whole window whatever byte count arrived.
    auto finish = [this, client, reply, from, done](bool ok) {
        if (*done)
            return;
        *done = true;
        if (ok)
            m_offset += window;
        reply->abort();
        client->deleteLater();
        emit tickEnded(from, ok);
    };

    connect(limit, &QTimer::timeout, client, [finish] { finish(false); });
    // Once the request is on the wire, and again when headers arrive, the limit restarts with the
    // response budget instead of the connect one.
    connect(reply, &QNetworkReply::requestSent, limit, [limit, this] { limit->start(m_timings.response); });
    connect(reply, &QNetworkReply::metaDataChanged, limit, [limit, this] { limit->start(m_timings.response); });
    connect(reply, &QNetworkReply::readyRead, client, [reply, received, finish] {
        if (reply->error() != QNetworkReply::NoError)
            return;
        *received += reply->readAll().size();
        if (*received >= window)
            finish(true);
    });
    connect(reply, &QNetworkReply::finished, client, [reply, received, finish] {
        if (reply->error() != QNetworkReply::NoError) {
            finish(false);
            return;
        }
        *received += reply->readAll().size();
        finish(true);
    });
    limit->start(m_timings.connect);
}

} // namespace velmor
