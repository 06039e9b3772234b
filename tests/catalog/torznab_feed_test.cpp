/*
 * Tests parseTorznabFeed, which turns a Torznab RSS body into TorznabFeed items plus a list of
 * reasons for the items it skipped. A bad item is left out, with one line giving its position and
 * quoted title, while its neighbours are still kept. A body that is unusable as a whole throws
 * TorznabError, with its XML line and, for an indexer's <error>, the indexer's code. feedOf wraps
 * item XML in the channel every case uses, and goodItem makes a valid magnet-only item to put
 * around the item under test.
 */
#include <string>

#include <gtest/gtest.h>

#include "catalog/sources/torznab_error.h"
#include "catalog/sources/torznab_feed.h"

using velmor::catalog::parseTorznabFeed;
using velmor::catalog::TorznabError;
using velmor::catalog::TorznabFeed;

namespace {

// Lower-case hex, the form infoHash is expected in, so the expected values can be compared
// directly.
const std::string hashA = "0123456789abcdef0123456789abcdef01234567";
const std::string hashB = "89abcdef0123456789abcdef0123456789abcdef";

// Supplies the RSS root, the atom and torznab namespaces and a channel title, so tests write only
// <item> elements.
std::string feedOf(const std::string& items)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="1.0" xmlns:atom="http://www.w3.org/2005/Atom" xmlns:torznab="http://torznab.com/schemas/2015/feed">
<channel><title>Home</title><category>search</category>)" + items + "</channel></rss>";
}

std::string goodItem(const std::string& hash)
{
    return "<item><title>Good " + hash + "</title><torznab:attr name=\"magneturl\" value=\"magnet:?xt=urn:btih:" + hash
        + "\"/></item>";
}

} // namespace

