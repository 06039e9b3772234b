/*
 * Formats a playback time by truncating it to whole seconds and splitting them into hours, minutes
 * and seconds.
 */
#include "core/clock_text.h"

#include <cmath>
#include <cstdio>

namespace velmor {

std::string clockText(double seconds)
{
    // Fractions are dropped, not rounded, so 59.9 gives 0:59; NaN, infinity and negative values
    // give 0:00.
    const long long total = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0;
    const long long hours = total / 3600;
    const int minutes = static_cast<int>(total / 60 % 60);
    const int secs = static_cast<int>(total % 60);
    char text[32];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02d:%02d", hours, minutes, secs);
    else
        std::snprintf(text, sizeof text, "%d:%02d", minutes, secs);
    return text;
}

} // namespace velmor
