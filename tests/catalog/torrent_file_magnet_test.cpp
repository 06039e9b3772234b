/*
 * Tests magnetFromTorrentFile, which turns .torrent bytes into a magnet link. libtorrent builds
 * real v1 torrents and reads back their info-hash as the expected value. One test checks the hash,
 * the name and the percent-encoded trackers, and that a torrent with too many trackers is cut to
 * fit maxMagnetBytes while keeping its hash. The other feeds bytes that are no usable torrent and
 * expects std::runtime_error.
 */
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/torrent_info.hpp>

#include "catalog/sources/magnet_link.h"
#include "catalog/sources/torrent_file_magnet.h"

using velmor::catalog::magnetFromTorrentFile;
using velmor::catalog::magnetInfoHash;

namespace {

// A v1 .torrent of one 96 KiB file with `trackers` trackers (piece hashes made up: only the
// metadata is read).
std::string torrentFile(int trackers)
{
    lt::file_storage files;
    // Three pieces of 32 KiB: 3 × 32768 = 98,304 bytes.
    files.add_file("Film/film.mkv", 3 * 32768);
    lt::create_torrent torrent(files, 32768, lt::create_torrent::v1_only);
    // The loop sets a hash for every piece, end_piece() being three here.
    for (lt::piece_index_t piece(0); piece < files.end_piece(); ++piece)
        torrent.set_hash(piece, lt::sha1_hash("01234567890123456789"));
    for (int i = 0; i < trackers; ++i)
        torrent.add_tracker("udp://tracker" + std::to_string(i) + ".example:80/announce", i);
    std::string bytes;
    lt::bencode(std::back_inserter(bytes), torrent.generate());
    return bytes;
}

// Gives the v1 info-hash as the hex text the magnet link is expected to carry.
std::string hexHash(const std::string& bytes)
{
    const lt::torrent_info info(bytes.data(), static_cast<int>(bytes.size()));
    std::ostringstream hex;
    hex << info.info_hashes().v1;
    return hex.str();
}

} // namespace

TEST(TorrentFileMagnet, GivesTheHashNameAndTrackers)
{
    const std::string bytes = torrentFile(2);
    const std::string magnet = magnetFromTorrentFile(bytes);
    // dn is the torrent's top directory, Film. Tracker URLs are percent-encoded with lower-case
    // hex digits.
    EXPECT_EQ(magnet, "magnet:?xt=urn:btih:" + hexHash(bytes)
                          + "&dn=Film&tr=udp%3a%2f%2ftracker0.example%3a80%2fannounce"
                            "&tr=udp%3a%2f%2ftracker1.example%3a80%2fannounce");
    EXPECT_EQ(magnetInfoHash(magnet), hexHash(bytes));

    // Trackers beyond the length a magnet link may have are left out, never the hash.
    const std::string many = torrentFile(500);
    const std::string trimmed = magnetFromTorrentFile(many);
    EXPECT_LE(trimmed.size(), velmor::catalog::maxMagnetBytes);
    EXPECT_EQ(magnetInfoHash(trimmed), hexHash(many));
}

TEST(TorrentFileMagnet, RefusesWhatIsNoTorrent)
{
    // 200 bencoded list openers followed by 200 closers: well-formed, but nested 200 deep.
    const std::string deep = std::string(200, 'l') + std::string(200, 'e');
    // The cases are empty input, an HTML page, a dictionary without info, deep nesting, 11 << 20 =
    // 11,534,336 bytes of filler, and a real torrent cut to 100 bytes.
    const std::string cases[] = {
        "",
        "<html>login required</html>",
        "d8:announce20:udp://tracker.examplee", // no info dictionary
        deep,
        std::string(11 << 20, 'x'),
        torrentFile(1).substr(0, 100), // cut short
    };
    for (const std::string& bytes : cases)
        EXPECT_THROW(magnetFromTorrentFile(bytes), std::runtime_error) << bytes.substr(0, 60);
}
