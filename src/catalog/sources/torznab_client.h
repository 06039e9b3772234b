#pragma once

#include <chrono>
#include <string>

#include <QByteArray>
#include <QUrl>
#include <QCoroTask>

#include "catalog/config/service_config.h"
#include "catalog/sources/torznab_caps.h"
#include "catalog/sources/torznab_feed.h"
#include "catalog/sources/torznab_request.h"

class QNetworkAccessManager;

namespace velmor::catalog {

// One configured indexer, asked over HTTP. Each request has one time limit for the whole
// exchange and a cap on the answer's size; every failure is a TorznabError whose message
// names the source and the reason, and never its key or an address that carries one.
class TorznabClient {
public:
    struct Limits {
        std::chrono::milliseconds total = std::chrono::seconds(30);
        qint64 maxFeedBytes = 16 << 20;
        qint64 maxTorrentBytes = 10 << 20;
    };

    // `network` must outlive the client and every task it returns.
    TorznabClient(QNetworkAccessManager& network, ServiceConfig::Source source, Limits limits);

    const std::string& name() const { return m_source.name; }

    QCoro::Task<TorznabCaps> caps();
    QCoro::Task<TorznabFeed> search(TorznabQuery query);
    // The .torrent file of an item without a magnet link (its TorznabItem::torrentUrl).
    QCoro::Task<QByteArray> torrentFile(std::string url);

private:
    QUrl requestUrl(const TorznabQuery& query) const;
    QCoro::Task<QByteArray> get(QUrl url, qint64 maxBytes);
    [[noreturn]] void fail(const std::string& reason) const;

    QNetworkAccessManager& m_network;
    ServiceConfig::Source m_source;
    QUrl m_endpoint;
    Limits m_limits;
};

} // namespace velmor::catalog
