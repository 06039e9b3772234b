/*
 * Shared rules both stores use to choose a record's title, build the text searches match and turn
 * stored fields plus releases into the answered record.
 */
#include "catalog/store/record_answer.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "catalog/text_fold.h"

namespace velmor::catalog {

// Trims only ASCII whitespace before folding; text made entirely of blanks yields an empty needle
// without calling foldForSearch.
std::string searchNeedle(std::string_view text)
{
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return foldForSearch(text.substr(first, last - first + 1));
}

// Tests each byte against two UTF-8 lead byte values; no full character is decoded.
bool hasCyrillic(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == 0xD0 || byte == 0xD1;
    });
}

std::string titleWithRelease(const std::string& recordTitle, const std::string& releaseTitle)
{
    return !hasCyrillic(recordTitle) && hasCyrillic(releaseTitle) ? releaseTitle : recordTitle;
}

// Containment is checked against everything gathered so far, so order matters: "matrix reloaded"
// then "matrix" keeps one line, while "matrix" then "matrix reloaded" keeps both. Empty folded
// titles are dropped.
std::string searchTextOf(std::initializer_list<const std::string*> titles)
{
    std::string text;
    for (const std::string* title : titles) {
        const std::string folded = foldForSearch(*title);
        if (folded.empty() || text.find(folded) != std::string::npos)
            continue;
        if (!text.empty())
            text += '\n';
        text += folded;
    }
    return text;
}

Torrent assembleRecord(const StoredRecord& stored, std::vector<TorrentVariant> variants)
{
    Torrent record;
    record.title = stored.detailsTitle.empty() ? stored.ownTitle : stored.detailsTitle;
    record.category = stored.detailsCategory;
    record.posterUrl = stored.posterUrl;
    record.rating = stored.rating;
    record.overview = stored.overview;
    // Parsing without exceptions turns malformed JSON into a non-array value, so bad text yields
    // no genres instead of a failure; non-integer entries are skipped.
    const auto genres = nlohmann::json::parse(stored.genreIdsJson, nullptr, false);
    if (genres.is_array())
        for (const auto& id : genres)
            if (id.is_number_integer())
                record.genreIds.push_back(id.get<std::int64_t>());
    record.variants = std::move(variants);
    // Relies on the non-empty precondition; front() of an empty list is undefined.
    if (record.category.empty())
        record.category = record.variants.front().category;
    return record;
}

std::string searchTextOf(const Torrent& record, const StoredRecord& stored)
{
    return searchTextOf({&record.title, &stored.ownTitle, &stored.originalTitle});
}

} // namespace velmor::catalog
