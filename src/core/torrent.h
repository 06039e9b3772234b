#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmor {

// A wrongly typed value in a catalog record: the whole record is rejected.
class RecordTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One release of a catalog item, as the search service describes it.
struct TorrentVariant {
    std::string magnet;
    std::string size;        // display text, exactly as the service sends it
    std::int64_t seeders = 0;
    std::int64_t leechers = 0;
    std::string quality;
    std::string detailUrl;
    std::string category;
    std::int64_t dateMs = 0;
    std::int64_t addMs = 0;
    double sizeMb = 0.0;     // 0 when the service gives none

    // Reads `leechers`, falling back to `peers`. Throws RecordTypeError.
    static TorrentVariant fromJson(const nlohmann::json& object);
    nlohmann::ordered_json toJson() const;

    bool operator==(const TorrentVariant&) const = default;
};

// One catalog item (a title) with its releases; `variants` is never empty after fromJson.
struct Torrent {
    std::string title;
    std::string posterUrl;
    std::string category;
    double rating = 0.0;     // 0 means no rating
    std::string overview;
    std::vector<std::int64_t> genreIds;
    std::vector<TorrentVariant> variants;

    // Throws RecordTypeError for a wrongly typed value; missing or null values take defaults.
    static Torrent fromJson(const nlohmann::json& object);
    // The stored form, with a fixed key order.
    nlohmann::ordered_json toJson() const;

    // The first release decides what tiles and filters show; the service's order is kept.
    const TorrentVariant& best() const;
    std::int64_t seeders() const { return best().seeders; }
    std::size_t variantCount() const { return variants.size(); }

    bool operator==(const Torrent&) const = default;
};

} // namespace velmor
