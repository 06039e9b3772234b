#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmor::catalog {

// Links longer than this are refused: a magnet link with a few trackers is far shorter.
inline constexpr std::size_t maxMagnetBytes = 8192;

// The torrent's info-hash named by a magnet link, as lower-case hex (40 digits for a v1
// "urn:btih:" hash in hex or base32, 64 for a v2 "urn:btmh:1220" one). nullopt when the text
// is not a magnet link we hand on: another scheme, no exact topic, a malformed hash, blanks
// or control characters, or longer than maxMagnetBytes.
std::optional<std::string> magnetInfoHash(std::string_view link);

// A v1 info-hash written as 40 hex digits or 32 base32 letters, as lower-case hex; nullopt otherwise.
std::optional<std::string> normaliseInfoHash(std::string_view hash);

} // namespace velmor::catalog
