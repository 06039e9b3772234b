/*
 * Checks that the bundled sample catalog covers what the app must handle, and that the catalog
 * server loads and returns all of it. The first test parses each record with Torrent::fromJson. It
 * then tallies categories, size buckets, flat against variant records, title language and unknown
 * genre ids, and compares the tallies with the vocabulary. The second test starts a CatalogServer
 * on the same file and asks for every record.
 */
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "catalog/catalog_server.h"
#include "core/torrent.h"
#include "core/vocabulary.h"

namespace vocabulary = velmor::vocabulary;

namespace {

// The macro is joined to the literal at compile time, so the path is fixed when the test is built.
const std::string samplePath = VELMOR_SOURCE_DIR "/data/catalog.json";

bool isRussianTitle(const std::string& title)
{
    // Lowercase Cyrillic letters against lowercase Latin ones, as the top selection counts them.
    int cyrillic = 0, latin = 0;
    // Each byte is looked at once. A Cyrillic letter is a two-byte UTF-8 pair counted at its first
    // byte, and its second byte is at least 0x80, so it never counts as Latin. Only lowercase
    // Latin counts: for "Dune" latin is 3 and cyrillic 0, so the title is foreign.
    for (std::size_t i = 0; i < title.size(); ++i) {
        const auto c = static_cast<unsigned char>(title[i]);
        if (c >= 'a' && c <= 'z')
            ++latin;
        const auto next = i + 1 < title.size() ? static_cast<unsigned char>(title[i + 1]) : 0;
        if ((c == 0xD0 && next >= 0xB0 && next <= 0xBF) || (c == 0xD1 && next >= 0x80 && next <= 0x91))
            ++cyrillic;
    }
    // A tie counts as Russian, so a title with no lowercase letters at all, 0 against 0, lands
    // there.
    return cyrillic >= latin;
}

} // namespace

TEST(SampleCatalog, CoversTheVocabularyAndBothRecordForms)
{
    std::ifstream in(samplePath);
    ASSERT_TRUE(in) << samplePath;
    // at() throws if the file has no "results" key, which fails the test.
    const auto records = nlohmann::json::parse(in).at("results");
    ASSERT_GE(records.size(), 200u);

    std::set<std::string> categories;
    std::set<std::string> buckets;
    int flat = 0, withVariants = 0, severalVariants = 0, withPeers = 0, russian = 0, foreign = 0;
    bool edge2048 = false, edge10240 = false, unknownGenre = false;
    for (const auto& record : records) {
        const velmor::Torrent item = velmor::Torrent::fromJson(record);   // throws on a bad record
        // A record with no category of its own is filed under the category of its best variant.
        categories.insert(item.category.empty() ? item.best().category : item.category);
        if (record.contains("variants")) {
            ++withVariants;
            // The comparison adds 1 or 0.
            severalVariants += item.variantCount() > 1;
        } else {
            ++flat;
            // Peers are counted only on flat records.
            withPeers += record.contains("peers");
        }
        const double size = item.best().sizeMb;
        // The "all" bucket is passed over, so the set compared below holds only real ranges.
        for (const auto& bucket : vocabulary::sizeBuckets)
            if (bucket.key != "all" && vocabulary::inSizeBucket(bucket.key, size))
                buckets.insert(std::string(bucket.key));
        if (size <= 0)
            buckets.insert("none");
        edge2048 = edge2048 || size == 2048;
        edge10240 = edge10240 || size == 10240;
        for (auto id : item.genreIds)
            unknownGenre = unknownGenre || !vocabulary::genreName(id);
        ++(isRussianTitle(item.title) ? russian : foreign);
    }

    for (const auto& category : vocabulary::categories)
        EXPECT_TRUE(categories.count(std::string(category.name))) << category.name;
    // Together with the loop above, equal sizes mean the sample uses no category outside the
    // vocabulary.
    EXPECT_EQ(categories.size(), vocabulary::categories.size());
    EXPECT_EQ(buckets, (std::set<std::string>{"none", "lt2", "2_5", "5_10", "gt10"}));
    EXPECT_TRUE(edge2048);
    EXPECT_TRUE(edge10240);
    EXPECT_GT(flat, 0);
    EXPECT_GT(withPeers, 0);
    EXPECT_GT(withVariants, 0);
    EXPECT_GT(severalVariants, 0);
    EXPECT_GT(russian, 0);
    EXPECT_GT(foreign, 0);
    EXPECT_TRUE(unknownGenre);
}

TEST(SampleCatalog, ServedWhole)
{
    std::ifstream in(samplePath);
    const auto stored = nlohmann::json::parse(in).at("results");

    velmor::catalog::CatalogServer server({samplePath, "", "127.0.0.1", 0});
    // Capture begins before start() so anything written while the file is loaded is caught.
    testing::internal::CaptureStderr();
    server.start();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");   // no record skipped

    // An empty query sorted by date asks for the whole catalog, so the count must equal the stored
    // records.
    auto res = httplib::Client(server.baseUrl()).Get("/api/vm/search?q=&sort=date");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(nlohmann::json::parse(res->body).at("results").size(), stored.size());
}
