/*
 * Talks to a streaming server whose address and credentials come from the preference store. It
 * sends echo, add, get and stat requests and builds the stream, stat and preload addresses. Each
 * echo, add, get and stat call goes through exchange, which adds Basic credentials with redirects
 * kept manual, caps the body, applies one overall time limit and turns each failure into a
 * TorrServerError tagged with the step name. parseStatus reads status answers into
 * TorrServerStatus, and missing or null fields fall back to zero or empty. The base address is
 * normalized once, in the constructor.
 */
#include "services/torrserver_client.h"

#include <nlohmann/json.hpp>

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include "platform/preference_store.h"
#include "services/body_limit.h"

namespace velmor {
namespace {

// Step names tag each TorrServerError, so a failure tells which call it came from.
const QString echoStep = QStringLiteral("echo");
const QString addStep = QStringLiteral("add");
const QString getStep = QStringLiteral("get");
const QString statStep = QStringLiteral("stat");
const QByteArray jsonType = QByteArrayLiteral("application/json");

QString storedText(const PreferenceStore& store, const QString& key)
{
    try {
        // A missing key reads as an empty text.
        return store.readString(key).value_or(QString());
    } catch (const PreferenceTypeError&) {
        return {};   // a wrongly typed value counts as none
    }
}

// The address without credentials, query or trailing "/"; empty unless http(s) with a host.
QUrl baseOf(const QString& address)
{
    // StrictMode makes an address with invalid characters invalid instead of repairing it, so it
    // ends up as an empty base.
    QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return {};
    url.setUserInfo(QString());
    url.setQuery(QString());
    url.setFragment(QString());
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path);
    return url;
}

// A JSON null counts as an absent key, so only a present non-null value reaches get<T>.
template <typename T>
T field(const nlohmann::json& object, const char* key, T fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return fallback;
    return it->get<T>();   // throws type_error on a wrong type
}

} // namespace

TorrServerConfig readTorrServerConfig(const PreferenceStore& store)
{
    TorrServerConfig config;
    // Only a non-blank address replaces the config's default, and it is stored trimmed; user and
    // password are taken as stored, even when empty.
    if (const QString address = storedText(store, prefs::torrServerUrl); !address.trimmed().isEmpty())
        config.address = address.trimmed();
    config.user = storedText(store, prefs::torrServerUser);
    config.password = storedText(store, prefs::torrServerPassword);
    return config;
}

// m_base is computed from m_config.address, the moved-in copy, so m_config must be initialized
// before m_base.
TorrServerClient::TorrServerClient(QNetworkAccessManager& network, TorrServerConfig config)
    : m_network(network)
    , m_config(std::move(config))
    , m_base(baseOf(m_config.address))
{
}

QNetworkRequest TorrServerClient::request(const QUrl& url) const
{
    QNetworkRequest request(url);
    // The credentials go to this server only, never along a redirect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Credentials are sent only when a user is set; a password without a user is ignored. Example:
    // user "u" and password "p" give "Basic dTpw".
    if (!m_config.user.isEmpty()) {
        const QByteArray pair = (m_config.user + QLatin1Char(':') + m_config.password).toUtf8();
        request.setRawHeader("Authorization", "Basic " + pair.toBase64());
    }
    return request;
}

QCoro::Task<QByteArray> TorrServerClient::exchange(QString step, QNetworkRequest request,
                                                   std::optional<QByteArray> post,
                                                   std::chrono::milliseconds limit, qint64 cap)
{
    // An empty base comes from a scheme other than http(s), a missing host or an invalid address,
    // and it fails before any network call.
    if (m_base.isEmpty())
        throw TorrServerError(step, "the TorrServer address is not an http(s) address: " + m_config.address.toStdString());
    // Only a POST gets the JSON content type; a GET carries no body.
    if (post)
        request.setHeader(QNetworkRequest::ContentTypeHeader, jsonType);
    ReplyPtr reply(post ? m_network.post(request, *post) : m_network.get(request));
    const BodyLimit* bodyLimit = BodyLimit::attach(reply.get(), cap);

    // One limit for the whole exchange: a server that trickles bytes cannot hold the road.
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    // timedOut is captured by reference. The timer is local and is stopped before the frame ends,
    // and the reply as context object removes the connection if the reply is deleted first.
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [&timedOut, r = reply.get()] {
        timedOut = true;
        r->abort();
    });
    timer.start(limit);
    co_await qCoro(reply.get()).waitForFinished();
    timer.stop();

    // Checked before the status: an abort by the cap or the timer leaves a network error on the
    // reply, and these checks give the precise reason.
    if (bodyLimit->exceeded())
        throw TorrServerError(step, bodyLimit->errorText().toStdString());
    // For example, a 15000 ms limit reports "no answer within 15000 ms".
    if (timedOut)
        throw TorrServerError(step, "no answer within " + std::to_string(limit.count()) + " ms");
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // No HTTP status arrived, so the network error text is the only reason available.
    if (status == 0)
        throw TorrServerError(step, reply->errorString().toStdString());
    // Any status other than 200 fails here, including a 3xx redirect, which the manual redirect
    // policy leaves unfollowed.
    if (status != 200)
        throw TorrServerError(step, "HTTP " + std::to_string(status));
    // A 200 status can still end with an error, such as a body cut off partway.
    if (reply->error() != QNetworkReply::NoError)
        throw TorrServerError(step, reply->errorString().toStdString());
    co_return reply->readAll();
}

