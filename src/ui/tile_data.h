#pragma once

#include <QString>
#include <QVariantMap>

#include "core/torrent.h"

namespace velmor {

// What a catalog tile or list row shows of an item, for `GridTile.item` / `ListRow.item`:
// title, posterUrl ("" unless http/https), rating, ratingText, genreBadge ("" for none),
// variantCount, variantsText, size, seeders, leechers, and the chip choices hasRating,
// hasVariants (more than one variant), hasSize.
QVariantMap tileData(const Torrent& torrent);

// Poster addresses the image loader may fetch: http and https only.
QString loadablePosterUrl(const std::string& url);

} // namespace velmor
