/*
 * Extracts a magnet link's info hash. It lowercases the link and scans each urn:btih: topic and
 * then each urn:btmh: topic. It returns the first value that is 40 hex digits, 32 base32
 * characters converted to hex, or a 1220 multihash stripped to its digest.
 */
#include "core/info_hash.h"

#include <algorithm>
#include <cctype>

namespace velmor {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool allHex(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::optional<std::string> base32ToHex(std::string_view text)
{
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz234567";
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const auto value = alphabet.find(c);
        if (value == std::string_view::npos)
            return std::nullopt;
        // Each base32 character adds 5 bits, and each full 4 bits come out as a hex digit, so 32
        // characters (160 bits) give exactly 40 digits.
        buffer = (buffer << 5) | unsigned(value);
        bits += 5;
        while (bits >= 4) {
            bits -= 4;
            out += hex[(buffer >> bits) & 0xF];
        }
    }
    return out;
}

} // namespace

std::optional<std::string> magnetInfoHash(std::string_view link)
{
    const std::string text = lower(link);
    // Every btih topic is tried before any btmh one, so a link carrying both returns the btih
    // hash.
    for (std::string_view prefix : {"urn:btih:", "urn:btmh:"}) {
        size_t at = 0;
        while ((at = text.find(prefix, at)) != std::string::npos) {
            at += prefix.size();
            // A value ends at the next & or #, or at the end of the link.
            const size_t end = text.find_first_of("&#", at);
            const std::string_view value = std::string_view(text).substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (prefix == "urn:btih:" && value.size() == 40 && allHex(value))
                return std::string(value);
            if (prefix == "urn:btih:" && value.size() == 32)
                if (auto hex = base32ToHex(value))
                    return hex;
            if (prefix == "urn:btmh:" && value.size() == 68 && value.starts_with("1220") && allHex(value))
                return std::string(value.substr(4));
        }
    }
    return std::nullopt;
}

} // namespace velmor
