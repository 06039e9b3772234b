/*
 * Merges catalog releases into records. A first pass drops repeated info-hashes and buckets the
 * releases by groupingKey in order of first appearance; a second pass sorts each bucket by seeders
 * and builds one Torrent from it. The buckets hold pointers into `releases`, which must outlive
 * the call.
 */
#include "catalog/import/record_grouping.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>

#include "catalog/sources/magnet_link.h"

namespace velmor::catalog {
namespace {

bool hasCyrillic(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // A single 0xD0 or 0xD1 byte anywhere is enough to count the text as Cyrillic.
        return byte == 0xD0 || byte == 0xD1;
    });
}

} // namespace

std::vector<Torrent> groupIntoRecords(const std::vector<CatalogRelease>& releases)
{
    std::vector<std::vector<const CatalogRelease*>> groups;
    std::unordered_map<std::string, std::size_t> groupOfKey;
    std::set<std::string> hashes;
    for (const CatalogRelease& release : releases) {
        const auto hash = magnetInfoHash(release.variant.magnet);
        // The first release with a hash wins even when a later copy has more seeders; a magnet
        // without a readable hash is never dropped as a duplicate.
        if (hash && !hashes.insert(*hash).second)
            continue;
        const auto [it, added] = groupOfKey.emplace(release.groupKey, groups.size());
        if (added)
            groups.emplace_back();
        groups[it->second].push_back(&release);
    }

    std::vector<Torrent> records;
    records.reserve(groups.size());
    for (auto& group : groups) {
        std::stable_sort(group.begin(), group.end(), [](const CatalogRelease* a, const CatalogRelease* b) {
            return a->variant.seeders > b->variant.seeders;
        });
        Torrent record;
        const auto russian = std::find_if(group.begin(), group.end(), [](const CatalogRelease* r) {
            return hasCyrillic(r->title);
        });
        // Chosen after the sort, so this is the most seeded release whose title has Cyrillic.
        record.title = (russian != group.end() ? *russian : group.front())->title;
        record.category = group.front()->category;
        for (const CatalogRelease* release : group)
            record.variants.push_back(release->variant);
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace velmor::catalog
