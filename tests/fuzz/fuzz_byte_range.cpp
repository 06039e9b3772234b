// A Range header against a resource size: the first 8 bytes of the input are the size, the
// rest the header. A partial answer always lies inside the resource.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/byte_range.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < sizeof(std::int64_t))
        return 0;
    std::uint64_t raw = 0;
    std::memcpy(&raw, data, sizeof raw);
    // Sizes a file can have: 0 to 2^62 bytes.
    const auto resourceSize = static_cast<std::int64_t>(raw >> 2);
    const std::string_view header(reinterpret_cast<const char*>(data + sizeof raw), size - sizeof raw);
    const velmor::ByteRange range = velmor::ByteRange::parse(header, resourceSize);
    if (range.kind == velmor::ByteRange::Kind::Partial) {
        if (range.first < 0 || range.first > range.last || range.last >= resourceSize
            || range.length() <= 0 || range.length() > resourceSize)
            std::abort();
    }
    return 0;
}
