#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmor {

class PreferenceStore;

// A TorrServer exchange that failed. `step` names it ("echo", "add", "get", "stat",
// "preload") so the log can say where the road stopped; what() is the reason.
class TorrServerError : public std::runtime_error {
public:
    TorrServerError(QString step, const std::string& reason)
        : std::runtime_error(reason), m_step(std::move(step)) {}
    const QString& step() const { return m_step; }

private:
    QString m_step;
};

// Where TorrServer is and how to log in. The password is sent only in the Authorization
// header of the API calls and is never logged.
struct TorrServerConfig {
    static inline const QString defaultAddress = QStringLiteral("http://127.0.0.1:8090");

    QString address = defaultAddress;
    QString user;
    QString password;
    std::chrono::milliseconds echoLimit{2000};
    std::chrono::milliseconds requestLimit{10000};
};

// The address, user and password as stored; absent keys give the defaults.
TorrServerConfig readTorrServerConfig(const PreferenceStore& store);

// One file of a torrent as TorrServer lists it; ids count from 1.
struct TorrServerFile {
    int id = 0;
    QString path;
    qint64 length = 0;
    bool operator==(const TorrServerFile&) const = default;
};

// TorrServer's torrent states ("stat").
enum class TorrServerStat { Added = 0, GettingInfo = 1, Preload = 2, Working = 3, Closed = 4, InDb = 5 };

// The fields of TorrServer's torrent status the app reads; absent fields read as 0 or empty.
struct TorrServerStatus {
    QString hash;
    int stat = 0;
    qint64 preloadedBytes = 0;
    qint64 preloadSize = 0;
    double downloadSpeed = 0;
    int totalPeers = 0;
    int activePeers = 0;
    int connectedSeeders = 0;
    QList<TorrServerFile> files;
};

// Client of TorrServer's HTTP API. Each call has a time limit and a size cap on its answer
// and throws TorrServerError naming its step.
class TorrServerClient {
public:
    static constexpr qint64 kEchoBytes = 4 * 1024;
    static constexpr qint64 kStatusBytes = 4LL * 1024 * 1024;

    TorrServerClient(QNetworkAccessManager& network, TorrServerConfig config);

    const TorrServerConfig& config() const { return m_config; }
    // The configured address as a base URL (no credentials, no trailing "/"); empty when it
    // is not an http(s) address with a host.
    QUrl baseUrl() const { return m_base; }

    // GET /echo: TorrServer's version text ("MatriX.131").
    QCoro::Task<QString> echo();
    // POST /torrents {"action":"add",...}: adds the magnet link without saving it to
    // TorrServer's own list.
    QCoro::Task<TorrServerStatus> add(QString magnet, QString title, QString poster);
    // POST /torrents {"action":"get","hash":...}.
    QCoro::Task<TorrServerStatus> get(QString hash);
    // GET /stream/NAME?link=HASH&index=ID&stat: the torrent's status, its preload included.
    QCoro::Task<TorrServerStatus> stat(QString hash, int index, QString name);
    // GET /stream/NAME?link=HASH&index=ID&preload: asks TorrServer to fill its buffer; the
    // answer comes when the buffer is full. The caller owns the reply.
    QNetworkReply* startPreload(const QString& hash, int index, const QString& name);

    // BASE/stream/NAME?link=HASH&index=ID&play, every part percent-encoded.
    QUrl streamUrl(const QString& hash, int index, const QString& name) const;
    // True for an address this client's streamUrl makes (same server, /stream/ path).
    bool isStreamUrl(const QUrl& url) const;

    // Reads a torrent status answer; throws TorrServerError(step) on bad JSON or types.
    static TorrServerStatus parseStatus(const QByteArray& body, const QString& step);

private:
    QUrl streamRequestUrl(const QString& hash, int index, const QString& name, const char* flag) const;
    QNetworkRequest request(const QUrl& url) const;
    QCoro::Task<QByteArray> exchange(QString step, QNetworkRequest request, std::optional<QByteArray> post,
                                     std::chrono::milliseconds limit, qint64 cap);
    QCoro::Task<TorrServerStatus> torrents(QString step, QByteArray body);

    QNetworkAccessManager& m_network;
    TorrServerConfig m_config;
    QUrl m_base;
};

} // namespace velmor
