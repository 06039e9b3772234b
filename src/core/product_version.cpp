/*
 * Splits a product version at its first + and reads the build number as a whole decimal int.
 */
#include "core/product_version.h"

#include <charconv>

namespace velmor {

ProductVersion splitProductVersion(std::string_view productVersion)
{
    const auto plus = productVersion.find('+');
    if (plus == std::string_view::npos)
        return {std::string(productVersion), {}};
    return {std::string(productVersion.substr(0, plus)), std::string(productVersion.substr(plus + 1))};
}

int buildNumberValue(std::string_view buildNumber)
{
    int value = 0;
    const char* end = buildNumber.data() + buildNumber.size();
    const auto [stop, error] = std::from_chars(buildNumber.data(), end, value);
    // Anything short of a full parse gives 0: empty text, trailing characters as in 12a, leading
    // spaces, or a value past int's range.
    if (error != std::errc() || stop != end)
        return 0;
    return value;
}

} // namespace velmor
