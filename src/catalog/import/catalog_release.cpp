/*
 * Turns one Torznab item into a CatalogRelease. It checks for a magnet link, a parsed title and a
 * catalog category in that order and returns the first failing reason as a string. An item that
 * passes gets its grouping key, display title and single TorrentVariant from the item and its
 * parsed name.
 */
#include "catalog/import/catalog_release.h"

#include "catalog/releases/release_grouping.h"
#include "catalog/sources/torznab_categories.h"
#include "core/size_text.h"

namespace velmor::catalog {

std::variant<CatalogRelease, std::string> toCatalogRelease(const TorznabItem& item, std::int64_t addedMs)
{
    if (item.magnet.empty())
        return std::string("no magnet link");
    CatalogRelease release;
    release.name = parseReleaseName(item.title);
    if (release.name.title.empty())
        return std::string("no title in the name");
    const auto category = catalogCategory(item.categories, release.name);
    if (!category)
        return std::string("no catalog category for its Torznab categories");
    release.groupKey = groupingKey(release.name);
    // Both names are shown only when they differ: "Дюна" and "Dune" give "Дюна / Dune".
    release.title = release.name.originalTitle.empty() || release.name.originalTitle == release.name.title
        ? release.name.title
        : release.name.title + " / " + release.name.originalTitle;
    release.category = *category;
    release.imdbId = item.imdbId;
    release.tmdbId = item.tmdbId;

    TorrentVariant& variant = release.variant;
    variant.magnet = item.magnet;
    // A size of zero or below leaves the size text empty; sizeMb divides by 1024², so 1572864
    // bytes give 1.5.
    variant.size = item.sizeBytes > 0 ? sizeText(item.sizeBytes) : "";
    variant.sizeMb = static_cast<double>(item.sizeBytes) / (1024.0 * 1024.0);
    variant.seeders = item.seeders;
    variant.leechers = item.leechers;
    variant.quality = variantQuality(release.name);
    variant.detailUrl = item.detailsUrl;
    variant.category = release.category;
    variant.dateMs = item.publishedMs;
    variant.addMs = addedMs;
    return release;
}

} // namespace velmor::catalog
