#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/filters.h"
#include "core/torrent.h"

namespace velmor {

// What the home screen's content area shows for a given state.
struct ContentSection {
    std::string title;
    std::vector<std::size_t> records;   // positions in the loaded records
    bool spaceAfter = false;            // 8 px after the start page's sections

    bool operator==(const ContentSection&) const = default;
};

struct ContentPlan {
    enum class Kind { Progress, Error, Empty, Sections };
    Kind kind = Kind::Progress;
    std::string message;                 // the error or empty-result text
    std::vector<ContentSection> sections;
};

// The records [begin, end) that the start page's request for one category answered.
struct CategoryAnswer {
    std::string category;
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct ContentInput {
    bool loading = false;
    std::string error;
    std::string lastQuery;
    std::string categoryFilter;
    FilterState filters;
    std::vector<std::string> enabledCategories;
    // The start page's load: where each category's own answer lies in the records, behind
    // the general feed. Empty for other loads.
    std::vector<CategoryAnswer> categoryAnswers;
};

inline constexpr std::string_view topSectionTitle = "Лучшие фильмы Top-25";
inline constexpr std::size_t topSelectionSize = 25;
inline constexpr std::size_t categorySectionSize = 25;

ContentPlan planContent(const ContentInput& input, const std::vector<Torrent>& items);

// Russian when the title has at least as many lowercase Cyrillic letters as lowercase Latin.
bool isRu(std::string_view title);

// The start page's top selection out of the shown records: video categories only, by the
// first release's seeders, alternating Russian and foreign titles, at most 25.
std::vector<std::size_t> topSelection(const std::vector<Torrent>& items,
                                      const std::vector<std::size_t>& shown);

// Grid columns for a window of this size (logical pixels).
int gridColumns(double width, double height);

} // namespace velmor
