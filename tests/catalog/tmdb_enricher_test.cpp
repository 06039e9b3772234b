/*
 * Tests the TMDB enricher against a fake TMDB server and a SQLite catalog store in a temporary
 * directory, and tests detailsFromMatch on its own. Fixture wires the store, the fake server and a
 * TmdbClient aimed at that server into an enricher using the ru-RU language. Each test upserts
 * releases and runs enrichPending with an explicit time in milliseconds, then checks the round's
 * counts, the server's request log or what the store still lacks. Because time is passed in, the
 * week-long cache is driven by those values and not by the clock.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "catalog/fake_tmdb.h"
#include "catalog/import/catalog_release.h"
#include "catalog/store/open_catalog_store.h"
#include "catalog/tmdb/tmdb_enricher.h"
#include "support/await_task.h"

using velmor::catalog::CatalogRelease;
using velmor::catalog::SecretText;
using velmor::catalog::ServiceConfig;
using velmor::catalog::TmdbClient;
using velmor::catalog::TmdbEnricher;
using velmor::catalog::TorznabItem;
using velmor::test::awaitTask;
using velmor::test::FakeTmdb;

namespace {

const std::string key = "0123456789abcdef0123456789abcdef";
// One day in milliseconds: 24 × 60 × 60 × 1000 = 86,400,000.
constexpr std::int64_t day = 24LL * 60 * 60 * 1000;
constexpr std::int64_t start = 1'700'000'000'000;

// Builds a release through toCatalogRelease at time start. std::get throws if the conversion gives
// its other alternative, so every title used here must be one it accepts. The digit repeated 40
// times gives each release its own info-hash.
CatalogRelease release(const std::string& title, char hashDigit, int category)
{
    TorznabItem item;
    item.title = title;
    item.infoHash = std::string(40, hashDigit);
    item.magnet = "magnet:?xt=urn:btih:" + item.infoHash;
    item.seeders = 5;
    item.categories = {category};
    return std::get<CatalogRelease>(velmor::catalog::toCatalogRelease(item, start));
}

// Members are built in declaration order, and that order matters: dir comes before the store
// inside it, tmdb before the lambda reads tmdb.url(), and network and store before client and
// enricher take them by reference.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<velmor::catalog::CatalogStore> store =
        velmor::catalog::openCatalogStore("sqlite:" + dir.filePath("catalog.db").toStdString());
    FakeTmdb tmdb{key};
    QNetworkAccessManager network;
    TmdbClient client{network, [this] {
        ServiceConfig::Tmdb config;
        config.apikey = SecretText(key);
        config.url = tmdb.url();
        return config;
    }(), {}};
    TmdbEnricher enricher{client, *store, "ru-RU"};
};

} // namespace

TEST(TmdbEnricher, EveryAnswerIsCachedAndAskedAgainAfterAWeek)
{
    Fixture f;
    f.tmdb.add(true, "The Expanse", {{"id", 63639}, {"name", "Пространство"}, {"origin_country", {"US"}}, {"poster_path", "/e.jpg"}});
    // Two seasons are two records with one TMDB query; so are two seasons of a title TMDB lacks.
    f.store->upsertReleases({release("The.Expanse.S01.1080p.WEB-DL", '1', 5000), release("The.Expanse.S02.1080p.WEB-DL", '2', 5000),
                             release("Nowhere.Town.S01.720p", '3', 5000), release("Nowhere.Town.S02.720p", '4', 5000)},
                            start);
    // Four records are looked at but TMDB is asked only twice, once per title, whether or not it
    // finds one.
    auto round = awaitTask(f.enricher.enrichPending(100, start));
    EXPECT_EQ(round.error, "");
    EXPECT_EQ(round.looked, 4u);
    EXPECT_EQ(round.asked, 2u);
    EXPECT_EQ(f.tmdb.server().requests().size(), 2u);

    struct Case {
        const char* name;
        std::int64_t at;
        std::string newSeason;
        char hashDigit;
        std::size_t asked;
    };
    // Both cases share one store and enricher and run in order. At day 2 the new season is
    // answered from the cache, so nothing is asked. At day 8 the cached answer is older than a
    // week, so TMDB is asked once.
    for (const Case& c : {Case{"within the week: from the cache", start + 2 * day, "The.Expanse.S03.1080p.WEB-DL", '5', 0},
                          Case{"after a week: asked again", start + 8 * day, "The.Expanse.S04.1080p.WEB-DL", '6', 1}}) {
        f.store->upsertReleases({release(c.newSeason, c.hashDigit, 5000)}, c.at);
        round = awaitTask(f.enricher.enrichPending(100, c.at));
        EXPECT_EQ(round.looked, 1u) << c.name;
        EXPECT_EQ(round.asked, c.asked) << c.name;
    }
}

TEST(TmdbEnricher, ARateLimitThatDoesNotLiftEndsTheRoundAndLeavesTheRecordsForTheNext)
{
    Fixture f;
    f.store->upsertReleases({release("Some.Film.2020.1080p", '1', 2000)}, start);
    // Enough consecutive rate-limit answers that the limit does not lift within the round.
    f.tmdb.rateLimitNext(100, "0");
    const auto round = awaitTask(f.enricher.enrichPending(100, start));
    EXPECT_NE(round.error.find("rate limited"), std::string::npos) << round.error;
    EXPECT_EQ(round.looked, 0u);
    // The failed round wrote nothing, so the record is still pending.
    EXPECT_EQ(f.store->recordsWithoutDetails(100).size(), 1u);
}

TEST(TmdbEnricher, DetailsFromAMatch)
{
    velmor::catalog::TmdbMatch match;
    match.title = "Брат";
    match.originalLanguage = "ru";
    match.posterUrl = "http://img/b.jpg";
    struct Case {
        std::string title;
        std::string category;
        std::string expectedTitle;
        std::string expectedCategory;
    };
    // A Latin title gets the match's title put in front of it. A title already equal to the
    // match's leaves details.title empty. With a ru original language, a foreign-film category
    // becomes 'Наши фильмы', and a non-film category such as music gives an empty category. The
    // poster is copied in each case.
    for (const Case& c : {Case{"Brat", "Зарубежные фильмы", "Брат / Brat", "Наши фильмы"},
                          Case{"Брат", "Наши фильмы", "", "Наши фильмы"},
                          Case{"Brat", "Музыка", "Брат / Brat", ""}}) {
        velmor::catalog::RecordToEnrich record;
        record.title = c.title;
        record.category = c.category;
        const auto details = velmor::catalog::detailsFromMatch(record, match);
        EXPECT_EQ(details.title, c.expectedTitle) << c.title << ' ' << c.category;
        EXPECT_EQ(details.category, c.expectedCategory) << c.title << ' ' << c.category;
        EXPECT_EQ(details.posterUrl, "http://img/b.jpg");
    }
}