TEST(TorznabFeed, ReadsItemsWithTheirAttributes)
{
    // Three items: one with nearly every attribute, one with only a torrent link, and one whose
    // link is itself a magnet with a base32 hash.
    const std::string body = feedOf(R"(
<item>
  <title>Дюна: Часть вторая / Dune: Part Two (2024) WEB-DL 1080p | Дубляж</title>
  <guid>https://tracker.example/t/1</guid>
  <link>http://127.0.0.1:9117/dl/home/?jackett_apikey=secret&amp;path=abc</link>
  <comments>https://tracker.example/t/1</comments>
  <pubDate>Sat, 16 Mar 2024 21:34:00 +0300</pubDate>
  <size>4294967296</size>
  <category>2000</category>
  <enclosure url="http://127.0.0.1:9117/dl/home/?jackett_apikey=secret&amp;path=abc" length="1" type="application/x-bittorrent"/>
  <torznab:attr name="category" value="2040"/>
  <torznab:attr name="category" value="2000"/>
  <torznab:attr name="seeders" value="120"/>
  <torznab:attr name="peers" value="135"/>
  <torznab:attr name="infohash" value="0123456789ABCDEF0123456789ABCDEF01234567"/>
  <torznab:attr name="magneturl" value="magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&amp;dn=Dune&amp;tr=udp%3A%2F%2Ftracker.example%3A80"/>
  <torznab:attr name="imdb" value="15239678"/>
  <torznab:attr name="tmdbid" value="693134"/>
  <torznab:attr name="downloadvolumefactor" value="0"/>
</item>
<item>
  <title>  Only a torrent file  </title>
  <link>https://indexer.example/get/7.torrent</link>
  <torznab:attr name="seeders" value="3"/>
  <torznab:attr name="leechers" value="4"/>
  <torznab:attr name="peers" value="100"/>
</item>
<item>
  <title>Magnet in the link, hash in base32</title>
  <link>magnet:?xt=urn:btih:RGV433YBENCWPCNLZXXQCI2FM6E2XTPP&amp;dn=x</link>
  <torznab:attr name="imdbid" value="tt0133093"/>
</item>)");
    const TorznabFeed feed = parseTorznabFeed(body);
    // front() is read only in the failure message, which is built only when skipped is non-empty.
    ASSERT_TRUE(feed.skipped.empty()) << feed.skipped.front();
    ASSERT_EQ(feed.items.size(), 3u);

    const auto& dune = feed.items[0];
    EXPECT_EQ(dune.title, "Дюна: Часть вторая / Dune: Part Two (2024) WEB-DL 1080p | Дубляж");
    // The magnet is kept as given, with &amp; unescaped, while the upper-case infohash attribute
    // is lowered to hashA and agrees with it.
    EXPECT_EQ(dune.magnet, "magnet:?xt=urn:btih:" + hashA + "&dn=Dune&tr=udp%3A%2F%2Ftracker.example%3A80");
    EXPECT_EQ(dune.infoHash, hashA);
    EXPECT_EQ(dune.torrentUrl, "http://127.0.0.1:9117/dl/home/?jackett_apikey=secret&path=abc");
    EXPECT_EQ(dune.detailsUrl, "https://tracker.example/t/1");
    // 4294967296 is 2^32, past the 32-bit range, so the size must be read as 64 bits.
    EXPECT_EQ(dune.sizeBytes, 4294967296);
    EXPECT_EQ(dune.seeders, 120);
    // 135 peers minus 120 seeders.
    EXPECT_EQ(dune.leechers, 15); // peers count the seeders too
    // <category> and the category attrs are merged without duplicates and sorted: 2000, 2040, 2000
    // give {2000, 2040}.
    EXPECT_EQ(dune.categories, (std::vector<int>{2000, 2040}));
    // The bare number from imdb gets a tt prefix; the third item's imdbid already has one and
    // keeps it.
    EXPECT_EQ(dune.imdbId, "tt15239678");
    EXPECT_EQ(dune.tmdbId, 693134);
    // pubDate with its +0300 offset applied, in milliseconds.
    EXPECT_EQ(dune.publishedMs, 1710614040000);

    const auto& fileOnly = feed.items[1];
    // Spaces around the title are trimmed.
    EXPECT_EQ(fileOnly.title, "Only a torrent file");
    EXPECT_EQ(fileOnly.magnet, "");
    EXPECT_EQ(fileOnly.infoHash, "");
    EXPECT_EQ(fileOnly.torrentUrl, "https://indexer.example/get/7.torrent");
    EXPECT_EQ(fileOnly.leechers, 4); // an explicit leecher count beats peers
    // No pubDate gives 0.
    EXPECT_EQ(fileOnly.publishedMs, 0);

    const auto& base32 = feed.items[2];
    EXPECT_EQ(base32.magnet, "magnet:?xt=urn:btih:RGV433YBENCWPCNLZXXQCI2FM6E2XTPP&dn=x");
    // The magnet keeps its base32 form, but infoHash is given as 40 hex digits and is expected to
    // equal hashB.
    EXPECT_EQ(base32.infoHash, hashB);
    EXPECT_EQ(base32.torrentUrl, "");
    EXPECT_EQ(base32.imdbId, "tt0133093");
}

