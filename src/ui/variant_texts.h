#pragma once

#include <QString>
#include <QVariantList>

#include "core/torrent.h"

// The texts the variants screen shows of a record and of the stream being prepared.
namespace velmor::variant_texts {

// One row per variant: {size ("—" when unknown), quality ("раздача" when unknown), seeders,
// leechers}.
QVariantList rows(const Torrent& record);
// "Варианты раздач (3)".
QString heading(int variantCount);
// The best variant's seeders and leechers: "12 сидов", "3 пиров" (0 without variants).
QString seeds(const Torrent& record);
QString peers(const Torrent& record);
// A byte count: one decimal and "B", "KB", "MB" or "GB" in steps of 1024.
QString bytes(double count);
// The overlay: "Буферизация: 42%" for a fraction, and "" or "Раздача не отдаёт данные уже 15 с".
QString buffer(double fraction);
QString stall(int seconds);

} // namespace velmor::variant_texts
