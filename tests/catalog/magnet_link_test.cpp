/*
 * Checks magnetInfoHash against a table in which each link is paired with the hash it must give,
 * or nullopt where it must be refused. The accepted links show the forms read: 40 hex digits in
 * either case, the 32-character base32 form, and a btmh topic whose 1220 prefix is dropped to
 * leave 64 hex digits, all in lower-case hex.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "catalog/sources/magnet_link.h"

using velmor::catalog::magnetInfoHash;

TEST(MagnetLink, ReadsTheInfoHashOfRealLinksOnly)
{
    const std::string hex = "0123456789abcdef0123456789abcdef01234567";
    const std::string v2 = std::string(64, 'a');
    // The refused links cover a hash of the wrong length or with a foreign character, no xt topic,
    // no '?', another scheme or a prefix before "magnet:", a space, quotes, a trailing newline, an
    // over-long link and the empty string.
    const struct {
        std::string link;
        std::optional<std::string> hash;
    } cases[] = {
        {"magnet:?xt=urn:btih:" + hex, hex},
        {"MAGNET:?dn=x&xt=urn:BTIH:0123456789ABCDEF0123456789ABCDEF01234567&tr=udp%3A%2F%2Ft%3A1", hex},
        {"magnet:?xt=urn:btih:AERUKZ4JVPG66AJDIVTYTK6N54ASGRLH", hex},
        {"magnet:?xt=urn:btmh:1220" + v2, v2},
        {"magnet:?xt=urn:btmh:1220" + v2 + "&xt=urn:btih:" + hex, hex}, // a hybrid: the v1 hash
        {"magnet:?xt=urn:btih:" + hex.substr(1), std::nullopt},
        {"magnet:?xt=urn:btih:" + hex + "0", std::nullopt},
        {"magnet:?xt=urn:btih:g123456789abcdef0123456789abcdef01234567", std::nullopt},
        {"magnet:?xt=urn:btih:AERUKZ4JVPG66AJDIVTYTK6N54ASGRL1", std::nullopt},
        {"magnet:?dn=no-topic", std::nullopt},
        {"magnet:xt=urn:btih:" + hex, std::nullopt},
        {"https://example.org/?xt=urn:btih:" + hex, std::nullopt},
        {"javascript:magnet:?xt=urn:btih:" + hex, std::nullopt},
        {"magnet:?xt=urn:btih:" + hex + "&dn=two words", std::nullopt},
        {"magnet:?xt=urn:btih:" + hex + "&dn=\"><script>", std::nullopt},
        {"magnet:?xt=urn:btih:" + hex + "\n", std::nullopt},
        {"magnet:?xt=urn:btih:" + hex + "&tr=" + std::string(9000, 'a'), std::nullopt},
        {"", std::nullopt},
    };
    // Only the first 120 characters go into a failure message, so the 9000-character tracker case
    // stays readable.
    for (const auto& c : cases)
        EXPECT_EQ(magnetInfoHash(c.link), c.hash) << c.link.substr(0, 120);
}
