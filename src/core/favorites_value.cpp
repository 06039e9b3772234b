/*
 * Parses the stored favorites text without throwing and keeps only the object elements, in their
 * order.
 */
#include "core/favorites_value.h"

namespace velmor {

nlohmann::ordered_json::array_t favoritesFromText(std::string_view text)
{
    // The final false makes parse return a discarded value instead of throwing on bad text.
    const auto parsed = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return {};
    nlohmann::ordered_json::array_t records;
    for (const auto& element : parsed) {
        if (element.is_object())
            records.push_back(element);
    }
    return records;
}

} // namespace velmor
