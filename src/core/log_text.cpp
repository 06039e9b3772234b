/*
 * Escapes text for the log one UTF-8 sequence at a time. sequenceAt validates and decodes each
 * sequence, and escapeControls copies the valid printable ones. Control code points and invalid
 * bytes are written as hex escapes.
 */
#include "core/log_text.h"

#include <cstdint>
#include <cstdio>

namespace velmor {
namespace {

void appendEscaped(std::string& out, const char* format, unsigned value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

// The length of the valid UTF-8 sequence at `text[at]` and its code point, or 0 when the
// bytes there are not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t sequenceAt(std::string_view text, std::size_t at, std::uint32_t& codePoint)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // Leads C0 and C1 could only start overlong two-byte forms, and 80..BF are continuation bytes,
    // so all of them are refused here.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is invalid, so only its lead byte gets escaped.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string escapeControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t codePoint = 0;
        const std::size_t length = sequenceAt(text, at, codePoint);
        // Only the first byte of an invalid sequence is escaped, and the next byte is tried again
        // as a lead. For example, E2 41 becomes \xE2 followed by A.
        if (length == 0) {
            appendEscaped(out, "\\x%02X", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (codePoint < 0x20 || codePoint == 0x7F)
            appendEscaped(out, "\\x%02X", codePoint);
        else if (codePoint >= 0x80 && codePoint <= 0x9F)
            appendEscaped(out, "\\u%04X", codePoint);
        else
            out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

} // namespace velmor
