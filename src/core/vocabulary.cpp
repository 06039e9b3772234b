/*
 * Lookups over the constexpr tables in vocabulary.h, each a linear scan in table order, with no
 * state kept.
 */
#include "vocabulary.h"

#include <cmath>

namespace velmor::vocabulary {

const Category* findCategory(std::string_view name)
{
    for (const auto& c : categories) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

bool isVideoCategory(std::string_view name)
{
    const Category* c = findCategory(name);
    return c != nullptr && c->video;
}

// With the current table this gives the five video categories, in table order.
std::vector<std::string> defaultEnabledCategories()
{
    std::vector<std::string> names;
    for (const auto& c : categories) {
        if (c.enabledByDefault)
            names.emplace_back(c.name);
    }
    return names;
}

std::optional<std::string_view> genreName(std::int64_t id)
{
    for (const auto& g : genres) {
        if (g.id == id)
            return g.name;
    }
    return std::nullopt;
}

bool inSizeBucket(std::string_view key, double mb)
{
    // Bounds are in MB at 1024 per GB: 2048 falls in "2_5", not "lt2", and 0 (no size known) is in
    // no sized bucket.
    if (key == "lt2")
        return mb > 0 && mb < 2048;
    if (key == "2_5")
        return mb >= 2048 && mb < 5120;
    if (key == "5_10")
        return mb >= 5120 && mb < 10240;
    if (key == "gt10")
        return mb >= 10240;
    return true;
}

std::optional<std::string_view> sizeBucketLabel(std::string_view key)
{
    for (const auto& b : sizeBuckets) {
        if (b.key == key)
            return b.label;
    }
    return std::nullopt;
}

std::string ratingStepLabel(double step)
{
    // Rounds to nearest, with halves going away from zero: 6.5 gives "7+".
    return std::to_string(static_cast<long long>(std::llround(step))) + "+";
}

} // namespace velmor::vocabulary
