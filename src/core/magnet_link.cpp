/*
 * Validates and normalizes magnet links. The trimmed link must start with the scheme, hold no
 * control bytes, and carry a topic that names a BitTorrent hash after percent-decoding. The query
 * is then copied, with each byte that a URI query can't hold literally written as %XX, while
 * existing valid escapes pass through. The helpers test characters, decode escapes and recognize
 * topic keys and values.
 */
#include "core/magnet_link.h"

#include <algorithm>
#include <cctype>

namespace velmor {
namespace {

constexpr std::string_view kScheme = "magnet:?";

bool isHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool isBase32(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '2' && c <= '7');
}

bool allOf(std::string_view text, bool (*test)(char))
{
    return std::all_of(text.begin(), text.end(), test);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// What a URI query may hold literally (RFC 3986: pchar, "/" and "?"), "%" aside.
bool isQueryChar(char c)
{
    // The < 0x80 test keeps a locale-dependent isalnum from admitting high bytes, so UTF-8 bytes
    // are always encoded.
    if (std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 0x80)
        return true;
    return std::string_view("-._~!$&'()*+,;=:@/?").find(c) != std::string_view::npos;
}

// A "%" and two hex digits at `at`.
bool isEscape(std::string_view text, std::size_t at)
{
    // A % without two hex digits after it is not an escape, so the builder encodes it as %25.
    return text[at] == '%' && at + 2 < text.size() && isHex(text[at + 1]) && isHex(text[at + 2]);
}

std::string percentDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isEscape(text, i)) {
            // Decoding lets an escaped topic such as xt=urn%3Abtih%3A... still count.
            decoded += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// "xt", or "xt." and a number: the topics of a magnet link.
bool isTopicKey(std::string_view key)
{
    if (key == "xt")
        return true;
    // The key must be xt. followed by digits only: xt.1 counts, but xt. and xt.a do not.
    return key.size() > 3 && key.substr(0, 3) == "xt." && allOf(key.substr(3), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

bool isTorrentTopic(std::string_view value)
{
    const std::string topic = percentDecoded(value);
    if (startsWithNoCase(topic, "urn:btih:")) {
        const std::string_view hash = std::string_view(topic).substr(9);
        // Lowercase base32 and either case of hex are accepted, since the hash's letter case is
        // not checked.
        return (hash.size() == 40 && allOf(hash, isHex)) || (hash.size() == 32 && allOf(hash, isBase32));
    }
    if (startsWithNoCase(topic, "urn:btmh:")) {
        const std::string_view hash = std::string_view(topic).substr(9);
        return hash.size() == 68 && hash.substr(0, 4) == "1220" && allOf(hash, isHex);
    }
    return false;
}

std::string_view trimmed(std::string_view text)
{
    // Only space, tab, CR and LF are trimmed; other white space stays, and then fails the scheme
    // test or the control check.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> normalizedMagnet(std::string_view link)
{
    link = trimmed(link);
    if (!startsWithNoCase(link, kScheme))
        return std::nullopt;
    const std::string_view query = link.substr(kScheme.size());
    if (std::any_of(query.begin(), query.end(), isControl))
        return std::nullopt;

    bool hasTopic = false;
    // The condition from <= size lets a trailing & produce a final empty parameter, which has no =
    // and is skipped.
    for (std::size_t from = 0; from <= query.size();) {
        const std::size_t end = std::min(query.find('&', from), query.size());
        const std::string_view parameter = query.substr(from, end - from);
        const std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos && isTopicKey(parameter.substr(0, equals))
            && isTorrentTopic(parameter.substr(equals + 1)))
            hasTopic = true;
        from = end + 1;
    }
    if (!hasTopic)
        return std::nullopt;

    static constexpr char digits[] = "0123456789ABCDEF";
    std::string uri(kScheme);
    // The scheme is rewritten in lower case, and the query bytes are copied or escaped one by one;
    // for example, a space becomes %20 and a | becomes %7C.
    for (std::size_t i = 0; i < query.size(); ++i) {
        const char c = query[i];
        if (isQueryChar(c) || isEscape(query, i)) {
            uri += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            uri += '%';
            uri += digits[byte >> 4];
            uri += digits[byte & 0x0f];
        }
    }
    return uri;
}

} // namespace velmor
