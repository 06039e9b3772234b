#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/torrent.h"

namespace velmor::catalog {

// The parts of an imported record that do not depend on where a store keeps it: the title a
// record takes from its releases, the text a search looks through, and the record answered
// from its stored fields and releases.

// A search's text as the stores match it: trimmed and folded like the stored titles.
std::string searchNeedle(std::string_view text);

// Whether the text holds Cyrillic letters (a Russian title).
bool hasCyrillic(const std::string& text);

// A record takes the first Russian title among its releases.
std::string titleWithRelease(const std::string& recordTitle, const std::string& releaseTitle);

// The folded titles a search looks through, one per line; a title already contained in an
// earlier one is left out.
std::string searchTextOf(std::initializer_list<const std::string*> titles);

// What a store keeps of an imported record besides its releases.
struct StoredRecord {
    std::string ownTitle;         // from the releases
    std::string originalTitle;
    std::string detailsTitle;     // from the metadata source; "" when none
    std::string detailsCategory;  // a corrected category; "" when none
    std::string posterUrl;
    double rating = 0.0;
    std::string overview;
    std::string genreIdsJson = "[]";
};

// The record as the app receives it: its variants (most seeded first, as given), the details'
// title and category when set, else its own title and the category of its most seeded
// release. `variants` must not be empty.
Torrent assembleRecord(const StoredRecord& stored, std::vector<TorrentVariant> variants);

// The search text of an assembled record.
std::string searchTextOf(const Torrent& record, const StoredRecord& stored);

} // namespace velmor::catalog
