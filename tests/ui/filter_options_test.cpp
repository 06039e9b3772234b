#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include "core/filters.h"
#include "core/vocabulary.h"
#include "support/test_services.h"
#include "ui/filter_options.h"
#include "ui/home_screen_state.h"

namespace {

namespace options = velmor::filter_options;
using velmor::HomeScreenState;

QVariantList keys(const QVariantList& list)
{
    QVariantList out;
    for (const QVariant& o : list)
        out << o.toMap().value(QStringLiteral("key"));
    return out;
}

struct ListCase {
    const char* name;
    QVariantList list;
    QVariant defaultKey;   // what the screen starts with; it must be a choice
};

// Every list: each key once, and the starting choice among them (a missing one leaves no
// chip lit on a fresh screen).
TEST(FilterOptions, KeysAreUniqueAndTheDefaultIsAChoice)
{
    const velmor::FilterState start;
    const ListCase cases[] = {
        {"categories", options::categories(), QString()},
        {"genres", options::genres(), QString()},
        {"ratings", options::ratings(), QVariant()},
        {"sizes", options::sizes(), QString::fromStdString(start.size)},
        {"sheetCategories", options::sheetCategories({QStringLiteral("Игры")}), QString()},
        {"sheetGenres", options::sheetGenres(), QString()},
        {"sheetRatings", options::sheetRatings(), QVariant()},
        {"sheetSizes", options::sheetSizes(), QString::fromStdString(start.size)},
        {"sorts", options::sorts(), options::qs(velmor::vocabulary::defaultSort)},
    };
    for (const ListCase& c : cases) {
        const QVariantList k = keys(c.list);
        QSet<QString> seen;
        for (const QVariant& key : k) {
            const QString text = key.isNull() ? QStringLiteral("<null>") : key.toString();
            EXPECT_FALSE(seen.contains(text)) << c.name << ": " << text.toStdString();
            seen.insert(text);
        }
        EXPECT_TRUE(k.contains(c.defaultKey) || (c.defaultKey.isNull() && !k.isEmpty() && k.first().isNull()))
            << c.name;
    }
}

// The filter bar and the portrait sheet set the same filters: the same keys, in one order.
TEST(FilterOptions, TheBarAndTheSheetOfferTheSameKeys)
{
    EXPECT_EQ(keys(options::genres()), keys(options::sheetGenres()));
    EXPECT_EQ(keys(options::ratings()), keys(options::sheetRatings()));
    EXPECT_EQ(keys(options::sizes()), keys(options::sheetSizes()));
    QVariantList tableCategories{QString()};
    for (const auto& c : velmor::vocabulary::categories)
        tableCategories << options::qs(c.name);
    EXPECT_EQ(keys(options::categories()), tableCategories);
}

// A chosen key comes back from the state as the same key, so the view lights the chip the
// user picked, and the filter summary names the choice by its chip's label.
TEST(FilterOptions, EveryKeyRoundTripsThroughTheHomeStateToItsLabel)
{
    QTemporaryDir dir;
    velmor::test::TestServices services(dir.filePath(QStringLiteral("prefs.ini")));
    HomeScreenState state(services.all());
    const QString summary = QStringLiteral("Фильтры: ");
    auto label = [](const QVariantMap& o) { return o.value(QStringLiteral("label")).toString(); };
    for (const QVariant& o : options::sheetGenres()) {
        const QString key = o.toMap().value(QStringLiteral("key")).toString();
        state.setGenreFilter(key);
        EXPECT_EQ(state.genreKey(), key);
        if (!key.isEmpty())
            EXPECT_EQ(state.filterSummary(), summary + label(o.toMap()));
    }
    state.resetFilters();
    for (const QVariant& o : options::sheetRatings()) {
        const QVariant key = o.toMap().value(QStringLiteral("key"));
        state.setMinRating(key);
        EXPECT_EQ(state.minRating(), key);
        if (!key.isNull())
            EXPECT_EQ(state.filterSummary(), summary + QStringLiteral("рейтинг ") + label(o.toMap()));
    }
    state.resetFilters();
    for (const QVariant& o : options::sizes()) {
        const QString key = o.toMap().value(QStringLiteral("key")).toString();
        state.setSizeFilter(key);
        EXPECT_EQ(state.sizeFilter(), key);
        EXPECT_EQ(state.hasActiveFilters(), key != QString::fromStdString(velmor::FilterState{}.size));
        if (state.hasActiveFilters())
            EXPECT_EQ(state.filterSummary(), summary + label(o.toMap()));
    }
}

} // namespace
