#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace velmor::test {

// An indexer's Torznab API on 127.0.0.1 as Jackett and Prowlarr answer it: t=caps, and
// t=search / movie / tvsearch with the items whose title holds q (all without q) and whose
// category is one of cat (or a subcategory of one; all without cat), paged by
// limit and offset; the .torrent of an item without a magnet link under /dl/ with the key in
// jackett_apikey, as Jackett links it. A wrong apikey is answered 401 with a Torznab <error>.
class FakeTorznabIndexer {
public:
    struct Item {
        std::string title;
        std::string infoHash; // 40 hex digits
        int category = 2000;
        int seeders = 0;
        int peers = 0;
        long long size = 0;
        bool torrentOnly = false; // no magnet link: a link to its .torrent through the indexer
        std::string magnet = {};  // the item's magnet link; "" for one built from infoHash
    };

    FakeTorznabIndexer(std::string apikey, std::vector<Item> items) : m_apikey(std::move(apikey)), m_items(std::move(items))
    {
        m_server.respond([this](const HttpTestServer::Request& request, httplib::Response& response) {
            answer(request, response);
        });
    }

    // The .torrent served for a torrentOnly item (its bytes, or anything a broken indexer sends).
    void serveTorrent(const std::string& infoHash, std::string bytes)
    {
        std::lock_guard lock(m_mutex);
        m_torrents[infoHash] = std::move(bytes);
    }

    std::string endpoint() const { return m_server.baseUrl() + "/api/v2.0/indexers/all/results/torznab/api"; }
    HttpTestServer& server() { return m_server; }

private:
    static std::string param(const HttpTestServer::Request& request, const std::string& key)
    {
        const auto it = request.params.find(key);
        return it == request.params.end() ? std::string() : it->second;
    }

    static std::string escaped(const std::string& text)
    {
        std::string out;
        for (char c : text)
            out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
        return out;
    }

    void answer(const HttpTestServer::Request& request, httplib::Response& response) const
    {
        if (request.path.starts_with("/dl/")) {
            std::lock_guard lock(m_mutex);
            const auto it = m_torrents.find(request.path.substr(4));
            response.status = param(request, "jackett_apikey") != m_apikey ? 401 : it == m_torrents.end() ? 404 : 200;
            if (response.status == 200)
                response.set_content(it->second, "application/x-bittorrent");
            return;
        }
        if (param(request, "apikey") != m_apikey) {
            response.status = 401;
            response.set_content(R"(<?xml version="1.0" encoding="UTF-8"?><error code="100" description="Invalid API Key"/>)",
                                 "application/xml");
            return;
        }
        const std::string function = param(request, "t");
        if (function == "caps") {
            response.set_content(R"(<?xml version="1.0" encoding="UTF-8"?><caps><server title="Fake"/><limits max="100" default="50"/>
<searching><search available="yes" supportedParams="q"/><tv-search available="yes" supportedParams="q,season,ep"/>
<movie-search available="yes" supportedParams="q,imdbid"/></searching>
<categories><category id="2000" name="Movies"/><category id="5000" name="TV"/></categories></caps>)",
                                 "application/xml");
            return;
        }
        if (function != "search" && function != "movie" && function != "tvsearch") {
            response.set_content(R"(<error code="202" description="No such function"/>)", "application/xml");
            return;
        }
        const std::string q = param(request, "q");
        const int limit = param(request, "limit").empty() ? 50 : std::stoi(param(request, "limit"));
        const int offset = param(request, "offset").empty() ? 0 : std::stoi(param(request, "offset"));
        std::string items;
        int matched = 0;
        const std::string cat = "," + param(request, "cat") + ",";
        for (const Item& item : m_items) {
            if (!q.empty() && item.title.find(q) == std::string::npos)
                continue;
            // cat=2000 takes its subcategories (2040) too, as indexers answer it.
            if (cat != ",," && cat.find("," + std::to_string(item.category) + ",") == std::string::npos
                && cat.find("," + std::to_string(item.category / 1000 * 1000) + ",") == std::string::npos)
                continue;
            if (matched++ < offset || matched > offset + limit)
                continue;
            items += "<item><title>" + escaped(item.title) + "</title><guid>https://tracker.example/t/" + item.infoHash
                + "</guid><comments>https://tracker.example/t/" + item.infoHash + "</comments>"
                + "<pubDate>Mon, 01 Jan 2024 00:00:00 +0000</pubDate><size>" + std::to_string(item.size) + "</size>"
                + "<category>" + std::to_string(item.category) + "</category>"
                + "<torznab:attr name=\"seeders\" value=\"" + std::to_string(item.seeders) + "\"/>"
                + "<torznab:attr name=\"peers\" value=\"" + std::to_string(item.peers) + "\"/>"
                + (item.torrentOnly ? "<link>" + m_server.baseUrl() + "/dl/" + item.infoHash + "?jackett_apikey=" + m_apikey + "</link>"
                                    : "<torznab:attr name=\"infohash\" value=\"" + item.infoHash + "\"/>"
                                      + "<torznab:attr name=\"magneturl\" value=\""
                                      + escaped(item.magnet.empty() ? "magnet:?xt=urn:btih:" + item.infoHash + "&dn=x" : item.magnet)
                                      + "\"/>")
                + "</item>";
        }
        response.set_content(R"(<?xml version="1.0" encoding="UTF-8"?><rss version="1.0" xmlns:torznab="http://torznab.com/schemas/2015/feed"><channel>)"
                                 + items + "</channel></rss>",
                             "application/rss+xml; charset=utf-8");
    }

    std::string m_apikey;
    std::vector<Item> m_items;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_torrents;
    HttpTestServer m_server; // declared last, so it stops before the items it reads are gone
};

} // namespace velmor::test
