#pragma once

#include <string>
#include <string_view>

namespace velmor {

// The product version as the executable's version block carries it, "2.4.36+2276": the
// version text before the "+", the build number after it. A missing piece reads as empty.
struct ProductVersion {
    std::string versionText;
    std::string buildNumber;
};

ProductVersion splitProductVersion(std::string_view productVersion);

// A build number as a decimal integer; an empty or unparsable text counts as 0.
int buildNumberValue(std::string_view buildNumber);

} // namespace velmor
