/*
 * Tests of HomeScreenState run against a loopback HttpTestServer whose handler each test sets,
 * with a PreferenceStore and FavoritesService kept in a temporary folder. The fixture points
 * SearchApi at the server. startScreen builds the state from those services, calls initState and
 * blocks on loadFinished, so every test begins after the first load has ended. Later loads are
 * awaited with waitForLoad, which only works because loadFinished is emitted after the call that
 * started the load has returned. Results are checked through items(), plan() and the requests the
 * server recorded.
 */
#include <gtest/gtest.h>

#include "support/wait_until.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include "platform/preference_store.h"
#include "services/favorites_service.h"
#include "services/search_api.h"
#include "support/http_test_server.h"
#include "support/log_capture.h"
#include "ui/home_screen_state.h"

using velmor::HomeScreenState;
using velmor::PreferenceStore;
using velmor::SearchApi;
using velmor::test::HttpTestServer;
using velmor::test::LogCapture;

namespace {

// Answers each request with one record titled after its category ("*" for none).
void answerByCategory(HttpTestServer& server, const std::string& failingCategory = "\x01")
{
    // A request without a category is reported as "*". A request whose category equals
    // failingCategory gets status 500 and no body, which the state treats as a failed load.
    server.respond([failingCategory](const HttpTestServer::Request& req, httplib::Response& res) {
        auto it = req.params.find("category");
        const std::string category = it == req.params.end() ? "*" : it->second;
        if (category == failingCategory) {
            res.status = 500;
            return;
        }
        res.set_content(R"({"results":[{"title":")" + category + R"("}]})", "application/json");
    });
}

class HomeScreenStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store and the favorites file live in this folder, so each test starts with no saved
        // preferences and no favorites.
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
        search.setBaseUrl(QUrl(QString::fromStdString(server.baseUrl())));
        // Sixty seconds is longer than the tests' 10-second waits, so a slow answer fails the
        // test's own wait before SearchApi's timeout can fire.
        search.setTimeout(std::chrono::seconds(60));
    }

    // Starts the screen and waits for its first load to end.
    std::unique_ptr<HomeScreenState> startScreen()
    {
        // The services hold pointers to fixture members, so the returned state must be destroyed
        // before the fixture is.
        velmor::AppServices services;
        services.store = store.get();
        services.search = &search;
        services.favorites = &favorites;
        auto state = std::make_unique<HomeScreenState>(services);
        // The spy is created before initState so a loadFinished emitted during that call is still
        // counted.
        QSignalSpy finished(state.get(), &HomeScreenState::loadFinished);
        state->initState();
        // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions that
        // return void. On a timeout the failure is recorded and the state is still returned.
        EXPECT_TRUE(finished.wait(10'000));
        return state;
    }

    static void waitForLoad(HomeScreenState& state)
    {
        QSignalSpy finished(&state, &HomeScreenState::loadFinished);
        EXPECT_TRUE(finished.wait(10'000));
    }

    std::vector<std::string> titles(const HomeScreenState& state)
    {
        std::vector<std::string> out;
        for (const auto& t : state.items())
            out.push_back(t.title);
        return out;
    }

    std::vector<std::string> requestedCategories()
    {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) {
            auto it = r.params.find("category");
            out.push_back(it == r.params.end() ? "*" : it->second);
        }
        // Sorted because concurrent requests can reach the server in any order. Callers compare
        // the result with a sorted list.
        std::sort(out.begin(), out.end());
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    HttpTestServer server;
    SearchApi search;
    // This member is declared after dir, so the folder exists before this constructor asks it for
    // a path.
    velmor::FavoritesService favorites{dir.filePath(QStringLiteral("favorites.ini"))};
};

TEST_F(HomeScreenStateTest, FreshStartFetchesTheGeneralFeedAndFiveCategoriesBySeeds)
{
    answerByCategory(server);
    auto state = startScreen();
    // Item order is the general feed first, then the five default categories in this order. This
    // order holds whatever order the answers arrive in.
    std::vector<std::string> expected{"*", "Зарубежные фильмы", "Наши фильмы", "Зарубежные сериалы",
                                      "Наши сериалы", "Мультипликация"};
    EXPECT_EQ(titles(*state), expected);
    std::sort(expected.begin(), expected.end());
    // Six requests in all, one per title, each with sort=seeds when nothing is stored.
    EXPECT_EQ(requestedCategories(), expected);
    for (const auto& r : server.requests())
        EXPECT_EQ(r.params.find("sort")->second, "seeds");
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(state->error(), "");
}

TEST_F(HomeScreenStateTest, StoredSettingsShapeTheFirstRequests)
{
    // Three enabled categories, date sort and list view are written and flushed before startScreen
    // creates the state that reads them.
    store->writeStringList(velmor::prefs::categories,
                           {QStringLiteral("Игры"), QStringLiteral("Наши фильмы"), QStringLiteral("Софт")});
    store->writeString(velmor::prefs::sort, QStringLiteral("date"));
    store->writeBool(velmor::prefs::listView, true);
    store->sync();
    // Later categories answer first; the join still follows the request order.
    server.respond([](const HttpTestServer::Request& req, httplib::Response& res) {
        auto it = req.params.find("category");
        const std::string category = it == req.params.end() ? "*" : it->second;
        // The general feed answers 150 ms late, so it arrives last. Its records must still come
        // first in the items.
        if (category == "*")
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        res.set_content(R"({"results":[{"title":")" + category + R"(-1"},{"title":")" + category
                            + R"(-2"}]})",
                        "application/json");
    });

    auto state = startScreen();
    // One request for the feed plus one for each of the three stored categories.
    EXPECT_EQ(server.requests().size(), 4u);
    // Each answer holds two records, so four answers give eight titles in request order.
    EXPECT_EQ(titles(*state), (std::vector<std::string>{"*-1", "*-2", "Игры-1", "Игры-2", "Наши фильмы-1",
                                                        "Наши фильмы-2", "Софт-1", "Софт-2"}));
    EXPECT_EQ(state->sort(), "date");
    EXPECT_TRUE(state->listView());
    for (const auto& r : server.requests())
        EXPECT_EQ(r.params.find("sort")->second, "date");
}

