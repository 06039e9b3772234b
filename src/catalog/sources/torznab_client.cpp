/*
 * Turns caps, search and torrent-file requests into one guarded GET each. requestUrl builds the
 * address; get streams the body under a size cap and a single timer; the caps and feed parsers
 * then read it. Every failure path ends in fail, which prefixes the source name, masks the API key
 * and throws TorznabError. networkFault stands in for Qt's own error texts so that no request
 * address reaches a message.
 */
#include "catalog/sources/torznab_client.h"

#include <memory>
#include <stdexcept>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QCoroNetworkReply>

#include "catalog/sources/torznab_error.h"

namespace velmor::catalog {
namespace {

constexpr int maxRedirects = 3;

// Qt's own error texts quote the request's address, key and all; these name the fault only.
std::string networkFault(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return "connection refused";
    case QNetworkReply::RemoteHostClosedError:
        return "the indexer closed the connection";
    case QNetworkReply::HostNotFoundError:
        return "host not found";
    case QNetworkReply::SslHandshakeFailedError:
        return "TLS handshake failed";
    case QNetworkReply::TooManyRedirectsError:
        return "too many redirects";
    case QNetworkReply::InsecureRedirectError:
        return "redirected from https to http";
    default:
        return "network error " + std::to_string(static_cast<int>(error));
    }
}

} // namespace

TorznabClient::TorznabClient(QNetworkAccessManager& network, ServiceConfig::Source source, Limits limits)
    : m_network(network),
      m_source(std::move(source)),
      m_endpoint(QUrl(QString::fromStdString(m_source.torznab), QUrl::StrictMode)),
      m_limits(limits)
{
}

void TorznabClient::fail(const std::string& reason) const
{
    std::string message = "source \"" + m_source.name + "\": " + reason;
    // An indexer may quote the key back in its own error text.
    const std::string& key = m_source.apikey.reveal();
    // Occurrences are replaced one by one until find no longer sees the key, so a key echoed twice
    // is masked twice. An empty key skips masking.
    for (std::size_t at; !key.empty() && (at = message.find(key)) != std::string::npos;)
        message.replace(at, key.size(), "***");
    throw TorznabError(message);
}

QUrl TorznabClient::requestUrl(const TorznabQuery& query) const
{
    try {
        return torznabRequestUrl(m_endpoint, query, m_source.apikey.reveal());
    } catch (const std::invalid_argument& e) {
        // The builder's invalid_argument is rethrown as a TorznabError that names the source.
        fail(e.what());
    }
}

QCoro::Task<TorznabCaps> TorznabClient::caps()
{
    TorznabQuery query;
    query.function = TorznabFunction::Caps;
    const QByteArray body = co_await get(requestUrl(query), m_limits.maxFeedBytes);
    try {
        co_return parseTorznabCaps(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    } catch (const TorznabError& e) {
        // The parser's error is rethrown through fail, gaining the source name and key masking.
        fail(e.what());
    }
}

QCoro::Task<TorznabFeed> TorznabClient::search(TorznabQuery query)
{
    const QByteArray body = co_await get(requestUrl(query), m_limits.maxFeedBytes);
    try {
        co_return parseTorznabFeed(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    } catch (const TorznabError& e) {
        fail(e.what());
    }
}

QCoro::Task<QByteArray> TorznabClient::torrentFile(std::string url)
{
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    // The link comes from the feed, so anything but an http(s) URL is refused before any request
    // is made.
    if (!address.isValid() || (address.scheme() != u"http" && address.scheme() != u"https"))
        fail("the torrent link is not an http(s) address");
    co_return co_await get(address, m_limits.maxTorrentBytes);
}

QCoro::Task<QByteArray> TorznabClient::get(QUrl url, qint64 maxBytes)
{
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(maxRedirects);
    // The reply is owned here and deleted when the task ends, which also drops its connections to
    // the lambdas below.
    std::unique_ptr<QNetworkReply> reply(m_network.get(request));

    // The body is taken as it arrives, so an endless answer ends at the cap, not in memory.
    QByteArray body;
    std::string stopped;
    // Only the first reason is kept, so a timeout that follows the size cap still reports the
    // size. abort then ends waitForFinished.
    auto stop = [&stopped, r = reply.get()](std::string reason) {
        if (stopped.empty())
            stopped = std::move(reason);
        r->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&, r = reply.get()] {
        // At most one byte past the cap is read, enough to tell over-size from exactly full: with
        // maxBytes 100 and 60 bytes held, up to 41 are read.
        body += r->read(maxBytes + 1 - body.size());
        if (body.size() > maxBytes)
            stop("the answer is larger than " + std::to_string(maxBytes) + " bytes");
    });
    QTimer limit;
    limit.setSingleShot(true);
    // One timer spans the whole exchange, redirects included, not each read.
    QObject::connect(&limit, &QTimer::timeout, reply.get(), [&] {
        stop("no complete answer within " + std::to_string(m_limits.total.count()) + " ms");
    });
    limit.start(m_limits.total);

    co_await qCoro(reply.get()).waitForFinished();
    limit.stop();
    // This is checked first because after abort the reply's own error only says it was cancelled.
    if (!stopped.empty())
        fail(stopped);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP answer arrived, as with a refused connection or a failed handshake.
    if (!status.isValid())
        fail(networkFault(reply->error()));
    // Bytes not yet taken by readyRead are read here under the same cap.
    body += reply->read(maxBytes + 1 - body.size());
    if (body.size() > maxBytes)
        fail("the answer is larger than " + std::to_string(maxBytes) + " bytes");
    if (status.toInt() != 200) {
        // Indexers explain a refusal (401, 403) with a Torznab <error> body: its text says more.
        std::string reason = "HTTP " + std::to_string(status.toInt());
        // A body that parses, or that fails for any reason other than an indexer <error>, leaves
        // just "HTTP 401" and the like.
        try {
            parseTorznabFeed(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
        } catch (const TorznabError& e) {
            if (e.indexerCode() != 0)
                reason += ", " + std::string(e.what());
        }
        fail(reason);
    }
    // A 200 whose transfer still broke off is refused rather than returned cut short.
    if (reply->error() != QNetworkReply::NoError)
        fail(networkFault(reply->error()));
    co_return body;
}

} // namespace velmor::catalog
