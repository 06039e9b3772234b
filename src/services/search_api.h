#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include "core/torrent.h"

class QNetworkAccessManager;
class QNetworkRequest;

namespace velmor {

// A failed search: network error, time-out, HTTP status ("API 404"), malformed answer,
// an answer over the size cap.
class SearchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Client of the catalog search service: GET {base}/api/vm/search?q=&sort=[&category=].
// One per app, which sets its address; it keeps no state between searches.
class SearchApi {
public:
    // `manager`: the network manager requests go through; null: one of its own.
    explicit SearchApi(QNetworkAccessManager* manager = nullptr);
    ~SearchApi();
    SearchApi(const SearchApi&) = delete;
    SearchApi& operator=(const SearchApi&) = delete;

    // The client must outlive the search.
    QCoro::Task<std::vector<Torrent>> search(QString query, QString sort, QString category = {}) const;

    // The full request address for the arguments (query trimmed, category only when set).
    QUrl requestUrl(const QString& query, const QString& sort, const QString& category) const;
    // Parses a 200 answer's body. Throws SearchError or RecordTypeError.
    static std::vector<Torrent> parseResults(const QByteArray& body);

    // The service's address. A token in its user info ("https://TOKEN@host" or
    // "https://:TOKEN@host") is taken out of it and sent as "Authorization: Bearer TOKEN"
    // instead; baseUrl() is the address without it, and so safe to log.
    void setBaseUrl(const QUrl& url);
    QUrl baseUrl() const { return m_baseUrl; }
    // Adds the service's token to a request for one of its addresses; with a token, redirects
    // stay on the service's own origin, so the token never reaches another host.
    void authorize(QNetworkRequest& request) const;
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }   // default 60 s

private:
    QNetworkAccessManager& manager() const;

    QUrl m_baseUrl;
    QByteArray m_token;
    std::chrono::milliseconds m_timeout{60'000};
    QNetworkAccessManager* m_manager;
    // Made at the first search when no manager was given.
    mutable std::unique_ptr<QNetworkAccessManager> m_ownManager;
};

} // namespace velmor
