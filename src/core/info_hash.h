#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// The info hash a magnet link names, as 40 lower-case hex digits (a base32 hash is turned
// into hex; a SHA-256 multihash "1220..." gives its 64 digits). Nothing when the link names
// none.
std::optional<std::string> magnetInfoHash(std::string_view link);

} // namespace velmor
