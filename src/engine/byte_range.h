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

    // Reads "bytes=a-b", "bytes=a-" and "bytes=-n"; an empty header asks for the whole
    // resource. Of several ranges only the first is answered. A range that starts past the
    // end is unsatisfiable, and so is a header that cannot be read (other unit, bad syntax,
    // a > b): cpp-httplib refuses those with 416 before a handler runs, and the server
    // answers the few shapes it lets through the same way.
    static ByteRange parse(std::string_view header, std::int64_t size);
};

} // namespace velmor
