#include <gtest/gtest.h>

#include <string>

#include "core/log_text.h"

using velmor::escapeControls;

namespace {

TEST(LogText, ControlCharactersAndBrokenBytesAreShownAsEscapes)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"magnet:?xt=urn:btih:abc", "magnet:?xt=urn:btih:abc"},
        {"Матрица (1999) 🎬 \\ \"x\"", "Матрица (1999) 🎬 \\ \"x\""},
        {"\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m"},
        {"\x1b]0;title\x07", "\\x1B]0;title\\x07"},
        {"one\ntwo\r\tthree", "one\\x0Atwo\\x0D\\x09three"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"del\x7f", "del\\x7F"},
        {"\xc2\x9b" "31m", "\\u009B31m"},   // C1 CSI
        {"\xc2\x85", "\\u0085"},            // C1 next line
        {"\xc2\xa0", "\xc2\xa0"},           // no-break space is text
        {"\x9b" "31m", "\\x9B31m"},         // a lone byte that 8-bit terminals read as CSI
        {"\xc0\x9b", "\\xC0\\x9B"},         // overlong
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"}, // surrogate
        {"cut \xd0", "cut \\xD0"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(escapeControls(c.in), c.out);
    }
}

} // namespace
