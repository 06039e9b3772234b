/*
 * Tests parseTorznabCaps, which reads an indexer's <caps> XML into a TorznabCaps: the server
 * title, the result limits, each search mode's availability and parameters, and a flat category
 * list. One test parses a full document. The other checks that each unusable body throws
 * TorznabError with an exact message.
 */
#include <string>

#include <gtest/gtest.h>

#include "catalog/sources/torznab_caps.h"
#include "catalog/sources/torznab_error.h"

using velmor::catalog::parseTorznabCaps;
using velmor::catalog::TorznabCaps;
using velmor::catalog::TorznabError;

TEST(TorznabCaps, ReadsModesLimitsAndCategories)
{
    const TorznabCaps caps = parseTorznabCaps(R"(<?xml version="1.0" encoding="UTF-8"?>
<caps>
  <server version="1.0" title="Home indexers"/>
  <limits max="100" default="50"/>
  <searching>
    <search available="yes" supportedParams="q"/>
    <tv-search available="yes" supportedParams="q,season,ep"/>
    <movie-search available="no" supportedParams="q, imdbid"/>
    <music-search available="no" supportedParams="q"/>
  </searching>
  <categories>
    <category id="2000" name="Movies">
      <subcat id="2040" name="Movies/HD"/>
      <subcat id="2045" name="Movies/UHD"/>
    </category>
    <category id="5000" name="TV"><subcat id="5070" name="TV/Anime"/></category>
    <category id="100001" name="Фильмы / Зарубежные"/>
  </categories>
</caps>)");
    EXPECT_EQ(caps.serverTitle, "Home indexers");
    EXPECT_EQ(caps.limitMax, 100);
    EXPECT_EQ(caps.limitDefault, 50);
    // supports() needs the mode to be available and the parameter to be listed.
    EXPECT_TRUE(caps.search.supports("q"));
    EXPECT_TRUE(caps.tvSearch.supports("season"));
    EXPECT_FALSE(caps.tvSearch.supports("imdbid"));
    EXPECT_FALSE(caps.movieSearch.available);
    EXPECT_FALSE(caps.movieSearch.supports("imdbid")); // listed, but the mode is off
    // 'q, imdbid' is split at the comma and the space is trimmed.
    EXPECT_EQ(caps.movieSearch.params, (std::vector<std::string>{"q", "imdbid"}));
    // Subcategories are flattened after their parent in document order: 2000 with two, 5000 with
    // one, and 100001 alone make six.
    ASSERT_EQ(caps.categories.size(), 6u);
    const struct {
        int id;
        std::string name;
        // parentId 0 marks a top-level category.
        int parent;
    } expected[] = {{2000, "Movies", 0}, {2040, "Movies/HD", 2000}, {2045, "Movies/UHD", 2000},
                    {5000, "TV", 0},     {5070, "TV/Anime", 5000},  {100001, "Фильмы / Зарубежные", 0}};
    for (std::size_t i = 0; i < caps.categories.size(); ++i) {
        EXPECT_EQ(caps.categories[i].id, expected[i].id);
        EXPECT_EQ(caps.categories[i].name, expected[i].name);
        EXPECT_EQ(caps.categories[i].parentId, expected[i].parent);
    }
}

TEST(TorznabCaps, RefusesWhatIsNoCapsDocument)
{
    const struct {
        std::string body;
        std::string message;
    } cases[] = {
        {"<rss/>", "the capabilities are not a <caps> document: the root element is <rss> (line 1)"},
        {"<caps><limits max=\"lots\"/></caps>", "the capabilities has <limits> whose max is not a whole number (line 1)"},
        {"<caps><categories><category id=\"-1\" name=\"x\"/></categories></caps>",
         "the capabilities has <category> whose id is not a whole number (line 1)"},
        {"<!DOCTYPE caps [<!ENTITY a \"a\">]><caps/>",
         "the capabilities declares a DTD, which a Torznab answer never needs (line 1)"},
        {"<error code=\"910\" description=\"API disabled\"/>", "the indexer answered error 910: API disabled"},
    };
    for (const auto& c : cases) {
        // ADD_FAILURE runs only if nothing was thrown. An exception other than TorznabError
        // escapes the catch and fails the test.
        try {
            parseTorznabCaps(c.body);
            ADD_FAILURE() << "no error for " << c.body;
        } catch (const TorznabError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}
