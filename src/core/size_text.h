#pragma once

#include <cstdint>
#include <string>

namespace velmor {

// A release's size as catalog records show it: one decimal and a binary unit, "7.1 GB",
// "440.0 MB", "512.0 B".
std::string sizeText(std::int64_t bytes);

} // namespace velmor
