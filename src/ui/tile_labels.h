#pragma once

#include <cstdint>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>

namespace velmor {

// Texts of the chips and badges on tiles, rows and the variants screen.
// QML reaches them through the Labels singleton (Velmor.Native).
class TileLabels : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // One decimal (7.26 → "7.3", 7 → "7.0"); "—" when there is no rating (0 or less).
    static QString rating(double rating);
    // "12 вар."
    static QString variants(qint64 count);
    // Name of the first genre only; "" when the list is empty or the first id is unknown.
    static QString genreBadge(const std::vector<std::int64_t>& genreIds);

    Q_INVOKABLE QString ratingText(double value) const { return rating(value); }
    Q_INVOKABLE QString variantsText(qint64 count) const { return variants(count); }
    Q_INVOKABLE QString genreBadgeText(const QVariantList& genreIds) const;
};

} // namespace velmor
