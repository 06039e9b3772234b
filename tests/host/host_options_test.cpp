/*
 * Checks that parseHostOptions derives the window size from an argument list through a table of
 * cases, and that the service address and the screenshot path each keep the last value given.
 */
#include <gtest/gtest.h>

#include "host/host_options.h"

using velmor::parseHostOptions;

TEST(HostOptions, WindowSizeTable)
{
    struct Case {
        QStringList args;
        int width;
        int height;
    };
    // Read from the cases: the default is 1280×720, and smaller values are raised to 320×240. A
    // value that cannot be parsed gives that minimum, not the default. Names are case-sensitive,
    // spaces, a plus sign and a trailing "px" are accepted, a huge width clamps to 2147483647, the
    // last occurrence wins, and bare or unknown arguments are skipped.
    const Case cases[] = {
        {{}, 1280, 720},
        {{"--width=100", "--height=50"}, 320, 240},
        {{"--width=abc"}, 320, 720},
        {{"--width=800", "--width=1024"}, 1024, 720},
        {{"--Width=800"}, 1280, 720},
        {{"--width= 900px", "--height=+600"}, 900, 600},
        {{"--height=-5"}, 1280, 240},
        {{"--width=1920", "other", "--height=1080", "--width"}, 1920, 1080},
        {{"--width=99999999999999"}, 2147483647, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto options = parseHostOptions(c.args);
        EXPECT_EQ(options.width, c.width);
        EXPECT_EQ(options.height, c.height);
    }
}

TEST(HostOptions, ServiceAndScreenshotTakeTheLastValue)
{
    const auto options = parseHostOptions({"--service=http://a", "--screenshot=/tmp/x.png",
                                           "--service=http://127.0.0.1:9"});
    EXPECT_EQ(options.serviceUrl, "http://127.0.0.1:9");
    EXPECT_EQ(options.screenshotPath, "/tmp/x.png");
}
