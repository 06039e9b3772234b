#include "catalog/service/bearer_check.h"

namespace velmor::catalog {

bool bearerMatches(std::string_view header, std::string_view token)
{
    constexpr std::string_view scheme = "Bearer ";
    const std::size_t expected = scheme.size() + token.size();
    // Every byte of the header is compared against the expected text (past its end: against
    // 0), so a near miss costs the same as a far one.
    unsigned difference = header.size() == expected ? 0u : 1u;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const char want = i < scheme.size() ? scheme[i] : i < expected ? token[i - scheme.size()] : '\0';
        difference |= static_cast<unsigned char>(header[i] ^ want);
    }
    return difference == 0 && !token.empty();
}

} // namespace velmor::catalog
