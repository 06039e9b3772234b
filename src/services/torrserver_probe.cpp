/*
 * Checks whether a TorrServer answers GET /echo, one check at a time. check() drops any earlier
 * reply, sends the request to the client's base URL with a byte cap, and starts a single-shot
 * timer that aborts the reply. finish() turns the finished reply into exactly one answered or
 * silent signal.
 */
#include "services/torrserver_probe.h"

#include <QNetworkReply>

#include "services/body_limit.h"

namespace velmor {

TorrServerProbe::TorrServerProbe(QObject* parent)
    : QObject(parent)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        if (m_reply)
            m_reply->abort();
    });
}

TorrServerProbe::~TorrServerProbe()
{
    drop();
}

void TorrServerProbe::drop()
{
    m_limit.stop();
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        // Disconnected before abort(), so the finished signal of a dropped reply never reaches
        // finish().
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void TorrServerProbe::check(const TorrServerConfig& config)
{
    drop();
    const TorrServerClient client(m_network, config);
    if (client.baseUrl().isEmpty()) {
        emit silent(QStringLiteral("not an http(s) address"));
        return;
    }
    QUrl url = client.baseUrl();
    url.setPath(url.path() + QStringLiteral("/echo"));
    QNetworkRequest request(url);
    // Redirects are not followed, so a 3xx answer is reported as its HTTP status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_timedOut = false;
    m_reply = m_network.get(request);
    BodyLimit::attach(m_reply, TorrServerClient::kEchoBytes);
    connect(m_reply, &QNetworkReply::finished, this, &TorrServerProbe::finish);
    m_limit.start(config.echoLimit);
}

void TorrServerProbe::finish()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    // Cleared before any signal, so a slot that calls check() again starts with no reply.
    m_reply = nullptr;
    m_limit.stop();
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A timed-out reply was aborted by the timer; the time limit is the reason given, not the
    // abort's error.
    if (m_timedOut)
        emit silent(QStringLiteral("no answer in time"));
    else if (status != 200 || reply->error() != QNetworkReply::NoError)
        emit silent(status ? QStringLiteral("HTTP %1").arg(status) : reply->errorString());
    else
        emit answered(QString::fromUtf8(reply->readAll()).trimmed());
}

} // namespace velmor
