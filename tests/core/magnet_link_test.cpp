#include <gtest/gtest.h>

#include "core/magnet_link.h"

using velmor::normalizedMagnet;

namespace {

const std::string kHex = "0123456789abcdef0123456789ABCDEF01234567";
const std::string kBase32 = "MFRGGZDFMZTWQ2LKNNWG23TPOBYXE43U";
const std::string kMultihash = "1220" + std::string(64, 'a');

struct Case {
    std::string link;
    std::optional<std::string> uri;   // nothing: refused
};

TEST(MagnetLink, TakesWhatATorrentClientTakesAndEncodesIt)
{
    const std::string btih = "magnet:?xt=urn:btih:" + kHex;
    const Case cases[] = {
        // Valid URIs stay as they are.
        {btih, btih},
        {btih + "&dn=Movie.2024.1080p&tr=udp%3A%2F%2Ftracker.example%3A80",
         btih + "&dn=Movie.2024.1080p&tr=udp%3A%2F%2Ftracker.example%3A80"},
        {"magnet:?xt=urn:btih:" + kBase32, "magnet:?xt=urn:btih:" + kBase32},
        {"magnet:?xt=urn:btmh:" + kMultihash, "magnet:?xt=urn:btmh:" + kMultihash},
        {"magnet:?xt=urn:btih:" + kHex + "&xt=urn:btmh:" + kMultihash,
         "magnet:?xt=urn:btih:" + kHex + "&xt=urn:btmh:" + kMultihash},
        // The topic may come after other parameters, numbered, or itself encoded.
        {"magnet:?dn=x&xt.1=urn:btih:" + kHex, "magnet:?dn=x&xt.1=urn:btih:" + kHex},
        {"magnet:?xt=urn%3Abtih%3A" + kHex, "magnet:?xt=urn%3Abtih%3A" + kHex},
        {"magnet:?xt=URN:BTIH:" + kHex, "magnet:?xt=URN:BTIH:" + kHex},
        // Raw text in the other parameters, as indexers send it, comes out encoded.
        {btih + "&dn=Две недели (2024) WEB-DL 1080p | Дубляж",
         btih + "&dn=%D0%94%D0%B2%D0%B5%20%D0%BD%D0%B5%D0%B4%D0%B5%D0%BB%D0%B8%20(2024)%20WEB-DL%201080p%20%7C%20"
                "%D0%94%D1%83%D0%B1%D0%BB%D1%8F%D0%B6"},
        {btih + "&dn=50% off #1 \"cut\" <x> {y} [z] ^`\\",
         btih + "&dn=50%25%20off%20%231%20%22cut%22%20%3Cx%3E%20%7By%7D%20%5Bz%5D%20%5E%60%5C"},
        {btih + "&dn=a%2Gb%", btih + "&dn=a%252Gb%25"},
        {btih + "&x.pe=127.0.0.1:6881", btih + "&x.pe=127.0.0.1:6881"},
        // The scheme in any case, white space around the link.
        {"MAGNET:?xt=urn:btih:" + kHex, btih},
        {"  " + btih + "\n", btih},
        // Refused: another scheme, no query, no torrent topic, a malformed hash.
        {"http://example.com/?xt=urn:btih:" + kHex, std::nullopt},
        {"magnet:xt=urn:btih:" + kHex, std::nullopt},
        {"magnet:?", std::nullopt},
        {"magnet:", std::nullopt},
        {"", std::nullopt},
        {"magnet:?dn=only+a+name", std::nullopt},
        {"magnet:?xt=urn:ed2k:" + kHex, std::nullopt},
        {"magnet:?xt=urn:btih:" + kHex.substr(1), std::nullopt},
        {"magnet:?xt=urn:btih:" + kHex + "0", std::nullopt},
        {"magnet:?xt=urn:btih:" + kHex.substr(0, 39) + "g", std::nullopt},
        {"magnet:?xt=urn:btih:" + kBase32.substr(0, 31) + "1", std::nullopt},
        {"magnet:?xt=urn:btmh:1114" + std::string(64, 'a'), std::nullopt},
        {"magnet:?xt=urn:btmh:" + kHex, std::nullopt},
        {"magnet:?xt= urn:btih:" + kHex, std::nullopt},
        {"magnet:?xtx=urn:btih:" + kHex, std::nullopt},
        {"magnet:?xt.a=urn:btih:" + kHex, std::nullopt},
        {"magnet:?dn=urn:btih:" + kHex, std::nullopt},
        // Control characters have no place in a link, raw or inside a parameter.
        {btih + "&dn=a\nb", std::nullopt},
        {btih + "&dn=a\tb", std::nullopt},
        {btih + "&dn=a" + std::string(1, '\0') + "b", std::nullopt},
        {btih + "&dn=a\x7f" "b", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(normalizedMagnet(c.link), c.uri);
    }
}

} // namespace
