/*
 * Turns a catalog Torrent into the flat map QML tiles read, taking labels from TileLabels and the
 * size and peer counts from the best variant; poster addresses pass a scheme and host check first.
 */
#include "ui/tile_data.h"

#include <QUrl>

#include "ui/tile_labels.h"

namespace velmor {

QString loadablePosterUrl(const std::string& url)
{
    const QString text = QString::fromStdString(url).trimmed();
    const QUrl parsed(text);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return text;
}

QVariantMap tileData(const Torrent& torrent)
{
    QVariantMap map;
    map.insert(QStringLiteral("title"), QString::fromStdString(torrent.title));
    map.insert(QStringLiteral("posterUrl"), loadablePosterUrl(torrent.posterUrl));
    map.insert(QStringLiteral("rating"), torrent.rating);
    map.insert(QStringLiteral("ratingText"), TileLabels::rating(torrent.rating));
    map.insert(QStringLiteral("genreBadge"), TileLabels::genreBadge(torrent.genreIds));
    const auto count = qint64(torrent.variantCount());
    map.insert(QStringLiteral("variantCount"), count);
    map.insert(QStringLiteral("variantsText"), TileLabels::variants(count));
    const TorrentVariant& best = torrent.best();
    const QString size = QString::fromStdString(best.size);
    map.insert(QStringLiteral("size"), size);
    map.insert(QStringLiteral("seeders"), qint64(best.seeders));
    map.insert(QStringLiteral("leechers"), qint64(best.leechers));
    // Matches ratingText, which shows "—" exactly when the rating is not above zero.
    map.insert(QStringLiteral("hasRating"), torrent.rating > 0);
    map.insert(QStringLiteral("hasVariants"), count > 1);
    map.insert(QStringLiteral("hasSize"), !size.isEmpty());
    return map;
}

} // namespace velmor