TEST(TorznabFeed, LeavesOutBadItemsWithTheirReason)
{
    // Numbers are strict: words, a decimal with a unit, a trailing letter or a value past the
    // integer range are all 'not a whole number', while a negative size has its own reason. A
    // magnet needs a well-formed btih, and a space in dn also makes it invalid. A link must be a
    // magnet or an http(s) address, and an infohash attr must agree with the magnet.
    const struct {
        std::string item;
        std::string reason;
    } cases[] = {
        {"<item><title>T</title><torznab:attr name=\"seeders\" value=\"many\"/>"
         "<link>https://i.example/1.torrent</link></item>",
         "item 2 \"T\": seeders is not a whole number"},
        {"<item><title>T</title><size>-5</size><link>https://i.example/1.torrent</link></item>",
         "item 2 \"T\": size is negative"},
        {"<item><title>T</title><size>12.5 GB</size><link>https://i.example/1.torrent</link></item>",
         "item 2 \"T\": size is not a whole number"},
        {"<item><title>T</title><torznab:attr name=\"magneturl\" value=\"https://evil.example/x\"/></item>",
         "item 2 \"T\": magneturl is not a magnet link with an info-hash"},
        {"<item><title>T</title><torznab:attr name=\"magneturl\" value=\"magnet:?xt=urn:btih:XYZ\"/></item>",
         "item 2 \"T\": magneturl is not a magnet link with an info-hash"},
        {"<item><title>T</title><torznab:attr name=\"magneturl\" value=\"magnet:?xt=urn:btih:" + hashB
             + "&amp;dn=a b\"/></item>",
         "item 2 \"T\": magneturl is not a magnet link with an info-hash"},
        {"<item><title>T</title><link>magnet:?dn=no-hash</link></item>",
         "item 2 \"T\": magneturl is not a magnet link with an info-hash"},
        {"<item><title>T</title><torznab:attr name=\"infohash\" value=\"abc\"/>"
         "<link>https://i.example/1.torrent</link></item>",
         "item 2 \"T\": infohash is not 40 hex digits or 32 base32 letters"},
        {"<item><title>T</title><torznab:attr name=\"infohash\" value=\"" + hashA + "\"/>"
         "<torznab:attr name=\"magneturl\" value=\"magnet:?xt=urn:btih:" + hashB + "\"/></item>",
         "item 2 \"T\": infohash differs from the magnet link's"},
        {"<item><link>https://i.example/1.torrent</link></item>", "item 2 \"\": has no title"},
        {"<item><title>T</title><link>file:///etc/passwd</link><comments>javascript:alert(1)</comments></item>",
         "item 2 \"T\": has neither a magnet link nor an http(s) link to its torrent"},
        {"<item><title>T</title><pubDate>yesterday</pubDate><link>https://i.example/1.torrent</link></item>",
         "item 2 \"T\": pubDate is not an RFC 822 date"},
        {"<item><title>T</title><category>Movies</category><link>https://i.example/1.torrent</link></item>",
         "item 2 \"T\": category is not a whole number"},
        {"<item><title>T</title><torznab:attr name=\"tmdbid\" value=\"12a\"/><link>https://i.example/1.torrent</link></item>",
         "item 2 \"T\": tmdbid is not a whole number"},
        {"<item><title>T</title><torznab:attr name=\"seeders\" value=\"99999999999999999999999\"/>"
         "<link>https://i.example/1.torrent</link></item>",
         "item 2 \"T\": seeders is not a whole number"},
        // The same torrent twice, by hash (hex or base32) or by its only link.
        {goodItem(hashA), "item 2 \"Good " + hashA + "\": repeats the torrent of an earlier item"},
        {"<item><title>T</title><link>magnet:?xt=urn:btih:AERUKZ4JVPG66AJDIVTYTK6N54ASGRLH</link></item>",
         "item 2 \"T\": repeats the torrent of an earlier item"},
        // A title of ten megabytes, quoted in the reason by its first 80 bytes.
        {"<item><title>" + std::string(10 << 20, 'x') + "</title><link>https://i.example/1.torrent</link></item>",
         "item 2 \"" + std::string(80, 'x') + "…\": title is longer than 1024 bytes"},
        // A title broken over lines is quoted on one.
        {"<item><title>a\nb</title><link>https://i.example/1.torrent</link><size>x</size></item>",
         "item 2 \"a b\": size is not a whole number"},
    };
    // Each case sits between goodItem(hashA) and goodItem(hashB), so every reason names item 2 and
    // both good items must survive around it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // goodItem(hashA) comes first, so a second item with that hash, whether in hex or base32,
        // is the one reported as a repeat.
        const TorznabFeed feed = parseTorznabFeed(feedOf(goodItem(hashA) + c.item + goodItem(hashB)));
        ASSERT_EQ(feed.items.size(), 2u);
        EXPECT_EQ(feed.items[0].infoHash, hashA);
        EXPECT_EQ(feed.items[1].infoHash, hashB);
        ASSERT_EQ(feed.skipped.size(), 1u);
        EXPECT_EQ(feed.skipped[0], c.reason);
    }
}

