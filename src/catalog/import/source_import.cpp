/*
 * Runs one indexer search and walks its items. An item without a magnet link may get one from its
 * fetched .torrent. Each item is then either converted with toCatalogRelease or written to
 * `skipped` with its reason, after the feed's own skipped lines.
 */
#include "catalog/import/source_import.h"

#include <stdexcept>
#include <variant>

#include "catalog/sources/torrent_file_magnet.h"
#include "catalog/sources/torznab_error.h"

namespace velmor::catalog {

QCoro::Task<SourceImport> importPage(TorznabClient& client, TorznabQuery query, std::int64_t addedMs,
                                     int maxTorrentFetches)
{
    TorznabFeed feed = co_await client.search(std::move(query));
    SourceImport result;
    result.skipped = std::move(feed.skipped);
    auto skip = [&result](const TorznabItem& item, const std::string& reason) {
        std::string line = reasonTitle(item.title);
        // Each line reads "<title>": <reason>, with the title as reasonTitle gives it.
        line.insert(0, 1, '"');
        line.append("\": ").append(reason);
        result.skipped.push_back(std::move(line));
    };
    int fetches = 0;
    for (TorznabItem& item : feed.items) {
        if (item.magnet.empty() && fetches < maxTorrentFetches) {
            // Counted before the fetch, so failed fetches use up the page's allowance too; items
            // past it fall through and are skipped as "no magnet link".
            ++fetches;
            try {
                const QByteArray bytes = co_await client.torrentFile(item.torrentUrl);
                item.magnet = magnetFromTorrentFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            } catch (const std::runtime_error& e) {
                // TorznabError included: one torrent that cannot be had leaves the rest alone.
                skip(item, std::string("its .torrent gave no magnet link: ") + e.what());
                continue;
            }
        }
        auto release = toCatalogRelease(item, addedMs);
        if (auto* reason = std::get_if<std::string>(&release))
            skip(item, *reason);
        else
            result.releases.push_back(std::move(std::get<CatalogRelease>(release)));
    }
    co_return result;
}

} // namespace velmor::catalog