TEST_F(HomeScreenStateTest, EmptyOrWronglyTypedPreferencesKeepTheDefaults)
{
    struct Case {
        const char* name;
        std::function<void(PreferenceStore&)> write;
    };
    // Both cases expect all three defaults. In the second case even the valid categories and sort
    // are dropped, only because listView holds the string "maybe".
    const Case cases[] = {
        {"empty list and empty sort",
         [](PreferenceStore& s) {
             s.writeStringList(velmor::prefs::categories, {});
             s.writeString(velmor::prefs::sort, QString());
         }},
        {"list view not a boolean, the rest valid",
         [](PreferenceStore& s) {
             s.writeStringList(velmor::prefs::categories, {QStringLiteral("Игры")});
             s.writeString(velmor::prefs::sort, QStringLiteral("size"));
             s.writeString(velmor::prefs::listView, QStringLiteral("maybe"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder and replaces the fixture's store before startScreen, so
        // the new state reads only this case's values.
        QTemporaryDir caseDir;
        store = std::make_unique<PreferenceStore>(caseDir.filePath(QStringLiteral("prefs.ini")));
        c.write(*store);
        store->sync();
        answerByCategory(server);
        auto state = startScreen();
        EXPECT_EQ(state->enabledCategories().size(), 5);
        EXPECT_EQ(state->sort(), "seeds");
        EXPECT_FALSE(state->listView());
    }
}

TEST_F(HomeScreenStateTest, OneFailingCategoryFailsTheStartPageAndRetryRepeatsEverything)
{
    // Only one of the six start-page requests fails.
    answerByCategory(server, "Наши сериалы");
    LogCapture log;
    auto state = startScreen();
    // That one failure is enough for the whole page to show the error text with no items.
    EXPECT_EQ(state->error(), HomeScreenState::loadErrorText);
    EXPECT_EQ(state->items().size(), 0u);
    // Exactly one matching log line is written, for the load with an empty query, not one line per
    // request.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("[vm-search] _load(")),
              QStringList{QStringLiteral("[vm-search] _load(\"\") ERROR: API 500")});

    answerByCategory(server);
    state->reload();
    // reload sets loading and clears the error before it returns.
    EXPECT_TRUE(state->loading());
    EXPECT_EQ(state->error(), "");
    waitForLoad(*state);
    // 6 requests from the failed start plus 6 from the retry. The categories that had succeeded
    // are fetched again too.
    EXPECT_EQ(server.requests().size(), 12u);
    EXPECT_EQ(state->items().size(), 6u);
    EXPECT_EQ(state->error(), "");
}

TEST_F(HomeScreenStateTest, EveryCategorySectionOfTheStartPageShowsUpTo25)
{
    // As the bundled catalog answers: a general feed longer than the cap of 100, then 30
    // records for each category asked for.
    server.respond([](const HttpTestServer::Request& req, httplib::Response& res) {
        auto it = req.params.find("category");
        const bool feed = it == req.params.end();
        // Feed records are tagged with a category name, so they can also be placed under that
        // category.
        const std::string category = feed ? "Зарубежные фильмы" : it->second;
        std::string results;
        for (int i = 0; i < (feed ? 130 : 30); ++i) {
            if (!results.empty())
                results += ',';
            results += R"({"title":"t)" + std::to_string(i) + R"(","category":")" + category + R"("})";
        }
        res.set_content(R"({"results":[)" + results + "]}", "application/json");
    });
    auto state = startScreen();
    // Every record is kept in items(): 130 feed records plus 30 for each of the five categories,
    // 280 in all.
    ASSERT_EQ(state->items().size(), 130u + 5 * 30);
    const auto& sections = state->plan().sections;
    ASSERT_EQ(sections.size(), 6u);
    // Section 0 is not checked here. Sections 1 to 5 are cut to 25 of the 30 records each.
    for (std::size_t i = 1; i < sections.size(); ++i)
        EXPECT_EQ(sections[i].records.size(), 25u) << sections[i].title;

    // A text search still shows all it found.
    state->startLoad(QStringLiteral("t"));
    waitForLoad(*state);
    // The text search sends no category, so the handler returns the 130-record feed, and its
    // single section keeps all of it.
    EXPECT_EQ(state->plan().sections.at(0).records.size(), 130u);
}

TEST_F(HomeScreenStateTest, FailedLoadKeepsThePreviousRecords)
{
    answerByCategory(server);
    auto state = startScreen();
    // From here on every request gets status 503 with an empty body.
    server.respondWith(503, "");
    state->setCategoryFilter(QStringLiteral("Игры"));
    waitForLoad(*state);
    EXPECT_EQ(state->error(), HomeScreenState::loadErrorText);
    // The six start-page records stay on screen next to the error.
    EXPECT_EQ(state->items().size(), 6u);
}

TEST_F(HomeScreenStateTest, TextSearchIgnoresTheBrowsedCategoryAndKeepsIt)
{
    answerByCategory(server);
    auto state = startScreen();
    state->setCategoryFilter(QStringLiteral("Игры"));
    waitForLoad(*state);
    EXPECT_EQ(titles(*state), std::vector<std::string>{"Игры"});

    state->startLoad(QStringLiteral("дюна"));
    waitForLoad(*state);
    const auto last = server.requests().back();
    // The category filter stays set while a text search runs, yet it is not sent with that search.
    EXPECT_EQ(last.params.count("category"), 0u);
    EXPECT_EQ(last.params.find("q")->second, "дюна");
    EXPECT_EQ(state->categoryFilter(), "Игры");
    EXPECT_EQ(state->lastQuery(), "дюна");

    // Choosing a category leaves the text search.
    state->setCategoryFilter(QStringLiteral("Софт"));
    waitForLoad(*state);
    EXPECT_EQ(state->lastQuery(), "");
}

TEST_F(HomeScreenStateTest, OnlyTheNewestOfOverlappingLoadsReachesTheScreen)
{
    answerByCategory(server);
    auto state = startScreen();
    // The first category load hangs until released; the second answers at once.
    server.respond([this](const HttpTestServer::Request& req, httplib::Response& res) {
        const std::string category = req.params.find("category")->second;
        if (category == "Игры")
            server.holdUntilReleased();
        res.set_content(R"({"results":[{"title":")" + category + R"("}]})", "application/json");
    });
    QSignalSpy finished(state.get(), &HomeScreenState::loadFinished);
    // Two category loads overlap: "Игры" is held, and "Софт" starts right after it.
    state->setCategoryFilter(QStringLiteral("Игры"));
    state->setCategoryFilter(QStringLiteral("Софт"));
    // This signal comes from the "Софт" load, because the "Игры" answer is still held.
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_EQ(titles(*state), std::vector<std::string>{"Софт"});

    server.release();
    // After the held answer is released, a second loadFinished is awaited for one second and must
    // not come.
    EXPECT_FALSE(finished.wait(1'000));   // the stale answer is dropped without a state change
    EXPECT_EQ(titles(*state), std::vector<std::string>{"Софт"});
    EXPECT_FALSE(state->loading());
}

TEST_F(HomeScreenStateTest, FilterChangesNeverFetch)
{
    answerByCategory(server);
    auto state = startScreen();
    const auto before = server.requests().size();
    // The genre, rating and size filters act on the loaded records only. None of them sends a
    // request.
    state->setGenreFilter(QStringLiteral("35"));
    EXPECT_EQ(state->genreKey(), "35");
    state->setMinRating(7.0);
    state->setSizeFilter(QStringLiteral("gt10"));
    EXPECT_TRUE(state->hasActiveFilters());
    EXPECT_EQ(state->filterSummary(), "Фильтры: Комедия · рейтинг 7+ · от 10 ГБ");
    // An empty string clears the genre.
    state->setGenreFilter(QString());           // "Жанр: любой"
    EXPECT_EQ(state->genreKey(), "");
    // An invalid QVariant clears the minimum rating.
    state->setMinRating(QVariant());            // "Любой рейтинг"
    EXPECT_FALSE(state->minRating().isValid());
    state->setCategoryFilter(QStringLiteral("Игры"));
    waitForLoad(*state);
    state->resetFilters();
    EXPECT_FALSE(state->hasActiveFilters());
    EXPECT_EQ(state->categoryFilter(), "Игры") << "the reset leaves the category";
    // Only setCategoryFilter added a request. The three filter setters and resetFilters added
    // none.
    EXPECT_EQ(server.requests().size(), before + 1) << "only the category choice fetched";
    EXPECT_FALSE(state->loading());
}

TEST_F(HomeScreenStateTest, SidebarTapsLoadCategoriesAndReportTheMenuEntry)
{
    store->writeStringList(velmor::prefs::categories, {QStringLiteral("Игры"), QStringLiteral("Наши фильмы")});
    answerByCategory(server);
    auto state = startScreen();
    // Entries follow the fixed table order: "Наши фильмы" (0), "Игры" (1), then "Настройки" (2).
    EXPECT_EQ(state->onSidebarTap(1), "");
    EXPECT_EQ(state->sidebarIndex(), 1);
    EXPECT_EQ(state->categoryFilter(), "Игры");
    waitForLoad(*state);
    EXPECT_EQ(server.requests().back().params.find("category")->second, "Игры");

    const auto before = server.requests().size();
    // Index 2 is past the two categories, so the tap returns the entry's name. It moves the
    // highlight but keeps the filter and sends no request.
    EXPECT_EQ(state->onSidebarTap(2), "Настройки");
    EXPECT_EQ(state->sidebarIndex(), 2);
    EXPECT_EQ(state->categoryFilter(), "Игры");
    EXPECT_EQ(server.requests().size(), before) << "the menu entry loads nothing";
}

TEST_F(HomeScreenStateTest, SettingsChangeHandler)
{
    answerByCategory(server);
    auto state = startScreen();

    // The browsed category stays enabled: it and the highlight stay, the page reloads.
    state->onSidebarTap(1);   // "Наши фильмы"
    waitForLoad(*state);
    // "Наши фильмы" is still enabled, so the filter and highlight survive and the same category is
    // fetched with the new sort.
    state->applySettingsChange({QStringLiteral("Наши фильмы"), QStringLiteral("Игры")}, QStringLiteral("date"));
    EXPECT_EQ(state->categoryFilter(), "Наши фильмы");
    EXPECT_EQ(state->sidebarIndex(), 1);
    waitForLoad(*state);
    EXPECT_EQ(server.requests().back().params.find("sort")->second, "date");
    EXPECT_EQ(server.requests().back().params.find("category")->second, "Наши фильмы");

    // A text search, then the browsed category is disabled: the filter and highlight clear,
    // and the last query is fetched again with the new settings.
    state->startLoad(QStringLiteral("дюна"));
    waitForLoad(*state);
    // Disabling the browsed category clears the filter and sets the highlight to -1. The text
    // query is sent again with sort=size.
    state->applySettingsChange({QStringLiteral("Игры")}, QStringLiteral("size"));
    EXPECT_EQ(state->categoryFilter(), "");
    EXPECT_EQ(state->sidebarIndex(), -1);
    EXPECT_EQ(state->enabledCategories(), QStringList{QStringLiteral("Игры")});
    waitForLoad(*state);
    const auto last = server.requests().back();
    EXPECT_EQ(last.params.find("q")->second, "дюна");
    EXPECT_EQ(last.params.find("sort")->second, "size");

    // Back on the start page, the feed of the enabled categories is fetched.
    state->startLoad();
    waitForLoad(*state);
    const auto before = server.requests().size();
    state->applySettingsChange({QStringLiteral("Софт"), QStringLiteral("Игры")}, QStringLiteral("seeds"));
    waitForLoad(*state);
    // Three requests: the general feed plus the two newly enabled categories.
    EXPECT_EQ(server.requests().size(), before + 3);
}

TEST_F(HomeScreenStateTest, ToggleViewIsStored)
{
    answerByCategory(server);
    auto state = startScreen();
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    // What reaches the file, not what the writing store keeps in memory: the file's text,
    // then a fresh store opened over it.
    auto stored = [&path]() -> std::optional<bool> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray text = file.readAll();
        if (text.contains("vmr_list=true"))
            return true;
        if (text.contains("vmr_list=false"))
            return false;
        return std::nullopt;
    };
    ASSERT_EQ(stored(), std::nullopt);
    state->toggleView();
    EXPECT_TRUE(state->listView());
    // The write may reach the file after toggleView returns, so the file is polled until the value
    // appears.
    ASSERT_TRUE(velmor::test::waitUntil([&] { return stored() == std::optional<bool>(true); }));
    // A second store opened over the same file must read the same value.
    EXPECT_EQ(PreferenceStore(path).readBool(velmor::prefs::listView), std::optional<bool>(true));
    state->toggleView();
    ASSERT_TRUE(velmor::test::waitUntil([&] { return stored() == std::optional<bool>(false); }));
    EXPECT_EQ(PreferenceStore(path).readBool(velmor::prefs::listView), std::optional<bool>(false));
}

TEST_F(HomeScreenStateTest, TogglingAFavoriteSaysWhichAndFillsTheHeart)
{
    answerByCategory(server);
    auto state = startScreen();
    QSignalSpy toasts(state.get(), &HomeScreenState::toastRequested);
    // Index 0 is the general feed's record, titled "*". Toggling it twice adds it and then removes
    // it.
    state->toggleFav(0);
    EXPECT_TRUE(state->favTitles().contains(QStringLiteral("*")));
    state->toggleFav(0);
    EXPECT_FALSE(state->favTitles().contains(QStringLiteral("*")));
    // One toast per toggle, and its first argument tells whether the record was added or removed.
    ASSERT_EQ(toasts.count(), 2);
    EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("Добавлено"));
    EXPECT_EQ(toasts[1][0].toString(), QStringLiteral("Удалено"));
}

} // namespace
