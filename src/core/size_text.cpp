/*
 * Formats a byte count with one decimal in B, KB, MB or GB: 7600000000 gives "7.1 GB", and
 * negatives show as "0.0 B".
 */
#include "core/size_text.h"

#include <cstdio>

namespace velmor {

std::string sizeText(std::int64_t bytes)
{
    static constexpr const char* units[] = {"B", "KB", "MB", "GB"};
    double value = static_cast<double>(bytes < 0 ? 0 : bytes);
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

} // namespace velmor
