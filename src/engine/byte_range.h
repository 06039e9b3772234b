#pragma once

#include <cstdint>
#include <string_view>

namespace velmor {

// What a Range header asks of a resource of a known size.
struct ByteRange {
    enum class Kind { Whole, Partial, Unsatisfiable };

    Kind kind = Kind::Whole;
    std::int64_t first = 0;   // inclusive byte offsets; meaningful for Partial
    std::int64_t last = -1;

    std::int64_t length() const { return last - first + 1; }
    bool operator==(const ByteRange&) const = default;

    // Reads "bytes=a-b", "bytes=a-" and "bytes=-n" as RFC 9110 has them; the unit's case
    // does not matter. Of several ranges the first satisfiable one is answered. A header
    // that is empty, names another unit or cannot be read (bad syntax, a > b) is ignored:
    // the whole resource. Ranges that all start past the end (or ask for the last 0 bytes)
    // are unsatisfiable.
    static ByteRange parse(std::string_view header, std::int64_t size);
};

} // namespace velmor
