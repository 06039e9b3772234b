/*
 * magnetInfoHash takes the hash from a btih or btmh topic and returns it as lowercase hex. btih
 * accepts 40 hex digits or a 32-character base32 form, and btmh returns the 64 digits after the
 * 1220 prefix. Short, non-hex or missing hashes give nullopt.
 */
#include <gtest/gtest.h>

#include "core/info_hash.h"

namespace velmor {
namespace {

TEST(MagnetInfoHash, HexBase32AndMultihashGiveLowerCaseHex)
{
    const std::string hex = "c12fe1c06bba254a9dc9f519b335aa7c1367a88a";
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"magnet:?xt=urn:btih:C12FE1C06BBA254A9DC9F519B335AA7C1367A88A&dn=x", hex},
        {"MAGNET:?dn=Фильм&xt=urn:btih:c12fe1c06bba254a9dc9f519b335aa7c1367a88a", hex},
        // The same hash in base32.
        {"magnet:?xt=urn:btih:YEX6DQDLXISUVHOJ6UM3GNNKPQJWPKEK", hex},
        {"magnet:?xt=urn:btmh:1220" + std::string(64, 'a'), std::string(64, 'a')},
        {"magnet:?xt=urn:btih:abc", std::nullopt},
        {"magnet:?xt=urn:btih:" + std::string(40, 'z'), std::nullopt},
        {"magnet:?dn=no+hash", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [link, expected] : cases)
        EXPECT_EQ(magnetInfoHash(link), expected) << link;
}

} // namespace
} // namespace velmor
