#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QUrl>
#include <QCoroTask>

#include "catalog/config/service_config.h"
#include "catalog/tmdb/tmdb_match.h"
#include "catalog/tmdb/token_bucket.h"

class QNetworkAccessManager;

namespace velmor::catalog {

// Asks TMDB's v3 search (/search/movie, /search/tv) in the configured language. A key with
// dots is a read access token and goes in an "Authorization: Bearer" header, any other is
// sent as api_key, as TMDB documents both. Requests keep to a token bucket; a 429 answer
// pauses every request for its Retry-After and is asked again a few times. Failures are
// TmdbError and never quote the key.
class TmdbClient {
public:
    struct Limits {
        std::chrono::milliseconds total = std::chrono::seconds(20);
        qint64 maxBodyBytes = 2 << 20;
        double burst = 20;                  // TMDB allows about 50 a second; we stay well below
        double perSecond = 10;
        std::chrono::milliseconds longestPause = std::chrono::seconds(60);
        int rateLimitRetries = 3;
    };

    // `network` must outlive the client and every task it returns.
    TmdbClient(QNetworkAccessManager& network, ServiceConfig::Tmdb config, Limits limits);

    // Whether a key is configured: without one there is nothing to ask.
    bool enabled() const { return !m_config.apikey.empty(); }
    // The best match, or nullopt when TMDB knows none.
    QCoro::Task<std::optional<TmdbMatch>> search(TmdbQuery query);

private:
    QUrl requestUrl(const TmdbQuery& query) const;
    // One exchange: status and body; a 429 waits and asks again.
    QCoro::Task<QByteArray> get(QUrl url);
    [[noreturn]] void fail(const std::string& reason) const;

    QNetworkAccessManager& m_network;
    ServiceConfig::Tmdb m_config;
    Limits m_limits;
    TokenBucket m_bucket;
};

} // namespace velmor::catalog
