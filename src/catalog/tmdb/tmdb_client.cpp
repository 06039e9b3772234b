/*
 * Sends TMDB search requests and turns their answers into a match or a TmdbError. search builds
 * the address with requestUrl, awaits get for the body and hands it to readTmdbSearchAnswer; every
 * failure on the way goes through fail, which masks the key before throwing. get loops over
 * attempts that share one token bucket, so a 429 pause set by one request also holds back the
 * client's later requests. Each attempt reads its reply under a byte cap and a time limit.
 */
#include "catalog/tmdb/tmdb_client.h"

#include <charconv>
#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>
#include <QCoroNetworkReply>
#include <QCoroSignal>

#include "catalog/tmdb/tmdb_answer.h"
#include "catalog/tmdb/tmdb_error.h"

namespace velmor::catalog {
namespace {

// When a 429 names no wait of its own.
constexpr std::chrono::seconds defaultPause{10};

// requestUrl and get both use this test, so a key takes exactly one path: a Bearer header when it
// holds a '.', the api_key query item otherwise.
bool isReadAccessToken(const std::string& key)
{
    return key.find('.') != std::string::npos;
}

// Retry-After in seconds; TMDB sends a number. Anything else: the default.
std::chrono::milliseconds retryAfter(const QNetworkReply& reply)
{
    const QByteArray value = reply.rawHeader("Retry-After").trimmed();
    int seconds = 0;
    // from_chars must consume the whole trimmed value: "30" gives 30 s, while "30s", a date or a
    // negative number falls back to defaultPause.
    const auto [end, error] = std::from_chars(value.constData(), value.constData() + value.size(), seconds);
    if (error != std::errc() || end != value.constData() + value.size() || seconds < 0)
        return defaultPause;
    return std::chrono::seconds(seconds);
}

// A wait that does not end early: Qt's default coarse timers may fire 5 % before their time,
// which would send a request TMDB told us to hold back.
QCoro::Task<> waitAtLeast(std::chrono::milliseconds wait)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(wait);
    co_await qCoro(&timer, &QTimer::timeout);
}

} // namespace

TmdbClient::TmdbClient(QNetworkAccessManager& network, ServiceConfig::Tmdb config, Limits limits)
    : m_network(network),
      m_config(std::move(config)),
      m_limits(limits),
      m_bucket(limits.burst, limits.perSecond, TokenBucket::Clock::now())
{
}

void TmdbClient::fail(const std::string& reason) const
{
    std::string message = "TMDB: " + reason;
    const std::string& key = m_config.apikey.reveal();
    // Each occurrence of the key is replaced in turn; the empty-key test keeps find("") from
    // matching at position 0 forever.
    for (std::size_t at; !key.empty() && (at = message.find(key)) != std::string::npos;)
        message.replace(at, key.size(), "***");
    throw TmdbError(message);
}

QUrl TmdbClient::requestUrl(const TmdbQuery& query) const
{
    QUrl url(QString::fromStdString(m_config.url));
    QString path = url.path();
    // Dropping a trailing slash keeps a base ending in '/' from producing a doubled slash before
    // /search.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + (query.series ? QStringLiteral("/search/tv") : QStringLiteral("/search/movie")));
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("query"), QString::fromStdString(query.title));
    params.addQueryItem(QStringLiteral("language"), QString::fromStdString(m_config.language));
    params.addQueryItem(QStringLiteral("include_adult"), QStringLiteral("false"));
    // Series are asked without a year, and readTmdbSearchAnswer accepts any year for them too.
    if (query.year > 0 && !query.series)
        params.addQueryItem(QStringLiteral("year"), QString::number(query.year));
    const std::string& key = m_config.apikey.reveal();
    if (!isReadAccessToken(key))
        params.addQueryItem(QStringLiteral("api_key"), QString::fromStdString(key));
    // Every reserved character encoded: a title with '&' or '+' stays one value.
    QString encoded;
    // Values are read back fully decoded and re-encoded by toPercentEncoding, which leaves only
    // unreserved characters bare: "Fast & Furious" becomes query=Fast%20%26%20Furious.
    for (const auto& [name, value] : params.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty())
            encoded += QLatin1Char('&');
        encoded += name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    url.setQuery(encoded, QUrl::StrictMode);
    return url;
}

QCoro::Task<std::optional<TmdbMatch>> TmdbClient::search(TmdbQuery query)
{
    if (!enabled())
        fail("no key configured");
    const QByteArray body = co_await get(requestUrl(query));
    try {
        co_return readTmdbSearchAnswer(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), query,
                                       m_config.images);
    } catch (const TmdbError& e) {
        // fail rethrows the parse error with the "TMDB: " prefix and the key masked; it never
        // returns.
        fail(e.what());
    }
}

QCoro::Task<QByteArray> TmdbClient::get(QUrl url)
{
    for (int attempt = 0;; ++attempt) {
        // A positive wait from the bucket is slept out in full before the request is sent.
        const auto wait = m_bucket.reserve(TokenBucket::Clock::now());
        if (wait.count() > 0)
            co_await waitAtLeast(wait);

        QNetworkRequest request(url);
        request.setRawHeader("Accept", "application/json");
        const std::string& key = m_config.apikey.reveal();
        if (isReadAccessToken(key))
            request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(key));
        request.setMaximumRedirectsAllowed(3);
        // The reply is deleted when this attempt ends, on a 429 retry or when fail throws as well.
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));

        QByteArray body;
        std::string stopped;
        // Only the first reason is kept, so a second trigger before the reply finishes cannot
        // replace it.
        auto stop = [&stopped, r = reply.get()](std::string reason) {
            if (stopped.empty())
                stopped = std::move(reason);
            r->abort();
        };
        const qint64 cap = m_limits.maxBodyBytes;
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&, r = reply.get()] {
            // Reads at most one byte past the cap: with the default cap of 2 MiB already held, it
            // reads 1 byte, enough to know the answer is too large.
            body += r->read(cap + 1 - body.size());
            if (body.size() > cap)
                stop("the answer is larger than " + std::to_string(cap) + " bytes");
        });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, reply.get(), [&] {
            stop("no complete answer within " + std::to_string(m_limits.total.count()) + " ms");
        });
        limit.start(m_limits.total);
        co_await qCoro(reply.get()).waitForFinished();
        limit.stop();
        // An abort from stop also finishes the reply, so its reason is checked before the status,
        // which an aborted reply may lack.
        if (!stopped.empty())
            fail(stopped);
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            fail("network error " + std::to_string(static_cast<int>(reply->error())));
        // Bytes still buffered when the reply finishes are read under the same cap.
        body += reply->read(cap + 1 - body.size());
        if (body.size() > cap)
            fail("the answer is larger than " + std::to_string(cap) + " bytes");

        switch (status.toInt()) {
        case 200:
            co_return body;
        case 429: {
            // The server's wait is capped at longestPause and set on the bucket before the retry
            // check, so even a final failing attempt holds back later requests.
            const auto pause = std::min(retryAfter(*reply), m_limits.longestPause);
            m_bucket.pauseUntil(TokenBucket::Clock::now() + pause);
            // attempt counts from 0: with rateLimitRetries 3, attempts 0 to 2 retry and the fourth
            // 429 throws.
            if (attempt >= m_limits.rateLimitRetries)
                fail("rate limited (HTTP 429) " + std::to_string(attempt + 1) + " times");
            continue;
        }
        case 401:
            fail("the key was refused (HTTP 401)");
        default:
            fail("HTTP " + std::to_string(status.toInt()));
        }
    }
}

} // namespace velmor::catalog