QCoro::Task<QString> TorrServerClient::echo()
{
    QUrl url = m_base;
    url.setPath(m_base.path() + QLatin1String("/echo"));
    // The echo uses its own time limit and the small echo cap, not the limits of the JSON
    // requests.
    const QByteArray body = co_await exchange(echoStep, request(url), std::nullopt, m_config.echoLimit, kEchoBytes);
    co_return QString::fromUtf8(body).trimmed();
}

QCoro::Task<TorrServerStatus> TorrServerClient::torrents(QString step, QByteArray body)
{
    QUrl url = m_base;
    url.setPath(m_base.path() + QLatin1String("/torrents"));
    // add and get both POST to /torrents; only the step name tells their errors apart.
    const QByteArray answer = co_await exchange(step, request(url), body, m_config.requestLimit, kStatusBytes);
    co_return parseStatus(answer, step);
}

QCoro::Task<TorrServerStatus> TorrServerClient::add(QString magnet, QString title, QString poster)
{
    // ordered_json keeps the keys in the listed order in the body that is sent.
    const nlohmann::ordered_json body{
        {"action", "add"},
        {"link", magnet.toStdString()},
        {"title", title.toStdString()},
        {"poster", poster.toStdString()},
        {"save_to_db", false},
    };
    co_return co_await torrents(addStep, QByteArray::fromStdString(body.dump()));
}

QCoro::Task<TorrServerStatus> TorrServerClient::get(QString hash)
{
    const nlohmann::ordered_json body{{"action", "get"}, {"hash", hash.toStdString()}};
    co_return co_await torrents(getStep, QByteArray::fromStdString(body.dump()));
}

QUrl TorrServerClient::streamRequestUrl(const QString& hash, int index, const QString& name,
                                        const char* flag) const
{
    // Built encoded by hand: QUrl leaves '&', '=' and '+' of a query value as they are.
    QByteArray encoded = m_base.toEncoded() + "/stream/" + QUrl::toPercentEncoding(name) + "?link="
                         + QUrl::toPercentEncoding(hash) + "&index=" + QByteArray::number(index) + '&' + flag;
    // The bytes are already encoded. Example: hash "ab", index 2, name "a b.mkv" and flag "play"
    // give base + "/stream/a%20b.mkv?link=ab&index=2&play".
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QUrl TorrServerClient::streamUrl(const QString& hash, int index, const QString& name) const
{
    return streamRequestUrl(hash, index, name, "play");
}

bool TorrServerClient::isStreamUrl(const QUrl& url) const
{
    // A URL with user info is never taken as a stream URL, and no URL is when the base is empty.
    if (m_base.isEmpty() || !url.isValid() || !url.userInfo().isEmpty())
        return false;
    return url.scheme() == m_base.scheme() && url.host() == m_base.host()
           && url.port(-1) == m_base.port(-1)
           && url.path().startsWith(m_base.path() + QStringLiteral("/stream/"));
}

QCoro::Task<TorrServerStatus> TorrServerClient::stat(QString hash, int index, QString name)
{
    // stat is a GET to the stream address with the "stat" flag, parsed like the /torrents answers.
    const QUrl url = streamRequestUrl(hash, index, name, "stat");
    const QByteArray answer = co_await exchange(statStep, request(url), std::nullopt, m_config.requestLimit, kStatusBytes);
    co_return parseStatus(answer, statStep);
}

QNetworkReply* TorrServerClient::startPreload(const QString& hash, int index, const QString& name)
{
    // No timer guards this reply; only the echo-sized body cap limits it, and the reply is handed
    // to the caller.
    QNetworkRequest preload = request(streamRequestUrl(hash, index, name, "preload"));
    QNetworkReply* reply = m_network.get(preload);
    BodyLimit::attach(reply, kEchoBytes);
    return reply;
}

TorrServerStatus TorrServerClient::parseStatus(const QByteArray& body, const QString& step)
{
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(body.constData(), body.constData() + body.size());
    } catch (const nlohmann::json::parse_error& e) {
        throw TorrServerError(step, std::string("the answer is not valid JSON: ") + e.what());
    }
    if (!root.is_object())
        throw TorrServerError(step, "the answer is not a JSON object");
    TorrServerStatus status;
    // A type_error raised by field becomes a TorrServerError carrying the step; the
    // TorrServerErrors thrown inside pass through unchanged.
    try {
        status.hash = QString::fromStdString(field<std::string>(root, "hash", {}));
        status.stat = field<int>(root, "stat", 0);
        status.preloadedBytes = field<qint64>(root, "preloaded_bytes", 0);
        status.preloadSize = field<qint64>(root, "preload_size", 0);
        status.downloadSpeed = field<double>(root, "download_speed", 0.0);
        status.totalPeers = field<int>(root, "total_peers", 0);
        status.activePeers = field<int>(root, "active_peers", 0);
        status.connectedSeeders = field<int>(root, "connected_seeders", 0);
        const auto files = root.find("file_stats");
        // A missing or null file_stats leaves files empty; anything else must be an array of
        // objects, or the whole answer is rejected.
        if (files != root.end() && !files->is_null()) {
            if (!files->is_array())
                throw TorrServerError(step, "'file_stats' is not an array");
            for (const auto& file : *files) {
                if (!file.is_object())
                    throw TorrServerError(step, "an entry of 'file_stats' is not an object");
                // Missing per-file fields default to id 0, an empty path and length 0.
                status.files.append({field<int>(file, "id", 0),
                                     QString::fromStdString(field<std::string>(file, "path", {})),
                                     field<qint64>(file, "length", 0)});
            }
        }
    } catch (const nlohmann::json::type_error& e) {
        throw TorrServerError(step, std::string("the answer has a field of a wrong type: ") + e.what());
    }
    return status;
}

} // namespace velmor
