#include "engine/byte_range.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace velmor {

namespace {

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Decimal digits only; nothing that would overflow a file offset.
std::optional<std::int64_t> number(std::string_view text)
{
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool startsWithBytesUnit(std::string_view text)
{
    constexpr std::string_view unit = "bytes=";
    if (text.size() < unit.size())
        return false;
    for (std::size_t i = 0; i < unit.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != unit[i])
            return false;
    }
    return true;
}

} // namespace

ByteRange ByteRange::parse(std::string_view header, std::int64_t size)
{
    const ByteRange unsatisfiable{Kind::Unsatisfiable, 0, -1};
    header = trim(header);
    if (header.empty())
        return ByteRange{};
    if (!startsWithBytesUnit(header))
        return unsatisfiable;
    std::string_view rangeText = header.substr(6);
    rangeText = trim(rangeText.substr(0, rangeText.find(',')));
    const std::size_t dash = rangeText.find('-');
    if (dash == std::string_view::npos)
        return unsatisfiable;
    const std::string_view from = trim(rangeText.substr(0, dash));
    const std::string_view to = trim(rangeText.substr(dash + 1));

    if (from.empty()) {
        // Suffix form: the last n bytes.
        const auto n = number(to);
        if (!n)
            return unsatisfiable;
        if (*n == 0 || size == 0)
            return unsatisfiable;
        return {Kind::Partial, std::max<std::int64_t>(0, size - *n), size - 1};
    }
    const auto first = number(from);
    if (!first)
        return unsatisfiable;
    std::int64_t last = size - 1;
    if (!to.empty()) {
        const auto end = number(to);
        if (!end || *end < *first)
            return unsatisfiable;
        last = std::min(*end, size - 1);
    }
    if (*first >= size)
        return unsatisfiable;
    return {Kind::Partial, *first, last};
}

} // namespace velmor
