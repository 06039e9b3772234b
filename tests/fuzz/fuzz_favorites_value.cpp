// The stored favorites value, as any earlier version or a damaged file may have left it: it
// reads as a list of objects, each of which the favorites screen turns into a record or skips.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/favorites_value.h"
#include "core/torrent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto records = velmor::favoritesFromText(text);
    for (const auto& record : records) {
        if (!record.is_object())
            std::abort();
        try {
            (void)velmor::Torrent::fromJson(nlohmann::json(record));
        } catch (const velmor::RecordTypeError&) {
        }
    }
    // What is written back reads as the same list.
    const std::string stored = nlohmann::ordered_json(records).dump();
    if (velmor::favoritesFromText(stored) != records)
        std::abort();
    return 0;
}
