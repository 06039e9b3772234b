/*
 * Formats the chip texts as static functions, with invokable wrappers so QML can call them through
 * an instance.
 */
#include "ui/tile_labels.h"

#include <cmath>

#include "core/vocabulary.h"

namespace velmor {

QString TileLabels::rating(double rating)
{
    // The negated test sends NaN to "—" as well as zero and negatives.
    if (!(rating > 0))
        return QStringLiteral("—");
    // The stored binary value is rounded (0.15 is a hair below and gives "0.1"); only an
    // exact tie such as 7.25 goes up.
    const double tenfold = rating * 10.0;
    // The fma term is the exact rounding error of rating*10: for 7.25 it is 0, so 72.5 goes up to
    // "7.3"; for 0.15 the product rounds to 1.5 but the error is not 0, so it is no tie.
    const bool exactTie = tenfold - std::floor(tenfold) == 0.5 && std::fma(rating, 10.0, -tenfold) == 0.0;
    if (exactTie)
        return QString::number(std::ceil(tenfold) / 10.0, 'f', 1);
    return QString::number(rating, 'f', 1);
}

QString TileLabels::variants(qint64 count)
{
    return QString::number(count) + QStringLiteral(" вар.");
}

QString TileLabels::genreBadge(const std::vector<std::int64_t>& genreIds)
{
    if (genreIds.empty())
        return {};
    const auto name = vocabulary::genreName(genreIds.front());
    return name ? QString::fromUtf8(name->data(), qsizetype(name->size())) : QString();
}

QString TileLabels::genreBadgeText(const QVariantList& genreIds) const
{
    std::vector<std::int64_t> ids;
    ids.reserve(genreIds.size());
    for (const QVariant& v : genreIds)
        ids.push_back(v.toLongLong());
    return genreBadge(ids);
}

} // namespace velmor
