/*
 * Checks bearerMatches against a table of headers. Only "Bearer", one space and exactly the
 * configured token pass. Lowercase schemes, other schemes, a bare token, shorter, longer or
 * trailing-space tokens, and an empty configured token all fail.
 */
#include <gtest/gtest.h>

#include "catalog/service/bearer_check.h"

using velmor::catalog::bearerMatches;

TEST(BearerCheck, OnlyTheExactTokenPasses)
{
    struct Case {
        const char* header;
        const char* token;
        bool matches;
    };
    const Case cases[] = {
        {"Bearer abc", "abc", true},
        {"Bearer abd", "abc", false},
        {"Bearer ab", "abc", false},
        {"Bearer abcd", "abc", false},
        {"bearer abc", "abc", false},
        {"Basic abc", "abc", false},
        {"abc", "abc", false},
        {"", "abc", false},
        {"Bearer ", "", false}, // no token configured never lets anything in by itself
        {"Bearer abc ", "abc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bearerMatches(c.header, c.token), c.matches) << '"' << c.header << "\" against \"" << c.token << '"';
}
