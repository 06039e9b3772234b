#pragma once

#include <string_view>

namespace velmor::catalog {

// Whether an Authorization header's value is "Bearer " followed by exactly `token`. The time
// taken depends on the header's length only, not on how much of the token it gets right.
bool bearerMatches(std::string_view header, std::string_view token);

} // namespace velmor::catalog
