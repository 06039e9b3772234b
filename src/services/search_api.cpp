/*
 * Builds catalog search requests and turns the answers into Torrent records. setBaseUrl supplies
 * the address and takes a bearer token out of its user info. requestUrl encodes the parameters.
 * search sends a GET through the given network manager, or one made on first use, with a body cap
 * and one overall time limit. parseResults checks the UTF-8, the JSON shape and the results array
 * before converting each object, and a failure at any stage surfaces as SearchError.
 */
#include "services/search_api.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>
#include <QCoroNetworkReply>

#include "platform/debug_log.h"
#include "services/body_limit.h"

namespace velmor {
namespace {

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

SearchApi::SearchApi(QNetworkAccessManager* manager)
    : m_manager(manager)
{
}

SearchApi::~SearchApi() = default;

QNetworkAccessManager& SearchApi::manager() const
{
    if (m_manager)
        return *m_manager;
    // Made on first need and kept for later searches; the member is mutable because search is
    // const.
    if (!m_ownManager)
        m_ownManager = std::make_unique<QNetworkAccessManager>();
    return *m_ownManager;
}

void SearchApi::setBaseUrl(const QUrl& url)
{
    m_baseUrl = url;
    const QString token = url.password().isEmpty() ? url.userName() : url.password();
    m_token = token.toUtf8();
    m_baseUrl.setUserInfo({});
}

void SearchApi::authorize(QNetworkRequest& request) const
{
    if (m_token.isEmpty())
        return;
    request.setRawHeader("Authorization", "Bearer " + m_token);
    // Set only when a token is sent; without one the request keeps whatever redirect policy it
    // already had.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
}

QUrl SearchApi::requestUrl(const QString& query, const QString& sort, const QString& category) const
{
    // The raw texts are encoded here, as UTF-8 with everything outside the unreserved set
    // percent-encoded ('%', '+', '&', '=' and '#' included). A text is never taken as already
    // encoded: "100%41" is sent as typed, not as "100A".
    QList<std::pair<QString, QString>> params{
        {QStringLiteral("q"), query.trimmed()},
        {QStringLiteral("sort"), sort},
    };
    if (!category.isEmpty())
        params.append({QStringLiteral("category"), category});

    QByteArray encoded;
    for (const auto& [key, value] : params) {
        if (!encoded.isEmpty())
            encoded += '&';
        // Keys are fixed ASCII names. For example, query " a&b " and sort "date" encode as
        // "q=a%26b&sort=date".
        encoded += key.toLatin1() + '=' + QUrl::toPercentEncoding(value);
    }

    QUrl url = m_baseUrl;
    QString path = url.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/vm/search"));
    // The text is already percent-encoded, and StrictMode makes QUrl take it as encoded text.
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

std::vector<Torrent> SearchApi::parseResults(const QByteArray& body)
{
    // Strict UTF-8 first, so that malformed bytes are reported as such and not as whatever
    // the JSON parser makes of them.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoded text itself is not used; only the error flag after decoding the whole body
    // matters.
    [[maybe_unused]] const QString text = decoder.decode(body);   // decodes on conversion
    if (decoder.hasError())
        throw SearchError("the answer is not valid UTF-8 text");

    nlohmann::json root;
    try {
        root = nlohmann::json::parse(body.constData(), body.constData() + body.size());
    } catch (const nlohmann::json::parse_error& e) {
        throw SearchError(std::string("the answer is not valid JSON: ") + e.what());
    }
    if (!root.is_object())
        throw SearchError("the answer is not a JSON object");

    std::vector<Torrent> records;
    auto results = root.find("results");
    // A missing or null 'results' means no matches, not a malformed answer.
    if (results == root.end() || results->is_null())
        return records;
    if (!results->is_array())
        throw SearchError(std::string("type error: 'results' must be an array, got ")
                          + results->type_name());
    for (const auto& element : *results) {
        // Elements that are not objects are skipped instead of failing the whole answer.
        if (element.is_object())
            records.push_back(Torrent::fromJson(element));
    }
    return records;
}

QCoro::Task<std::vector<Torrent>> SearchApi::search(QString query, QString sort, QString category) const
{
    const QUrl url = requestUrl(query, sort, category);
    debugLog(QStringLiteral("[vm-search] GET q=") + quoted(query.trimmed()) + QStringLiteral(" cat=")
             + quoted(category) + QStringLiteral(" -> ") + url.toString(QUrl::FullyEncoded));

    QNetworkRequest request(url);
    authorize(request);
    ReplyPtr reply(manager().get(request));
    // The reply owns the limit, and the reply lives until this coroutine ends, so the pointer
    // stays valid for every check below.
    const BodyLimit* bodyLimit = BodyLimit::attach(reply.get(), BodyLimit::kSearchBytes);

    // One limit for the whole exchange, not per inactivity interval.
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    // timedOut is captured by reference. The timer is a local of this frame and is stopped before
    // the frame ends, and the reply as context object drops the connection if the reply goes
    // first.
    QObject::connect(&limit, &QTimer::timeout, reply.get(), [&timedOut, r = reply.get()] {
        timedOut = true;
        r->abort();
    });
    // Copied before the await, so a setTimeout call made during the search cannot change the limit
    // this search reports.
    const std::chrono::milliseconds timeout = m_timeout;
    limit.start(timeout);

    co_await qCoro(reply.get()).waitForFinished();
    limit.stop();

    // Checked before the status: an abort by the cap or the timer also leaves a network error on
    // the reply, and these checks name the precise reason.
    if (bodyLimit->exceeded())
        throw SearchError(bodyLimit->errorText().toStdString());
    if (timedOut) {
        throw SearchError(QStringLiteral("time-out: no answer within %1 s")
                              .arg(timeout.count() / 1000.0)
                              .toStdString());
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP status arrived (for example, the connection failed), so the network
    // error text is the only reason available.
    if (status == 0)
        throw SearchError(reply->errorString().toStdString());
    if (status != 200) {
        debugLog(QStringLiteral("[vm-search] ОШИБКА HTTP ") + QString::number(status)
                 + QStringLiteral(" для ") + quoted(query));
        throw SearchError("API " + std::to_string(status));
    }
    // A 200 status can still end with an error, for example when the connection breaks partway
    // through the body.
    if (reply->error() != QNetworkReply::NoError)
        throw SearchError(reply->errorString().toStdString());

    std::vector<Torrent> records = parseResults(reply->readAll());
    debugLog(QStringLiteral("[vm-search] ") + quoted(query) + QStringLiteral(" -> HTTP 200, ")
             + QString::number(records.size()) + QStringLiteral(" результатов"));
    co_return records;
}

} // namespace velmor
