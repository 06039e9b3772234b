#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// Magnet links as torrent clients take them. Indexers often send the display name and the
// tracker addresses as raw text ("dn=Две недели (2024) WEB-DL 1080p | Дубляж"), which a strict
// URI parser refuses and every torrent client accepts.
//
// A link is taken when, leading and trailing white space aside, it starts with "magnet:?"
// (the scheme in any letter case), holds no control character, and has at least one exact
// topic: "xt=urn:btih:" with a 40-digit hex or 32-character base32 info hash, or
// "xt=urn:btmh:" with a SHA-256 multihash ("1220" and 64 hex digits); "xt.1", "xt.2"... count
// too. The other parameters may hold any text.
//
// Returns the link as a valid URI (the scheme in lower case, every byte that a URI query may
// not hold literally, UTF-8 included, percent-encoded; what was encoded stays as it was), or
// nothing when the link is refused.
std::optional<std::string> normalizedMagnet(std::string_view link);

} // namespace velmor
