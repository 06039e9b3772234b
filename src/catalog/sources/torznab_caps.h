#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmor::catalog {

// What an indexer says it offers (its answer to t=caps).
struct TorznabCaps {
    struct SearchMode {
        bool available = false;
        std::vector<std::string> params; // "q", "season", "imdbid", ...
        bool supports(std::string_view param) const;
    };
    struct Category {
        int id = 0;
        std::string name;
        int parentId = 0; // 0 for a top-level category
    };

    std::string serverTitle;
    int limitMax = 0;       // 0 when the indexer does not say
    int limitDefault = 0;
    SearchMode search;
    SearchMode tvSearch;
    SearchMode movieSearch;
    std::vector<Category> categories; // each top-level category followed by its subcategories
};

// Throws TorznabError for an answer that is no <caps> document, an indexer's <error> or a
// malformed number where the document promises one.
TorznabCaps parseTorznabCaps(std::string_view body);

} // namespace velmor::catalog
