/*
 * Pulls the info-hash out of a magnet link and turns it into lower-case hex. The link is first
 * checked for length, scheme and forbidden characters, then split into fields at '&' and scanned
 * for an exact topic; v1 hashes may be hex or base32, v2 hashes must be hex.
 */
#include "catalog/sources/magnet_link.h"

#include <algorithm>
#include <cstdint>

namespace velmor::catalog {
namespace {

// Only the text is lowered, so the prefix must already be lower-case.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != prefix[i])
            return false;
    }
    return true;
}

std::optional<std::string> lowerHex(std::string_view text, std::size_t digits)
{
    if (text.size() != digits)
        return std::nullopt;
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c + 32);
        else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    }
    return out;
}

// RFC 4648 base32 (A–Z, 2–7) of 20 bytes, as hex.
std::optional<std::string> base32ToHex(std::string_view text)
{
    // 32 letters of 5 bits make 160 bits, exactly 40 hex digits.
    if (text.size() != 32)
        return std::nullopt;
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    std::uint64_t bits = 0;
    int count = 0;
    for (char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a';
        else if (c >= '2' && c <= '7')
            value = c - '2' + 26;
        else
            return std::nullopt;
        // Old bits shift out of the top harmlessly: at most 3 unemitted bits remain before each
        // new letter. For 'C' (2) first: bits 00010, count 5, one digit (bits >> 1) & 0xF = 1 is
        // emitted and 1 bit stays pending.
        bits = (bits << 5) | static_cast<std::uint64_t>(value);
        count += 5;
        while (count >= 4) {
            count -= 4;
            out.push_back(hex[(bits >> count) & 0xF]);
        }
    }
    return out;
}

} // namespace

std::optional<std::string> normaliseInfoHash(std::string_view hash)
{
    if (auto hexHash = lowerHex(hash, 40))
        return hexHash;
    return base32ToHex(hash);
}

std::optional<std::string> magnetInfoHash(std::string_view link)
{
    if (link.size() > maxMagnetBytes || !startsWithNoCase(link, "magnet:?"))
        return std::nullopt;
    for (char c : link) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || byte == '"' || byte == '<' || byte == '>' || byte == '\\')
            return std::nullopt;
    }
    std::optional<std::string> found;
    std::size_t at = 8;
    // The loop allows at == size, and find's npos is clamped to size, so the last field is read
    // even when it is empty.
    while (at <= link.size()) {
        const std::size_t end = std::min(link.find('&', at), link.size());
        const std::string_view field = link.substr(at, end - at);
        if (startsWithNoCase(field, "xt=urn:btih:")) {
            found = normaliseInfoHash(field.substr(12));
            if (!found)
                return std::nullopt;
            // The first btih topic decides: it returns at once, and a malformed one rejects the
            // whole link.
            return found;
        }
        // 1220 is the multihash prefix of a 32-byte SHA-256 digest; a v2 hash is kept while
        // scanning goes on, so a later btih replaces it and a later btmh overrides it.
        if (startsWithNoCase(field, "xt=urn:btmh:1220")) {
            found = lowerHex(field.substr(16), 64);
            if (!found)
                return std::nullopt;
        }
        at = end + 1;
    }
    return found;
}

} // namespace velmor::catalog
