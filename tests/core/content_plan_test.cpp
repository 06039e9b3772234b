/*
 * Exercises the content planner and its helpers. isRu judges a title Russian by its lowercase
 * letters, and topSelection interleaves Russian and foreign film records by seeders. gridColumns
 * picks a column count from a window size. planContent turns loading state, error, filters, query,
 * category and per-category answers into a plan of kind Progress, Error, Empty or Sections. Plans
 * hold indexes into the record list, so titlesOf and sectionTitles map results back to names and
 * each expectation reads as a list of titles.
 */
#include <gtest/gtest.h>

#include "core/content_plan.h"

using velmor::ContentInput;
using velmor::ContentPlan;
using velmor::Torrent;

namespace {

// Builds a record with one variant, so its seeders and size are those of that variant; the size
// defaults to 1000 MB.
Torrent item(std::string title, std::string category, std::int64_t seeders, double sizeMb = 1000)
{
    Torrent t;
    t.title = std::move(title);
    t.category = std::move(category);
    velmor::TorrentVariant v;
    v.seeders = seeders;
    v.sizeMb = sizeMb;
    t.variants.push_back(v);
    return t;
}

// Section records are indexes into items; this returns their titles in plan order.
std::vector<std::string> titlesOf(const std::vector<Torrent>& items, const std::vector<std::size_t>& idx)
{
    std::vector<std::string> out;
    for (auto i : idx)
        out.push_back(items[i].title);
    return out;
}

std::vector<std::string> sectionTitles(const ContentPlan& plan)
{
    std::vector<std::string> out;
    for (const auto& s : plan.sections)
        out.push_back(s.title);
    return out;
}

// By the table, a title is Russian when its lowercase Cyrillic letters are at least as many as its
// lowercase Latin ones. So a tie such as "абв abc", an all-uppercase "ДЮНА 2" and the empty string
// count as Russian, while "Zzzz Аа" (one against three) does not.
TEST(IsRu, CountsLowercaseLetters)
{
    struct Case {
        const char* title;
        bool ru;
    };
    const Case cases[] = {
        {"matrix", false},         {"Матрица", true},     {"ДЮНА 2", true},  {"", true},
        {"абв defgh", false},      {"абв abc", true},     {"Ёлки ёж", true}, {"Xёё Ab", true},
        {"Zzzz Аа", false},        {"ёё abc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(velmor::isRu(c.title), c.ru);
    }
}

// With 5 Russian and 30 foreign films, the selection starts with a Russian record and alternates
// until the Russian ones run out. Foreign records by falling seeders then fill the rest, and the
// list stops at 25 (10 alternating plus 15).
TEST(TopSelection, AlternatesRussianAndForeignBySeeders)
{
    std::vector<Torrent> items;
    for (int i = 1; i <= 30; ++i)
        items.push_back(item("foreign " + std::to_string(i), "Зарубежные фильмы", 1000 - i));
    for (int i = 1; i <= 5; ++i)
        items.push_back(item("наш " + std::to_string(i), "Наши фильмы", 100 - i));
    items.push_back(item("игра", "Игры", 100000));   // never a top candidate
    // Every record is visible, so the selection sees all 36 indexes.
    std::vector<std::size_t> shown(items.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i] = i;

    const auto top = titlesOf(items, velmor::topSelection(items, shown));
    std::vector<std::string> expected;
    for (int i = 1; i <= 5; ++i) {
        expected.push_back("наш " + std::to_string(i));
        expected.push_back("foreign " + std::to_string(i));
    }
    for (int i = 6; i <= 20; ++i)
        expected.push_back("foreign " + std::to_string(i));
    EXPECT_EQ(top, expected);
}

// The table pins the borders: 800 wide gives 3 columns but 800.5 gives 4, 799.5 by 900 and a
// square 800 by 800 give 2, and 1000 by 560 stays at 3.
TEST(GridColumns, Table)
{
    struct Case {
        double w, h;
        int columns;
    };
    const Case cases[] = {
        {1920, 1080, 4}, {1000, 560, 3}, {700, 400, 3}, {400, 800, 2},
        {1280, 720, 4},  {900, 1200, 4}, {800, 600, 3}, {800.5, 600, 4},
        {799.5, 900, 2}, {800, 800, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(velmor::gridColumns(c.w, c.h), c.columns);
    }
}

// Four records, one per category, with the series category left out of the enabled list. That
// list's order differs from the section order expected below, so sections follow a fixed category
// order, not this list.
class ContentPlanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        items = {
            item("Film", "Зарубежные фильмы", 50, 3000),
            item("Фильм", "Наши фильмы", 40),
            item("Game", "Игры", 900),
            item("Series", "Зарубежные сериалы", 30),
        };
        input.enabledCategories = {"Игры", "Наши фильмы", "Зарубежные фильмы"};
    }
    std::vector<Torrent> items;
    ContentInput input;
};

// Loading outranks an error: with both set the plan is Progress, and only after loading is cleared
// does the error message come through, with no sections.
TEST_F(ContentPlanTest, ProgressAndErrorHideRecords)
{
    input.loading = true;
    input.error = "boom";
    EXPECT_EQ(velmor::planContent(input, items).kind, ContentPlan::Kind::Progress);
    input.loading = false;
    const auto plan = velmor::planContent(input, items);
    EXPECT_EQ(plan.kind, ContentPlan::Kind::Error);
    EXPECT_EQ(plan.message, "boom");
    EXPECT_TRUE(plan.sections.empty());
}

// No record reaches 10240 MB (the largest is 3000), so gt10 yields Empty. The message changes once
// a last query is set, quoting it.
TEST_F(ContentPlanTest, EmptyMessages)
{
    input.filters.size = "gt10";
    auto plan = velmor::planContent(input, items);
    EXPECT_EQ(plan.kind, ContentPlan::Kind::Empty);
    EXPECT_EQ(plan.message, "Ничего не найдено. Измените фильтр или запрос.");

    input.lastQuery = "дюна";
    plan = velmor::planContent(input, items);
    EXPECT_EQ(plan.message,
              "По запросу «дюна» ничего не найдено. Попробуйте другое написание или зайдите позже.");
}

// The top section takes Фильм (Russian) before Film and Series by seeders. Series is included even
// though its category is not enabled, and the game is left out. Every start-page section has
// spaceAfter set.
TEST_F(ContentPlanTest, StartPageHasTopThenEnabledCategoriesInTableOrder)
{
    const auto plan = velmor::planContent(input, items);
    ASSERT_EQ(plan.kind, ContentPlan::Kind::Sections);
    EXPECT_EQ(sectionTitles(plan), (std::vector<std::string>{"Лучшие фильмы Top-25", "Зарубежные фильмы",
                                                             "Наши фильмы", "Игры"}));
    EXPECT_EQ(titlesOf(items, plan.sections[0].records),
              (std::vector<std::string>{"Фильм", "Film", "Series"}));
    EXPECT_EQ(titlesOf(items, plan.sections[3].records), std::vector<std::string>{"Game"});
    for (const auto& s : plan.sections)
        EXPECT_TRUE(s.spaceAfter);
}

// The 30 added games make 31 in their category, cut to 25 in the section. The enabled but
// recordless Софт still gets a section with an empty list.
TEST_F(ContentPlanTest, CategorySectionsHoldAtMost25AndShowEmptyTitles)
{
    for (int i = 0; i < 30; ++i)
        items.push_back(item("g" + std::to_string(i), "Игры", 1));
    input.enabledCategories.push_back("Софт");
    const auto plan = velmor::planContent(input, items);
    ASSERT_EQ(plan.sections.size(), 5u);
    EXPECT_EQ(plan.sections[3].title, "Игры");
    EXPECT_EQ(plan.sections[3].records.size(), 25u);
    EXPECT_EQ(plan.sections[4].title, "Софт");
    EXPECT_TRUE(plan.sections[4].records.empty());
}

TEST_F(ContentPlanTest, EachCategorySectionIsFilledFromItsOwnAnswer)
{
    // The start page's load: a general feed of 120 records, then 30 per enabled category;
    // the feed's records repeat in the "Зарубежные фильмы" answer.
    items.clear();
    // feed 0, 10, ..., 110 are foreign films and the rest are Софт, with seeders falling as the
    // index grows.
    for (int i = 0; i < 120; ++i)
        items.push_back(item("feed " + std::to_string(i), i % 10 == 0 ? "Зарубежные фильмы" : "Софт", 5000 - i));
    // Appends 30 records per enabled category and stores their index range as that category's
    // answer. The foreign answer reuses the titles feed 0 to feed 290, so feed 0 through feed 110
    // exist twice.
    for (const auto& category : input.enabledCategories) {
        const std::size_t begin = items.size();
        for (int i = 0; i < 30; ++i)
            items.push_back(item(category == "Зарубежные фильмы" ? "feed " + std::to_string(10 * i)
                                                                 : category + " " + std::to_string(i),
                                 category, 10));
        input.categoryAnswers.push_back({category, begin, items.size()});
    }

    auto plan = velmor::planContent(input, items);
    ASSERT_EQ(sectionTitles(plan), (std::vector<std::string>{"Лучшие фильмы Top-25", "Зарубежные фильмы",
                                                             "Наши фильмы", "Игры"}));
    // The top selection as ever: out of the first 100 records, the feed's.
    EXPECT_EQ(titlesOf(items, plan.sections[0].records),
              (std::vector<std::string>{"feed 0", "feed 10", "feed 20", "feed 30", "feed 40", "feed 50",
                                        "feed 60", "feed 70", "feed 80", "feed 90"}));
    for (std::size_t s = 1; s < plan.sections.size(); ++s)
        EXPECT_EQ(plan.sections[s].records.size(), 25u) << plan.sections[s].title;
    // The foreign section begins with the answer's first record and ends with its 25th, feed 240,
    // so the feed's own copies of the same titles are not mixed in.
    const auto foreign = titlesOf(items, plan.sections[1].records);
    EXPECT_EQ(foreign.front(), "feed 0");
    EXPECT_EQ(foreign.back(), "feed 240") << "no record twice: the answer alone fills the section";
    // The Игры answer holds Игры 0 to Игры 29, and the cap of 25 leaves Игры 0 to Игры 24.
    EXPECT_EQ(titlesOf(items, plan.sections[3].records).back(), "Игры 24");

    // A category page of the same length keeps the cap of 100.
    input.categoryFilter = "Игры";
    // With no answers, the category page keeps records of other categories too, as the
    // single-section cases show. All 210 records (120 plus 3 × 30) count, and the cap cuts them to
    // 100.
    input.categoryAnswers.clear();
    plan = velmor::planContent(input, items);
    ASSERT_EQ(plan.sections.size(), 1u);
    EXPECT_EQ(plan.sections[0].records.size(), 100u);
}

// Filters, a query or a browsed category each reduce the page to one section without spaceAfter,
// and the title depends on the combination. A filtered category page is titled by the filters, a
// search inside a category by the category, and a filtered search by the query. Size 2_5 keeps
// only the 3000 MB Film, and lt2 keeps the three 1000 MB records.
TEST_F(ContentPlanTest, SingleSectionPages)
{
    struct Case {
        const char* name;
        std::string query;
        std::string category;
        velmor::FilterState filters;
        std::string title;
        std::size_t records;
    };
    const Case cases[] = {
        {"filters on the start page", "", "", {{}, {}, "2_5"}, "Фильтры: 2–5 ГБ", 1},
        {"filters on a category page", "", "Игры", {{}, {}, "lt2"}, "Фильтры: до 2 ГБ", 3},
        {"search results", "film", "", {}, "Результаты поиска: film", 4},
        {"search with filters", "film", "", {{}, {}, "lt2"}, "Результаты поиска: film", 3},
        {"search while a category is browsed", "film", "Игры", {}, "Игры", 4},
        {"category page", "", "Игры", {}, "Игры", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        input.lastQuery = c.query;
        input.categoryFilter = c.category;
        input.filters = c.filters;
        const auto plan = velmor::planContent(input, items);
        ASSERT_EQ(plan.sections.size(), 1u);
        EXPECT_EQ(plan.sections[0].title, c.title);
        EXPECT_EQ(plan.sections[0].records.size(), c.records);
        EXPECT_FALSE(plan.sections[0].spaceAfter);
    }
}

} // namespace
