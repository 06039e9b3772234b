#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "services/torrserver_client.h"


namespace velmor {

// Asks a TorrServer's /echo whether it answers, for screens that show it. Unlike the
// client's awaitable calls it has no coroutine to outlive: destroying the probe ends the
// check under way, and no signal comes after that.
class TorrServerProbe : public QObject {
    Q_OBJECT
public:
    explicit TorrServerProbe(QObject* parent = nullptr);
    ~TorrServerProbe() override;

    // Starts a check of the configured address; a check still under way is dropped.
    void check(const TorrServerConfig& config);
    bool checking() const { return m_reply != nullptr; }

signals:
    // The server answered /echo with its version text.
    void answered(const QString& version);
    // No answer, an error status, or an answer over the size cap.
    void silent(const QString& reason);

private:
    void finish();
    void drop();

    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_limit;
    bool m_timedOut = false;
};

} // namespace velmor
