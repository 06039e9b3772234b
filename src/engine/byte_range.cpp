#include "engine/byte_range.h"

#include <algorithm>
#include <cctype>
#include <limits>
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

// Decimal digits only. Larger values than a file offset can hold saturate: they are
// still well-formed, only past any end.
std::optional<std::int64_t> number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value > (kMax - 9) / 10 ? kMax : value * 10 + (c - '0');
    }
    return value;
}

bool isBytesUnit(std::string_view unit)
{
    constexpr std::string_view bytes = "bytes";
    return unit.size() == bytes.size()
        && std::equal(unit.begin(), unit.end(), bytes.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// One range of the header: first and last (each absent when left out).
struct RangeBounds {
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> last;
};

// The bounds of one list element, or nothing when it is malformed.
std::optional<RangeBounds> readBounds(std::string_view text)
{
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::string_view from = trim(text.substr(0, dash));
    const std::string_view to = trim(text.substr(dash + 1));
    RangeBounds bounds;
    if (!from.empty() && !(bounds.first = number(from)))
        return std::nullopt;
    if (!to.empty() && !(bounds.last = number(to)))
        return std::nullopt;
    if (!bounds.first && !bounds.last)
        return std::nullopt;
    if (bounds.first && bounds.last && *bounds.last < *bounds.first)
        return std::nullopt;
    return bounds;
}

// The bytes well-formed bounds select from a resource of `size`, if any.
std::optional<ByteRange> select(const RangeBounds& bounds, std::int64_t size)
{
    if (!bounds.first) {
        // Suffix form: the last n bytes.
        if (*bounds.last == 0 || size == 0)
            return std::nullopt;
        return ByteRange{ByteRange::Kind::Partial, std::max<std::int64_t>(0, size - *bounds.last), size - 1};
    }
    if (*bounds.first >= size)
        return std::nullopt;
    return ByteRange{ByteRange::Kind::Partial, *bounds.first, std::min(bounds.last.value_or(size - 1), size - 1)};
}

} // namespace

ByteRange ByteRange::parse(std::string_view header, std::int64_t size)
{
    const ByteRange whole{};
    const std::size_t equals = header.find('=');
    if (equals == std::string_view::npos || !isBytesUnit(trim(header.substr(0, equals))))
        return whole;
    std::optional<ByteRange> chosen;
    bool any = false;
    std::string_view rest = header.substr(equals + 1);
    for (;;) {
        const std::size_t comma = rest.find(',');
        const std::string_view element = trim(rest.substr(0, comma));
        if (!element.empty()) {   // empty list elements do not count
            const std::optional<RangeBounds> bounds = readBounds(element);
            if (!bounds)
                return whole;   // one malformed range: the header is ignored
            any = true;
            if (!chosen)
                chosen = select(*bounds, size);
        }
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (!any)
        return whole;
    return chosen ? *chosen : ByteRange{Kind::Unsatisfiable, 0, -1};
}

} // namespace velmor
