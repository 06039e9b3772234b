/*
 * Exercises HomeScreenState's home-screen rules: the double Back press that exits, the search
 * dialog's handling of typed text, and the filter sheet's chips and labels. The Back tests swap
 * the state's clock for a variable the test sets before each press, then count the toast and exit
 * signals one press at a time. The search tests run against the fixture's HTTP test server and
 * check which requests reached it. The filter tests build a state over throwaway preferences in a
 * temporary directory; where a category choice starts a load, a local server answers with an empty
 * result list.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/preference_store.h"
#include "services/search_api.h"
#include "home_state_fixture.h"
#include "support/http_test_server.h"
#include "support/test_services.h"
#include "ui/home_screen_state.h"

using velmor::HomeScreenState;
using velmor::test::HttpTestServer;

namespace {

// One second in microseconds, the unit the injected clock returns; WallClockByDefault compares
// against milliseconds times 1000 for the same reason.
constexpr qint64 kSecond = 1'000'000;

// Back presses at given wall-clock times (µs): what each one does.
struct BackCase {
    const char* name;
    // Parallel to outcomes: press i happens at times[i] and must give outcomes[i].
    std::vector<qint64> times;
    std::vector<const char*> outcomes;   // "toast" or "exit"
};

class BackPressTest : public ::testing::TestWithParam<BackCase> {};

// Each press is judged by how much each signal spy grew, so one press must add exactly one toast
// or one exit, never both and never neither.
TEST_P(BackPressTest, ToastThenExitWithinTwoSeconds)
{
    QTemporaryDir dir;
    velmor::test::TestServices services(dir.filePath(QStringLiteral("prefs.ini")));
    HomeScreenState state(services.all());
    qint64 now = 0;
    // The lambda captures now by reference, so the assignment at the top of each loop pass is the
    // time the state reads for that press.
    state.setClock([&now] { return now; });
    QSignalSpy toasts(&state, &HomeScreenState::toastRequested);
    QSignalSpy exits(&state, &HomeScreenState::exitRequested);

    const BackCase& c = GetParam();
    for (std::size_t i = 0; i < c.times.size(); ++i) {
        now = c.times[i];
        const auto toastsBefore = toasts.size();
        const auto exitsBefore = exits.size();
        state.onBackPressed();
        const bool exited = exits.size() == exitsBefore + 1;
        const bool toasted = toasts.size() == toastsBefore + 1;
        EXPECT_NE(exited, toasted) << "press " << i;
        EXPECT_EQ(exited ? "exit" : "toast", std::string(c.outcomes[i])) << "press " << i;
        if (toasted) {
            EXPECT_EQ(toasts.back().at(0).toString(), QStringLiteral("Нажмите два раза, чтобы закрыть приложение"));
        }
    }
}

// The exit window is strictly under two seconds from the last toast: a gap of 2*kSecond-1 exits,
// while exactly 2*kSecond toasts again. In ClockSetBack the second press is 6 s before the first;
// a negative gap counts as inside the window and exits.
INSTANTIATE_TEST_SUITE_P(
    Table, BackPressTest,
    ::testing::Values(
        BackCase{"FirstPress", {5 * kSecond}, {"toast"}},
        BackCase{"OneAndAHalfSeconds", {0, 3 * kSecond / 2}, {"toast", "exit"}},
        BackCase{"ExactlyTwoSeconds", {0, 2 * kSecond}, {"toast", "toast"}},
        BackCase{"JustUnderTwoSeconds", {0, 2 * kSecond - 1}, {"toast", "exit"}},
        BackCase{"TwoAndAHalfThenHalf", {0, 5 * kSecond / 2, 3 * kSecond}, {"toast", "toast", "exit"}},
        // An exit does not move the recorded press: the window still counts from the toast.
        BackCase{"ExitKeepsTheWindow", {0, kSecond, 19 * kSecond / 10, 2 * kSecond}, {"toast", "exit", "exit", "toast"}},
        BackCase{"ClockSetBack", {10 * kSecond, 4 * kSecond}, {"toast", "exit"}}),
    [](const ::testing::TestParamInfo<BackCase>& info) { return std::string(info.param.name); });

// Without setClock the recorded press is a wall-clock time in microseconds since the epoch: it
// must be no earlier than the test's reading taken just before, and less than a minute after it.
TEST(BackPress, WallClockByDefault)
{
    QTemporaryDir dir;
    velmor::test::TestServices services(dir.filePath(QStringLiteral("prefs.ini")));
    HomeScreenState state(services.all());
    const qint64 before = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000;
    state.onBackPressed();
    ASSERT_TRUE(state.lastBackPress().has_value());
    EXPECT_GE(*state.lastBackPress(), before);
    EXPECT_LT(*state.lastBackPress() - before, 60 * kSecond);
}

class SearchDialogRulesTest : public velmor::test::HomeStateFixture {
protected:
    // Blocks for up to ten seconds until the state reports that its current load is done, so the
    // server's request list is complete before it is checked.
    void waitForLoad()
    {
        QSignalSpy finished(state.get(), &HomeScreenState::loadFinished);
        ASSERT_TRUE(finished.wait(10'000));
    }
};

// Blank or all-space text is refused: the call returns false, nothing starts loading and no
// request is sent. Other text is trimmed before it becomes the last query and the q parameter.
TEST_F(SearchDialogRulesTest, FindTrimsAndSkipsBlankText)
{
    EXPECT_FALSE(state->searchFind(QStringLiteral("   ")));
    EXPECT_FALSE(state->searchFind(QString()));
    EXPECT_FALSE(state->loading());
    EXPECT_TRUE(server.requests().empty());

    EXPECT_TRUE(state->searchFind(QStringLiteral("  Матрица ")));
    EXPECT_EQ(state->lastQuery(), QStringLiteral("Матрица"));
    waitForLoad();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].params.find("q")->second, "Матрица");
    EXPECT_EQ(server.requests()[0].params.count("category"), 0u);
}

// Unlike searchFind, searchSubmit keeps the text as typed: three spaces stay the last query and
// still make one request, with no category parameter.
TEST_F(SearchDialogRulesTest, EnterSendsTheTextAsTyped)
{
    // Spaces only: a text search of its own (the search client trims what it sends).
    state->searchSubmit(QStringLiteral("   "));
    EXPECT_EQ(state->lastQuery(), QStringLiteral("   "));
    waitForLoad();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].params.count("category"), 0u);

    // Empty: the default feed, and the last query is cleared.
    state->searchSubmit(QString());
    EXPECT_EQ(state->lastQuery(), QString());
    waitForLoad();
    // One request from the spaces search plus six for the feed gives seven in all.
    EXPECT_EQ(server.requests().size(), 1u + 6u) << "the general feed and five categories";
}

// setSearchText signals only on a real change, so the same text twice gives one signal; submitting
// leaves the field's text in place.
TEST_F(SearchDialogRulesTest, TheFieldKeepsItsText)
{
    QSignalSpy changed(state.get(), &HomeScreenState::searchTextChanged);
    state->setSearchText(QStringLiteral("дюна"));
    state->setSearchText(QStringLiteral("дюна"));
    EXPECT_EQ(changed.size(), 1);
    state->searchSubmit(QStringLiteral("дюна"));
    EXPECT_EQ(state->searchText(), QStringLiteral("дюна"));
}

// The chips keep the order of the enabled-categories setting after a leading "Все", while the menu
// lists the same categories in the vocabulary table's order, so the two orders differ here.
TEST(FilterSheetOptions, CategoryChipsFollowTheSettingWhileTheMenuFollowsTheTable)
{
    QTemporaryDir dir;
    velmor::test::TestServices services(dir.filePath(QStringLiteral("prefs.ini")));
    HomeScreenState state(services.all());
    state.applySettingsChange({QStringLiteral("Игры"), QStringLiteral("Наши фильмы")}, QStringLiteral("seeds"));

    QStringList chips;
    for (const QVariant& o : state.sheetCategoryOptions())
        chips << o.toMap().value(QStringLiteral("label")).toString();
    EXPECT_EQ(chips, (QStringList{QStringLiteral("Все"), QStringLiteral("Игры"), QStringLiteral("Наши фильмы")}));

    QStringList menu;
    for (const QVariant& r : state.rubrics())
        menu << r.toMap().value(QStringLiteral("name")).toString();
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Наши фильмы"), QStringLiteral("Игры")}));

    // No category enabled: only "Все" in the sheet, only "Настройки" in the menu.
    state.applySettingsChange({}, QStringLiteral("seeds"));
    EXPECT_EQ(state.sheetCategoryOptions().size(), 1);
    EXPECT_TRUE(state.rubrics().isEmpty());
    EXPECT_EQ(state.menu().size(), 1);
}

TEST(FilterSheetOptions, ShortLabels)
{
    auto labels = [](const QVariantList& options) {
        QStringList out;
        for (const QVariant& o : options)
            out << o.toMap().value(QStringLiteral("label")).toString();
        return out;
    };
    EXPECT_EQ(labels(HomeScreenState::sheetRatingOptions()),
              (QStringList{QStringLiteral("Любой"), QStringLiteral("6+"), QStringLiteral("7+"), QStringLiteral("8+"),
                           QStringLiteral("9+")}));
    EXPECT_EQ(labels(HomeScreenState::sheetSizeOptions()),
              (QStringList{QStringLiteral("Любой"), QStringLiteral("до 2 ГБ"), QStringLiteral("2–5 ГБ"),
                           QStringLiteral("5–10 ГБ"), QStringLiteral("от 10 ГБ")}));
    const QStringList genres = labels(HomeScreenState::sheetGenreOptions());
    EXPECT_EQ(genres.first(), QStringLiteral("Все"));
    EXPECT_FALSE(genres.at(1).startsWith(QStringLiteral("Жанр")));
}

// The category choice starts a load, so the server must answer. The badge counts only genre,
// rating and size: choosing a category leaves it off, resetFilters keeps the category, and the
// size key "all" counts as no filter.
TEST(FilterSheetOptions, TheBadgeCountsGenreRatingAndSizeButNotTheCategory)
{
    QTemporaryDir dir;
    HttpTestServer server;   // the category choice loads
    server.respondWith(200, R"({"results":[]})");
    velmor::test::TestServices services(dir.filePath(QStringLiteral("prefs.ini")),
                                        QUrl(QString::fromStdString(server.baseUrl())));
    HomeScreenState state(services.all());

    QSignalSpy finished(&state, &HomeScreenState::loadFinished);
    state.setCategoryFilter(QStringLiteral("Игры"));
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_FALSE(state.hasActiveFilters());
    state.setGenreFilter(QStringLiteral("28"));
    EXPECT_TRUE(state.hasActiveFilters());
    state.resetFilters();
    EXPECT_FALSE(state.hasActiveFilters());
    EXPECT_EQ(state.categoryFilter(), QStringLiteral("Игры")) << "reset keeps the category";
    state.setMinRating(7.0);
    EXPECT_TRUE(state.hasActiveFilters());
    state.setMinRating(QVariant());
    state.setSizeFilter(QStringLiteral("gt10"));
    EXPECT_TRUE(state.hasActiveFilters());
    state.setSizeFilter(QStringLiteral("all"));
    EXPECT_FALSE(state.hasActiveFilters());
    EXPECT_EQ(state.sidebarIndex(), -1) << "a category chosen by chip moves no menu highlight";
}

} // namespace
