#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/sources/torznab_item.h"

namespace velmor::catalog {

// A Torznab search answer (RSS 2.0 with torznab:attr elements), read strictly: an item with
// a wrongly typed or oversized field, a link that is no magnet link where one is promised,
// no way to reach its torrent or an info-hash seen before is left out with its reason, and
// the other items are kept.
struct TorznabFeed {
    std::vector<TorznabItem> items;
    // One line per item left out: "item 3 \"Title\": seeders is not a whole number".
    std::vector<std::string> skipped;
};

// Titles longer than this are refused: a release name is a line, not a document.
inline constexpr std::size_t maxTitleBytes = 1024;
// A feed gives at most this many items; Torznab pages are 100 items long.
inline constexpr std::size_t maxFeedItems = 5000;

// An item's title as a reason line quotes it: one line of at most 80 bytes, cut between
// characters and marked "…" when cut.
std::string reasonTitle(std::string title);

// Throws TorznabError when the answer as a whole is unusable: not well-formed XML, a DTD or
// entity, a root other than <rss>, an <error> answer of the indexer.
TorznabFeed parseTorznabFeed(std::string_view body);

} // namespace velmor::catalog
