/*
 * Builds the option lists that the filter bar, the portrait sheet and the settings sort choice
 * show, each a list of {key, label} maps taken from the vocabulary tables. The category, genre and
 * rating lists start with an "any" choice whose key is a null QString or a null QVariant. The size
 * and sort lists have no such choice. Keys differ per filter: category names, genre ids as decimal
 * text, rating steps as numbers, and the size and sort keys from the tables.
 */
#include "ui/filter_options.h"

#include "core/vocabulary.h"

namespace velmor::filter_options {

// Uses the view's explicit length, since a string_view need not be null-terminated.
QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QVariantMap option(const QVariant& key, const QString& label)
{
    return {{QStringLiteral("key"), key}, {QStringLiteral("label"), label}};
}

QVariantList categories()
{
    QVariantList options{option(QString(), QStringLiteral("Категория: все"))};
    for (const auto& c : vocabulary::categories)
        options.append(option(qs(c.name), QStringLiteral("Категория: ") + qs(c.name)));
    return options;
}

QVariantList genres()
{
    QVariantList options{option(QString(), QStringLiteral("Жанр: любой"))};
    for (const auto& g : vocabulary::genres)
        options.append(option(QString::number(g.id), QStringLiteral("Жанр: ") + qs(g.name)));
    return options;
}

QVariantList ratings()
{
    QVariantList options{option(QVariant(), QStringLiteral("Любой рейтинг"))};
    // Rating keys stay doubles, so QML receives numbers; the vocabulary's formatter supplies the
    // labels.
    for (double step : vocabulary::ratingSteps)
        options.append(option(step, QString::fromStdString(vocabulary::ratingStepLabel(step))));
    return options;
}

QVariantList sizes()
{
    QVariantList options;
    for (const auto& b : vocabulary::sizeBuckets)
        options.append(option(qs(b.key), qs(b.label)));
    return options;
}

QVariantList sheetCategories(const QStringList& enabledCategories)
{
    // The order of the setting, unlike the menu sheet's fixed table order.
    QVariantList options{option(QString(), QStringLiteral("Все"))};
    // Only the categories in the caller's list get a chip, and each chip's key is its own label.
    for (const QString& name : enabledCategories)
        options.append(option(name, name));
    return options;
}

QVariantList sheetGenres()
{
    QVariantList options{option(QString(), QStringLiteral("Все"))};
    for (const auto& g : vocabulary::genres)
        options.append(option(QString::number(g.id), qs(g.name)));
    return options;
}

QVariantList sheetRatings()
{
    QVariantList options{option(QVariant(), QStringLiteral("Любой"))};
    for (double step : vocabulary::ratingSteps)
        options.append(option(step, QString::fromStdString(vocabulary::ratingStepLabel(step))));
    return options;
}

QVariantList sheetSizes()
{
    QVariantList options;
    // The sheet uses the short label, where the bar's sizes use the full one.
    for (const auto& b : vocabulary::sizeBuckets)
        options.append(option(qs(b.key), qs(b.shortLabel)));
    return options;
}

QVariantList sorts()
{
    QVariantList options;
    for (const auto& sort : vocabulary::sortKeys)
        options.append(option(qs(sort.key), qs(sort.label)));
    return options;
}

} // namespace velmor::filter_options
