/*
 * splitProductVersion cuts the text at the first '+' into version and build number, either of
 * which may be empty. buildNumberValue yields 0 for empty text, non-digits, a leading space or a
 * value as large as 99999999999.
 */
#include <gtest/gtest.h>

#include "core/product_version.h"

using velmor::buildNumberValue;
using velmor::splitProductVersion;

TEST(ProductVersion, SplitAtPlus)
{
    struct Case {
        const char* text;
        const char* version;
        const char* build;
    };
    const Case cases[] = {
        {"2.4.36+2276", "2.4.36", "2276"},
        {"2.4.36", "2.4.36", ""},
        {"+2276", "", "2276"},
        {"2.4.36+", "2.4.36", ""},
        {"", "", ""},
        {"1.0+7+8", "1.0", "7+8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto split = splitProductVersion(c.text);
        EXPECT_EQ(split.versionText, c.version);
        EXPECT_EQ(split.buildNumber, c.build);
    }
}

TEST(ProductVersion, BuildNumberValue)
{
    EXPECT_EQ(buildNumberValue("2276"), 2276);
    EXPECT_EQ(buildNumberValue(""), 0);
    EXPECT_EQ(buildNumberValue("22a"), 0);
    EXPECT_EQ(buildNumberValue("7+8"), 0);
    EXPECT_EQ(buildNumberValue(" 5"), 0);
    EXPECT_EQ(buildNumberValue("99999999999"), 0);
}

// The running build's package information comes from this split.
TEST(ProductVersion, ProjectVersionSplitsIntoVersionAndBuild)
{
    // These are build-time macros; the test holds only if the combined string splits back into
    // exactly the two separate ones.
    const auto split = splitProductVersion(VELMOR_PRODUCT_VERSION);
    EXPECT_EQ(split.versionText, VELMOR_VERSION);
    EXPECT_EQ(split.buildNumber, VELMOR_BUILD_NUMBER);
}
