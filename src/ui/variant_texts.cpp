/*
 * Turns a torrent record and stream figures into the texts the variants screen shows: list rows, a
 * heading, seed and peer counts from the record's best variant, a byte size, and the overlay's
 * buffering and stall lines. Each function works on its arguments alone, and empty fields or an
 * empty variant list get fixed placeholders instead of empty text.
 */
#include "ui/variant_texts.h"

#include <cmath>

#include <QVariantMap>

namespace velmor::variant_texts {

QVariantList rows(const Torrent& record)
{
    QVariantList list;
    for (const TorrentVariant& v : record.variants) {
        list.append(QVariantMap{
            {QStringLiteral("size"), v.size.empty() ? QStringLiteral("—") : QString::fromStdString(v.size)},
            {QStringLiteral("quality"), v.quality.empty() ? QStringLiteral("раздача") : QString::fromStdString(v.quality)},
            {QStringLiteral("seeders"), QVariant::fromValue<qint64>(v.seeders)},
            {QStringLiteral("leechers"), QVariant::fromValue<qint64>(v.leechers)},
        });
    }
    return list;
}

QString heading(int variantCount)
{
    return QStringLiteral("Варианты раздач (%1)").arg(variantCount);
}

QString seeds(const Torrent& record)
{
    // best() is called only when there is at least one variant; an empty list reports 0.
    const qint64 seeds = record.variants.empty() ? 0 : record.best().seeders;
    return QString::number(seeds) + QStringLiteral(" сидов");
}

QString peers(const Torrent& record)
{
    const qint64 peers = record.variants.empty() ? 0 : record.best().leechers;
    return QString::number(peers) + QStringLiteral(" пиров");
}

QString bytes(double count)
{
    // A count below 1, including a negative one, prints as "0 B".
    if (count < 1)
        return QStringLiteral("0 B");
    static const char* const units[] = {"B", "KB", "MB", "GB"};
    int steps = 0;
    // Divides by 1024 at most three times, so GB is the largest unit: 1536 gives "1.5 KB", and
    // 5·1024⁴ stays in GB as "5120.0 GB".
    while (count >= 1024 && steps < 3) {
        count /= 1024;
        ++steps;
    }
    return QString::number(count, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[steps]);
}

QString buffer(double fraction)
{
    // lround turns the percentage into a whole number: 0.756 gives 75.6, which prints as 76%.
    return QStringLiteral("Буферизация: %1%").arg(std::lround(fraction * 100));
}

QString stall(int seconds)
{
    // Zero or negative seconds means no stall, so the overlay line is empty.
    if (seconds <= 0)
        return {};
    return QStringLiteral("Раздача не отдаёт данные уже %1 с").arg(seconds);
}

} // namespace velmor::variant_texts