TEST(TorznabFeed, AnEmptyFeedHasNoItems)
{
    // Zero items is not an error: both lists stay empty.
    const TorznabFeed feed = parseTorznabFeed(feedOf(""));
    EXPECT_TRUE(feed.items.empty());
    EXPECT_TRUE(feed.skipped.empty());
}

TEST(TorznabFeed, KeepsAtMostTheItemLimit)
{
    std::string items;
    // Every item has its own link, so none counts as a repeat, and exactly three go past the
    // limit.
    for (std::size_t i = 0; i < velmor::catalog::maxFeedItems + 3; ++i)
        items += "<item><title>T</title><link>https://i.example/" + std::to_string(i) + ".torrent</link></item>";
    const TorznabFeed feed = parseTorznabFeed(feedOf(items));
    EXPECT_EQ(feed.items.size(), velmor::catalog::maxFeedItems);
    // The overflow is summed up in one reason rather than one per item.
    EXPECT_EQ(feed.skipped, std::vector<std::string>{"3 items after the first 5000"});
}

TEST(TorznabFeed, RefusesUnusableAnswersAsAWhole)
{
    // Each entity repeats the one before ten times: a is 10 characters, b 100, c 1,000, d 10,000
    // and e 100,000, so the title's eight &e; would come to 800,000. The expected error is about
    // the DTD itself, not the text it would make.
    const std::string laughs = R"(<?xml version="1.0"?>
<!DOCTYPE rss [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">]>
<rss><channel><item><title>&e;&e;&e;&e;&e;&e;&e;&e;</title></item></channel></rss>)";
    // Declares an entity that names a local file; it is refused for having a DTD, like the one
    // above.
    const std::string external = R"(<?xml version="1.0"?>
<!DOCTYPE rss [<!ENTITY x SYSTEM "file:///etc/passwd">]><rss><channel><item><title>&x;</title></item></channel></rss>)";
    // 100 nested <x> elements, past the limit of 16. The body is also never closed, yet the depth
    // is what gets reported.
    std::string deep = "<rss>";
    for (int i = 0; i < 100; ++i)
        deep += "<x>";
    const struct {
        std::string body;
        std::string message;
        // indexerCode() is expected to be 0 unless an <error> carries a numeric code.
        int code = 0;
    } cases[] = {
        {laughs, "the feed declares a DTD, which a Torznab answer never needs (line 3)"},
        {external, "the feed declares a DTD, which a Torznab answer never needs (line 2)"},
        {"<rss><channel><item><title>&undeclared;</title></item></channel></rss>",
         "the feed is not well-formed XML: Entity 'undeclared' not declared. (line 1)"},
        {"", "the feed is empty (line 1)"},
        {"<html><body>Jackett is starting</body></html>", "the feed is not RSS: its root element is <html> (line 1)"},
        {R"({"results": []})", "the feed is not well-formed XML: Start tag expected. (line 1)"},
        {"<rss><channel><item><title>cut", "the feed ends before its last element is closed (line 1)"},
        {deep, "the feed nests elements deeper than 16 (line 1)"},
        {R"(<?xml version="1.0"?><error code="100" description="Incorrect user credentials"/>)",
         "the indexer answered error 100: Incorrect user credentials", 100},
        {"<error code=\"x\" description=\"" + std::string(1000, 'y') + "\"/>",
         "the indexer answered error without a code: " + std::string(200, 'y') + "…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            parseTorznabFeed(c.body);
            ADD_FAILURE() << "no error";
        } catch (const TorznabError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.indexerCode(), c.code);
        }
    }
}
