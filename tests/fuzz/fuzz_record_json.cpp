// A catalog record from the search service: Torrent::fromJson either takes it or refuses it
// with RecordTypeError, and what it takes survives its stored form unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/torrent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded())
        return 0;
    velmor::Torrent record;
    try {
        record = velmor::Torrent::fromJson(json);
    } catch (const velmor::RecordTypeError&) {
        return 0;
    }
    if (record.variants.empty())
        std::abort();
    (void)record.best();
    // The stored form reads back as the same record.
    const velmor::Torrent again = velmor::Torrent::fromJson(nlohmann::json(record.toJson()));
    if (!(again == record))
        std::abort();
    return 0;
}
