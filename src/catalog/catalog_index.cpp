/*
 * Loads catalog records from JSON into an in-memory list of entries and answers searches over
 * them. Each record is parsed once into a typed item only to extract its folded title, category
 * and sort keys, while its original JSON text is kept for answers. Leading records can be
 * prepended, and search() filters, sorts, moves leading hits first, caps the count and joins the
 * stored JSON texts. Bad records are reported on stderr and skipped rather than failing the load.
 */
#include "catalog/catalog_index.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "catalog/text_fold.h"
#include "core/torrent.h"

namespace velmor::catalog {
namespace {

// All-blank input gives an empty view. Example: "  dune \n" has first = 2 and last = 5, giving
// substr(2, 4) = "dune".
std::string_view trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

} // namespace

// The path doubles as the origin named in every error and warning.
CatalogIndex CatalogIndex::loadFile(const std::string& path)
{
    return fromDocument(readDocument(path), path);
}

nlohmann::ordered_json CatalogIndex::readDocument(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("catalog file " + path + ": cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();

    try {
        return nlohmann::ordered_json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error("catalog file " + path + ": not valid JSON: " + e.what());
    }
}

const nlohmann::ordered_json& CatalogIndex::recordsOf(const nlohmann::ordered_json& document,
                                                     const std::string& origin)
{
    const nlohmann::ordered_json* records = &document;
    // An object is accepted only through its "results" member; an object without one, or a
    // "results" that is not an array, reaches the throw below.
    if (document.is_object() && document.contains("results"))
        records = &document["results"];
    if (!records->is_array())
        throw std::runtime_error("catalog file " + origin
                                 + ": expected {\"results\":[...]} or an array of records");
    return *records;
}

CatalogIndex CatalogIndex::fromDocument(const nlohmann::ordered_json& document, const std::string& origin)
{
    CatalogIndex index;
    index.m_entries = readEntries(recordsOf(document, origin), origin);
    return index;
}

void CatalogIndex::addLeading(const std::vector<nlohmann::ordered_json>& records, const std::string& origin)
{
    // The records are wrapped in a JSON array so readEntries walks them like a file's; the new
    // entries go in front of the file's.
    std::vector<Entry> leading = readEntries(nlohmann::ordered_json(records), origin);
    for (Entry& entry : leading)
        entry.leading = true;
    m_entries.insert(m_entries.begin(), std::make_move_iterator(leading.begin()),
                     std::make_move_iterator(leading.end()));
}

std::vector<CatalogIndex::Entry> CatalogIndex::readEntries(const nlohmann::ordered_json& records,
                                                           const std::string& origin)
{
    std::vector<Entry> entries;
    entries.reserve(records.size());
    // Position is 1-based and also counts skipped records, so warnings number records as they
    // stand in the array.
    std::size_t position = 0;
    for (const auto& record : records) {
        ++position;
        if (!record.is_object()) {
            std::cerr << "[catalog] " << origin << ": skipping record " << position
                      << ": not an object\n";
            continue;
        }
        try {
            // The typed record gives the sort keys; the answer keeps the stored JSON
            // (flat or with variants) so the app reads exactly what the file holds.
            const Torrent item = Torrent::fromJson(nlohmann::json(record));
            const TorrentVariant& best = item.best();
            Entry entry;
            // Serialised once here, so each search only concatenates stored strings.
            entry.json = record.dump();
            entry.foldedTitle = foldForSearch(item.title);
            entry.category = item.category.empty() ? best.category : item.category;
            entry.seeders = best.seeders;
            entry.leechers = best.leechers;
            entry.dateMs = best.dateMs;
            entry.sizeMb = best.sizeMb;
            entries.push_back(std::move(entry));
        } catch (const std::exception& e) { // RecordTypeError, or anything else a bad record raises
            std::cerr << "[catalog] " << origin << ": skipping record " << position << ": "
                      << e.what() << '\n';
        }
    }
    return entries;
}

std::string CatalogIndex::search(std::string_view query, std::string_view sort,
                                 std::string_view category) const
{
    // Query and titles go through the same fold, so matching compares folded forms; an all-blank
    // query becomes an empty needle and matches every record.
    const std::string needle = foldForSearch(trim(query));
    std::vector<const Entry*> hits;
    for (const Entry& entry : m_entries) {
        if (!category.empty() && entry.category != category)
            continue;
        if (!needle.empty() && entry.foldedTitle.find(needle) == std::string::npos)
            continue;
        hits.push_back(&entry);
    }

    // Each key sorts highest first, and stable_sort keeps equal keys in index order. Example:
    // seeders 5, 9, 9 in file order give both 9s first, still in file order, then the 5.
    auto byKey = [&hits](auto key) {
        std::stable_sort(hits.begin(), hits.end(),
                         [key](const Entry* a, const Entry* b) { return key(*a) > key(*b); });
    };
    if (sort == "date")
        byKey([](const Entry& e) { return e.dateMs; });
    else if (sort == "size")
        byKey([](const Entry& e) { return e.sizeMb; });
    else if (sort == "leech")
        byKey([](const Entry& e) { return e.leechers; });
    else
        byKey([](const Entry& e) { return e.seeders; });
    // Leading entries move to the front, and stable_partition keeps the sorted order inside both
    // groups.
    std::stable_partition(hits.begin(), hits.end(), [](const Entry* e) { return e->leading; });

    // The cut to maxResults (300) comes after the partition, so leading hits are never dropped in
    // favour of others.
    if (hits.size() > maxResults)
        hits.resize(maxResults);

    // Stored records are joined verbatim; with no hits the body is {"results":[]}.
    std::string body = "{\"results\":[";
    for (std::size_t i = 0; i < hits.size(); ++i) {
        if (i > 0)
            body += ',';
        body += hits[i]->json;
    }
    body += "]}";
    return body;
}

} // namespace velmor::catalog
