#pragma once

#include <string>

namespace velmor {

// A playback time as a clock: "1:02:13" from one hour on, "2:13" or "12:05" below it.
// Negative and non-finite values read as 0.
std::string clockText(double seconds);

} // namespace velmor
