/*
 * Maps a release's Torznab category ids and its title's script to one catalog category name. The
 * ids are reduced to a Kind, with a subcategory beating a parent. For films and series, the choice
 * then splits on whether the release is domestic.
 */
#include "catalog/sources/torznab_categories.h"

#include "core/vocabulary.h"

namespace velmor::catalog {
namespace {

bool hasCyrillic(std::string_view text)
{
    // A byte 0xD0 or 0xD1 counts only when at least one byte follows it, so the last byte of the
    // text is never checked.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == 0xD0 || lead == 0xD1)
            return true;
    }
    return false;
}

bool hasLatin(std::string_view text)
{
    for (char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return true;
    }
    return false;
}

enum class Kind { None, Film, Series, Animation, Game, Software, Music };

// A standard id's kind; subcategories that differ from their parent are named first.
Kind kindOf(int id)
{
    switch (id) {
    case 5070: // TV/Anime
        return Kind::Animation;
    case 4050: // PC/Games
        return Kind::Game;
    default:
        break;
    }
    switch (id / 1000) {
    case 1:
        return Kind::Game;
    case 2:
        return Kind::Film;
    case 3:
        return Kind::Music;
    case 4:
        return Kind::Software;
    case 5:
        return Kind::Series;
    default:
        return Kind::None; // 6000 adult, 7000 books, 8000 other, 100000+ the indexer's own
    }
}

std::string_view categoryName(std::size_t index)
{
    return vocabulary::categories[index].name;
}

} // namespace

bool isDomesticRelease(const ReleaseName& name)
{
    // Only ASCII letters count as Latin, so an empty original title leaves a Cyrillic-titled
    // release domestic.
    return hasCyrillic(name.title) && !hasLatin(name.originalTitle);
}

std::optional<std::string_view> catalogCategory(const std::vector<int>& torznabCategories, const ReleaseName& name)
{
    // A subcategory says more than its parent ("TV/Anime" beside "TV"), so it decides.
    Kind kind = Kind::None;
    bool fromSubcategory = false;
    for (int id : torznabCategories) {
        // Ids outside 1000 to 9999 are ignored. The first id with a kind is taken, and only a
        // first subcategory replaces a parent: [5000, 5070] gives Animation, while [2040, 5070]
        // stays Film.
        const Kind k = id < 1000 || id >= 10000 ? Kind::None : kindOf(id);
        const bool sub = id % 1000 != 0;
        if (k != Kind::None && (kind == Kind::None || (sub && !fromSubcategory))) {
            kind = k;
            fromSubcategory = sub;
        }
    }
    const bool domestic = isDomesticRelease(name);
    switch (kind) {
    case Kind::Film:
        // The numbers index vocabulary::categories; film and series each take the next index when
        // the release is domestic.
        return categoryName(domestic ? 1 : 0);
    case Kind::Series:
        return categoryName(domestic ? 3 : 2);
    case Kind::Animation:
        return categoryName(4);
    case Kind::Game:
        return categoryName(5);
    case Kind::Software:
        return categoryName(6);
    case Kind::Music:
        return categoryName(7);
    case Kind::None:
        break;
    }
    return std::nullopt;
}

} // namespace velmor::catalog
