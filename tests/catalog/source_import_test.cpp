/*
 * Tests importPage, which fetches one page of items from a Torznab indexer through TorznabClient
 * and turns them into catalog releases, listing each dropped item in skipped. FakeTorznabIndexer
 * answers with set items and serves .torrent files by id. Items marked torrentOnly come without a
 * magnet link, so their .torrent is downloaded and the link is built from it. awaitTask runs the
 * import's task to completion.
 */
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>

#include "catalog/fake_torznab_indexer.h"
#include "catalog/import/source_import.h"
#include "catalog/sources/magnet_link.h"
#include "catalog/sources/torrent_file_magnet.h"
#include "catalog/sources/torznab_error.h"
#include "support/await_task.h"

using velmor::catalog::importPage;
using velmor::catalog::ServiceConfig;
using velmor::catalog::TorznabClient;
using velmor::catalog::TorznabError;
using velmor::test::awaitTask;
using velmor::test::FakeTorznabIndexer;

namespace {

// The indexer checks this key, and the test searches every skip line for it.
const std::string key = "s3cret-key";

// A v1 .torrent named `name` (piece hashes made up: only the metadata is read) and its hash.
std::pair<std::string, std::string> torrentFile(const std::string& name)
{
    // One 65536-byte file in 32768-byte pieces gives two pieces, and each must have a hash before
    // generate().
    lt::file_storage files;
    files.add_file(name + "/film.mkv", 65536);
    lt::create_torrent torrent(files, 32768, lt::create_torrent::v1_only);
    for (lt::piece_index_t piece(0); piece < files.end_piece(); ++piece)
        torrent.set_hash(piece, lt::sha1_hash("01234567890123456789"));
    std::string bytes;
    lt::bencode(std::back_inserter(bytes), torrent.generate());
    // The expected hash comes through the same magnet functions the import uses.
    return {bytes, *velmor::catalog::magnetInfoHash(velmor::catalog::magnetFromTorrentFile(bytes))};
}

} // namespace

TEST(SourceImport, ItemsBecomeReleasesAndTorrentFilesGiveMagnetLinks)
{
    const auto [fileBytes, fileHash] = torrentFile("Kino");
    const std::string hashA(40, 'a');
    // The first item carries its own hash. torrent-1 gets a real .torrent, torrent-2 an HTML page
    // and torrent-3 nothing. The book's category 7020 maps to no catalog category.
    FakeTorznabIndexer indexer(key, {
        {.title = "Дюна: Часть вторая / Dune: Part Two (2024) WEB-DL 1080p | Дубляж", .infoHash = hashA, .seeders = 9},
        {.title = "Кино (2020) BDRip 1080p", .infoHash = "torrent-1", .seeders = 3, .torrentOnly = true},
        {.title = "Не торрент (2020) BDRip", .infoHash = "torrent-2", .torrentOnly = true},
        {.title = "Нет файла (2020) BDRip", .infoHash = "torrent-3", .torrentOnly = true},
        {.title = "Книга (2020) EPUB", .infoHash = std::string(40, 'b'), .category = 7020},
    });
    indexer.serveTorrent("torrent-1", fileBytes);
    indexer.serveTorrent("torrent-2", "<html>login</html>");
    QNetworkAccessManager network;
    TorznabClient client(network, {"home", indexer.endpoint(), velmor::catalog::SecretText(key)}, {});

    // The third argument is stamped on each release as its add time, as the addMs check below
    // shows.
    const auto page = awaitTask(importPage(client, {}, 1000));
    ASSERT_EQ(page.releases.size(), 2u);
    // Year, quality and dub tags are cut: "... (2024) WEB-DL 1080p | Дубляж" leaves "Дюна: Часть
    // вторая / Dune: Part Two".
    EXPECT_EQ(page.releases[0].title, "Дюна: Часть вторая / Dune: Part Two");
    EXPECT_EQ(page.releases[1].title, "Кино");
    EXPECT_EQ(page.releases[1].category, "Наши фильмы");
    EXPECT_EQ(velmor::catalog::magnetInfoHash(page.releases[1].variant.magnet), fileHash);
    EXPECT_EQ(page.releases[1].variant.addMs, 1000);
    // Skip lines keep the items' order and quote the title, then the reason, with the bencode
    // parser's message passed through.
    EXPECT_EQ(page.skipped,
              (std::vector<std::string>{
                  "\"Не торрент (2020) BDRip\": its .torrent gave no magnet link: the .torrent file cannot be read: "
                  "expected value (list, dict, int or string) in bencoded string",
                  "\"Нет файла (2020) BDRip\": its .torrent gave no magnet link: source \"home\": HTTP 404",
                  "\"Книга (2020) EPUB\": no catalog category for its Torznab categories",
              }));
    for (const std::string& line : page.skipped)
        EXPECT_EQ(line.find(key), std::string::npos) << line;

    // Torrent files beyond the page's share wait for the next import.
    const auto limited = awaitTask(importPage(client, {}, 1000, 1));
    EXPECT_EQ(limited.releases.size(), 2u);
    EXPECT_EQ(limited.skipped.size(), 3u);
    EXPECT_EQ(limited.skipped[1], "\"Нет файла (2020) BDRip\": no magnet link");
}

TEST(SourceImport, ASourceThatFailsFailsThePage)
{
    FakeTorznabIndexer indexer(key, {});
    QNetworkAccessManager network;
    TorznabClient client(network, {"home", indexer.endpoint(), velmor::catalog::SecretText("wrong")}, {});
    try {
        // A rejected key makes importPage throw instead of returning a page with skips. The
        // message names the source and repeats the indexer's error.
        awaitTask(importPage(client, {}, 0));
        ADD_FAILURE() << "no error";
    } catch (const TorznabError& e) {
        EXPECT_EQ(std::string(e.what()), "source \"home\": HTTP 401, the indexer answered error 100: Invalid API Key");
    }
}
