#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmor::catalog {

// The records of one catalog file, checked once at load and read-only afterwards,
// so the server's worker threads search it without locks.
class CatalogIndex {
public:
    // One answer holds at most this many records: the app lays out every record it
    // receives, and a few hundred tiles is already more than a screen list needs.
    static constexpr std::size_t maxResults = 300;

    // Reads a file holding {"results":[...]} or a bare array of records. Throws
    // std::runtime_error naming the file when it cannot be read, is not JSON or has
    // neither shape. Records that Torrent::fromJson rejects are skipped with a warning
    // line on stderr, so one badly typed record cannot take the service down.
    static CatalogIndex loadFile(const std::string& path);
    // The parsed file; throws std::runtime_error naming it when unreadable or not JSON.
    static nlohmann::ordered_json readDocument(const std::string& path);
    // The same for a parsed document; `origin` names it in messages.
    static CatalogIndex fromDocument(const nlohmann::ordered_json& document, const std::string& origin);
    // The document's records ({"results":[...]} or the array itself); throws
    // std::runtime_error naming `origin` for any other shape.
    static const nlohmann::ordered_json& recordsOf(const nlohmann::ordered_json& document, const std::string& origin);

    std::size_t size() const { return m_entries.size(); }

    // Records that lead every answer they match, before the sorted rest, in their own
    // order (the embedded service's demo releases). Bad records are skipped as in loading.
    void addLeading(const std::vector<nlohmann::ordered_json>& records, const std::string& origin);

    // The body of a search answer, {"results":[...]}, with each record exactly as it was
    // stored. `query` is trimmed and matched case-insensitively, "ё" as "е", as a substring
    // of the title; an empty query matches all. A non-empty `category` must equal the record's.
    // `sort` is "seeds", "date", "size" or "leech" (anything else: "seeds"), highest
    // first, ties in file order.
    std::string search(std::string_view query, std::string_view sort, std::string_view category) const;

private:
    struct Entry {
        std::string json;          // the stored record, serialised once
        std::string foldedTitle;
        std::string category;      // the item's, else its first release's
        std::int64_t seeders = 0;
        std::int64_t leechers = 0;
        std::int64_t dateMs = 0;
        double sizeMb = 0.0;
        bool leading = false;
    };

    // The entries of the records of one array, skipping (and reporting) bad ones.
    static std::vector<Entry> readEntries(const nlohmann::ordered_json& records, const std::string& origin);

    std::vector<Entry> m_entries;
};

} // namespace velmor::catalog
