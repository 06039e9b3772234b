#pragma once

#include <string>
#include <vector>

namespace velmor::host {

// UTF-16 to UTF-8; text that cannot be converted (a lone surrogate) gives an empty string.
std::string utf8FromUtf16(const std::wstring& text);

// The process's arguments without the program name, in UTF-8; empty when the command line
// cannot be split.
std::vector<std::string> commandLineArguments();

} // namespace velmor::host
