#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QUrl>

namespace velmor::catalog {

enum class TorznabFunction { Caps, Search, Movie, TvSearch };

struct TorznabQuery {
    TorznabFunction function = TorznabFunction::Search;
    std::string text = {};        // q; trimmed, left out when empty
    std::vector<int> categories = {}; // cat=2000,5000; left out when empty
    int limit = 0;                // left out when 0 (the indexer's default)
    int offset = 0;               // left out when 0
    int season = 0;               // tvsearch only, left out when 0
    std::string imdbId = {};      // movie only ("tt0133093"), left out when empty
};

// The address of one Torznab request: the source's endpoint (its own query items kept, then
// t, q, cat, season, imdbid, limit, offset, apikey), every value percent-encoded, "+" too.
// Throws std::invalid_argument for an endpoint that is not an http(s) address.
QUrl torznabRequestUrl(const QUrl& endpoint, const TorznabQuery& query, const std::string& apikey);

// An address as it may be written to the log: user info dropped and the value of every
// query item that carries a key (apikey, jackett_apikey, passkey, token) replaced by "***".
QString loggableUrl(const QUrl& url);

} // namespace velmor::catalog
