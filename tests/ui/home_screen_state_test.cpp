#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/preference_store.h"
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
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
        SearchApi::setBaseUrl(QUrl(QString::fromStdString(server.baseUrl())));
        SearchApi::setTimeout(std::chrono::seconds(60));
    }

    // Starts the screen and waits for its first load to end.
    std::unique_ptr<HomeScreenState> startScreen()
    {
        auto state = std::make_unique<HomeScreenState>(*store);
        QSignalSpy finished(state.get(), &HomeScreenState::loadFinished);
        state->initState();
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
        std::sort(out.begin(), out.end());
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    HttpTestServer server;
};

TEST_F(HomeScreenStateTest, FreshStartFetchesTheGeneralFeedAndFiveCategoriesBySeeds)
{
    answerByCategory(server);
    auto state = startScreen();
    std::vector<std::string> expected{"*", "Зарубежные фильмы", "Наши фильмы", "Зарубежные сериалы",
                                      "Наши сериалы", "Мультипликация"};
    EXPECT_EQ(titles(*state), expected);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(requestedCategories(), expected);
    for (const auto& r : server.requests())
        EXPECT_EQ(r.params.find("sort")->second, "seeds");
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(state->error(), "");
}

TEST_F(HomeScreenStateTest, StoredSettingsShapeTheFirstRequests)
{
    store->writeStringList(velmor::prefs::categories,
                           {QStringLiteral("Игры"), QStringLiteral("Наши фильмы"), QStringLiteral("Софт")});
    store->writeString(velmor::prefs::sort, QStringLiteral("date"));
    store->writeBool(velmor::prefs::listView, true);
    store->sync();
    // Later categories answer first; the join still follows the request order.
    server.respond([](const HttpTestServer::Request& req, httplib::Response& res) {
        auto it = req.params.find("category");
        const std::string category = it == req.params.end() ? "*" : it->second;
        if (category == "*")
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        res.set_content(R"({"results":[{"title":")" + category + R"(-1"},{"title":")" + category
                            + R"(-2"}]})",
                        "application/json");
    });

    auto state = startScreen();
    EXPECT_EQ(server.requests().size(), 4u);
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
    answerByCategory(server, "Наши сериалы");
    LogCapture log;
    auto state = startScreen();
    EXPECT_EQ(state->error(), HomeScreenState::loadErrorText);
    EXPECT_EQ(state->items().size(), 0u);
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("[vm-search] _load(")),
              QStringList{QStringLiteral("[vm-search] _load(\"\") ERROR: API 500")});

    answerByCategory(server);
    state->reload();
    EXPECT_TRUE(state->loading());
    EXPECT_EQ(state->error(), "");
    waitForLoad(*state);
    EXPECT_EQ(server.requests().size(), 12u);
    EXPECT_EQ(state->items().size(), 6u);
    EXPECT_EQ(state->error(), "");
}

TEST_F(HomeScreenStateTest, FailedLoadKeepsThePreviousRecords)
{
    answerByCategory(server);
    auto state = startScreen();
    server.respondWith(503, "");
    state->setCategoryFilter(QStringLiteral("Игры"));
    waitForLoad(*state);
    EXPECT_EQ(state->error(), HomeScreenState::loadErrorText);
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
    state->setCategoryFilter(QStringLiteral("Игры"));
    state->setCategoryFilter(QStringLiteral("Софт"));
    ASSERT_TRUE(finished.wait(10'000));
    EXPECT_EQ(titles(*state), std::vector<std::string>{"Софт"});

    server.release();
    EXPECT_FALSE(finished.wait(1'000));   // the stale answer is dropped without a state change
    EXPECT_EQ(titles(*state), std::vector<std::string>{"Софт"});
    EXPECT_FALSE(state->loading());
}

} // namespace
