#pragma once

#include <string>
#include <string_view>

namespace velmor {

// Text made safe for one line of the debug log. Titles, links, error texts and file names
// come from the network and could carry terminal escape sequences or line breaks: every
// control character (C0, DEL, C1) is written as "\xNN" (C1 as "\u00NN"), and so is every
// byte that is not part of valid UTF-8. Everything else passes unchanged.
std::string escapeControls(std::string_view text);

} // namespace velmor
