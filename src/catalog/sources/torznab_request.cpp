/*
 * Builds Torznab request URLs and a printable form of any URL. torznabRequestUrl keeps the
 * endpoint's own query, appends t and the function's parameters through add, and puts the key
 * last. loggableUrl blanks each query value whose name carriesKey matches.
 */
#include "catalog/sources/torznab_request.h"

#include <stdexcept>

#include <QByteArray>

namespace velmor::catalog {
namespace {

const char* functionName(TorznabFunction function)
{
    switch (function) {
    case TorznabFunction::Caps:
        return "caps";
    case TorznabFunction::Movie:
        return "movie";
    case TorznabFunction::TvSearch:
        return "tvsearch";
    case TorznabFunction::Search:
        break;
    }
    // Search, and any value the switch does not name, sends "search".
    return "search";
}

void add(QByteArray& query, const char* key, const QByteArray& value)
{
    if (!query.isEmpty())
        query += '&';
    query += key;
    query += '=';
    // Each value is percent-encoded whole, commas included, so categories 2000 and 5070 go out as
    // cat=2000%2C5070.
    query += value.toPercentEncoding();
}

void add(QByteArray& query, const char* key, const std::string& value)
{
    add(query, key, QByteArray::fromStdString(value));
}

bool carriesKey(const QString& name)
{
    // The match is a case-insensitive substring test, so "X-Api_Key" and "tokens" both count.
    const QString lower = name.toLower();
    return lower.contains(u"apikey") || lower.contains(u"api_key") || lower.contains(u"passkey")
        || lower.contains(u"token");
}

} // namespace

QUrl torznabRequestUrl(const QUrl& endpoint, const TorznabQuery& query, const std::string& apikey)
{
    if (!endpoint.isValid() || (endpoint.scheme() != u"http" && endpoint.scheme() != u"https") || endpoint.host().isEmpty())
        throw std::invalid_argument("the Torznab address is not an http or https address");
    // The existing query stays fully encoded so new items can be joined to it unchanged: an
    // endpoint ending in ?x=1 gives x=1&t=search and so on.
    QByteArray items = endpoint.query(QUrl::FullyEncoded).toLatin1();
    add(items, "t", QByteArray(functionName(query.function)));
    // Caps sends only t and the key. season goes only with TvSearch and imdbid only with Movie,
    // and a blank q is left out.
    if (query.function != TorznabFunction::Caps) {
        const QByteArray text = QByteArray::fromStdString(query.text).trimmed();
        if (!text.isEmpty())
            add(items, "q", text);
        if (!query.categories.empty()) {
            QByteArray cats;
            for (int id : query.categories)
                cats += (cats.isEmpty() ? "" : ",") + QByteArray::number(id);
            add(items, "cat", cats);
        }
        if (query.function == TorznabFunction::TvSearch && query.season > 0)
            add(items, "season", QByteArray::number(query.season));
        if (query.function == TorznabFunction::Movie && !query.imdbId.empty())
            add(items, "imdbid", query.imdbId);
        if (query.limit > 0)
            add(items, "limit", QByteArray::number(query.limit));
        if (query.offset > 0)
            add(items, "offset", QByteArray::number(query.offset));
    }
    if (!apikey.empty())
        add(items, "apikey", apikey);
    QUrl url = endpoint;
    url.setQuery(QString::fromLatin1(items), QUrl::StrictMode);
    return url;
}

QString loggableUrl(const QUrl& url)
{
    QUrl shown = url.adjusted(QUrl::RemoveUserInfo);
    const QString query = url.query(QUrl::FullyEncoded);
    if (query.isEmpty())
        return shown.toString(QUrl::FullyEncoded);
    QStringList items = query.split(u'&');
    for (QString& item : items) {
        const qsizetype equals = item.indexOf(u'=');
        // The name is decoded only to test it; the output keeps its original encoding. An item
        // without '=' becomes name=***, and "t=search&apikey=abc" shows as "t=search&apikey=***".
        const QString name = QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toLatin1());
        if (carriesKey(name))
            item = item.left(equals < 0 ? item.size() : equals) + QStringLiteral("=***");
    }
    shown.setQuery(items.join(u'&'), QUrl::StrictMode);
    return shown.toString(QUrl::FullyEncoded);
}

} // namespace velmor::catalog
