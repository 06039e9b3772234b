#pragma once

#include <string_view>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// The choices the screens offer for the catalog's filters and sort, as {key, label} maps
// for QML lists. The filter bar's labels name their filter ("Жанр: любой"); the portrait
// sheet's chips are short ("Любой") and its categories follow the user's setting.
namespace velmor::filter_options {

// Text of the fixed vocabulary tables (UTF-8) as a QString.
QString qs(std::string_view text);
// One choice: {key, label}. A null key stands for "any".
QVariantMap option(const QVariant& key, const QString& label);

// The filter bar.
QVariantList categories();
QVariantList genres();
QVariantList ratings();
QVariantList sizes();

// The portrait filter sheet.
QVariantList sheetCategories(const QStringList& enabledCategories);
QVariantList sheetGenres();
QVariantList sheetRatings();
QVariantList sheetSizes();

// The settings screen's sort choice.
QVariantList sorts();

} // namespace velmor::filter_options
