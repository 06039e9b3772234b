#include <gtest/gtest.h>

#include <algorithm>

#include <QProcess>
#include <QTemporaryDir>

#include "core/torrent.h"
#include "platform/preference_store.h"
#include "services/favorites_service.h"

using velmor::FavoritesService;
using Json = nlohmann::ordered_json;

namespace {

class FavoritesServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("VELMOR_SETTINGS_FILE", dir.filePath(QStringLiteral("prefs.ini")).toUtf8());
    }
    void TearDown() override { qunsetenv("VELMOR_SETTINGS_FILE"); }

    static Json record(const char* title, const char* overview = "")
    {
        velmor::Torrent t;
        t.title = title;
        t.overview = overview;
        t.variants.emplace_back();
        return t.toJson();
    }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (const auto& r : favorites.read())
            out.push_back(r.at("title").get<std::string>());
        return out;
    }
    static void store(const char* text)
    {
        velmor::PreferenceStore s;
        s.writeString(velmor::prefs::favorites, QString::fromUtf8(text));
        s.sync();
    }

    QTemporaryDir dir;
    FavoritesService favorites;   // over the store named by VELMOR_SETTINGS_FILE
};

TEST_F(FavoritesServiceTest, ToggleAddsNewestFirstAndRemovesByTitle)
{
    EXPECT_TRUE(favorites.toggle(record("A")));
    EXPECT_TRUE(favorites.toggle(record("B")));
    EXPECT_TRUE(favorites.toggle(record("C")));
    EXPECT_EQ(titles(), (std::vector<std::string>{"C", "B", "A"}));

    // Same title, other fields: the stored one goes.
    EXPECT_FALSE(favorites.toggle(record("B", "another overview")));
    EXPECT_EQ(titles(), (std::vector<std::string>{"C", "A"}));
    EXPECT_FALSE(favorites.toggle(record("C")));
    EXPECT_FALSE(favorites.toggle(record("A")));
    EXPECT_TRUE(titles().empty());
}

TEST_F(FavoritesServiceTest, StoredRecordsKeepTheirKeyOrder)
{
    favorites.toggle(record("A"));
    favorites.toggle(record("B"));
    const auto stored = velmor::PreferenceStore().readString(velmor::prefs::favorites);
    ASSERT_TRUE(stored);
    const Json list = Json::parse(stored->toStdString());
    for (const auto& r : list) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : r.items())
            keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"title", "poster_url", "category", "rating", "overview",
                                                  "genre_ids", "variants"}));
    }
}

TEST_F(FavoritesServiceTest, UnreadableValuesReadAsNoFavorites)
{
    for (const char* text : {"", "[]", R"({"title":"A"})", "not json", R"([1, "x", {"title":"A"}])"}) {
        SCOPED_TRACE(text);
        store(text);
        const auto expected = std::string(text).find("[1") == 0 ? std::vector<std::string>{"A"}
                                                                 : std::vector<std::string>{};
        EXPECT_EQ(titles(), expected);
    }
    // The next toggle replaces an unreadable value with a list of the one record.
    store("not json");
    EXPECT_TRUE(favorites.toggle(record("B")));
    EXPECT_EQ(titles(), std::vector<std::string>{"B"});
}

TEST_F(FavoritesServiceTest, EveryToggleNotifiesEachListenerOnceAfterStoring)
{
    std::vector<std::size_t> seen;
    const int id = favorites.addListener([&] { seen.push_back(favorites.read().size()); });
    int other = 0;
    const int id2 = favorites.addListener([&] { ++other; });
    favorites.toggle(record("A"));
    favorites.toggle(record("B"));
    favorites.removeListener(id);
    favorites.toggle(record("A"));
    favorites.removeListener(id2);
    favorites.removeListener(id2);   // not registered any more: nothing happens
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(other, 3);
}

// Two running instances toggle at the same time, each its own titles: neither loses the
// other's changes, and a toggle that waits for the other's lock still succeeds.
TEST_F(FavoritesServiceTest, TwoInstancesTogglingTogetherKeepEachOthersFavorites)
{
    constexpr int perInstance = 40;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMOR_SETTINGS_FILE"), dir.filePath(QStringLiteral("prefs.ini")));
    QProcess first;
    QProcess second;
    for (auto [child, prefix] : {std::pair{&first, "a"}, std::pair{&second, "b"}}) {
        child->setProcessEnvironment(env);
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QStringLiteral(FAVORITES_TOGGLER), {QString::fromLatin1(prefix), QString::number(perInstance)});
        ASSERT_TRUE(child->waitForStarted(10000));
    }
    first.write("go\n");
    second.write("go\n");
    for (QProcess* child : {&first, &second}) {
        ASSERT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0);
    }

    std::vector<std::string> expected;
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < perInstance; ++i)
            expected.push_back(prefix + std::to_string(i));
    auto stored = titles();
    std::sort(stored.begin(), stored.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected);
}

} // namespace
