#pragma once

#include <chrono>
#include <stdexcept>
#include <vector>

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
// Stateless; the base address, time limit and network manager are process-wide settings.
class SearchApi {
public:
    static QCoro::Task<std::vector<Torrent>> search(QString query, QString sort,
                                                    QString category = {});

    // The full request address for the arguments (query trimmed, category only when set).
    static QUrl requestUrl(const QString& query, const QString& sort, const QString& category);
    // Parses a 200 answer's body. Throws SearchError or RecordTypeError.
    static std::vector<Torrent> parseResults(const QByteArray& body);

    // The service's address. A token in its user info ("https://TOKEN@host" or
    // "https://:TOKEN@host") is taken out of it and sent as "Authorization: Bearer TOKEN"
    // instead; baseUrl() is the address without it, and so safe to log.
    static void setBaseUrl(const QUrl& url);
    static QUrl baseUrl();
    // Adds the service's token to a request for one of its addresses; with a token, redirects
    // stay on the service's own origin, so the token never reaches another host.
    static void authorize(QNetworkRequest& request);
    static void setTimeout(std::chrono::milliseconds timeout);   // default 60 s
    static void setNetworkAccessManager(QNetworkAccessManager* manager);
};

} // namespace velmor
