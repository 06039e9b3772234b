/*
 * Checks two functions of the host's window setup against tables. scanWindowSize reads --width=
 * and --height= from an argument list. scaleForDpi turns a logical window rectangle into physical
 * pixels for a monitor's dpi. Each row runs under a SCOPED_TRACE, so a failure names its input.
 */
#include <climits>

#include <gtest/gtest.h>

#include "host/window_size.h"

using velmor::scaleForDpi;
using velmor::scanWindowSize;
using velmor::WindowRect;

// The argument scan both hosts share (the Windows host hands it its UTF-8 arguments).
TEST(WindowSize, ArgumentTable)
{
    struct Case {
        std::vector<std::string> args;
        int width;
        int height;
    };
    // The rows expect 1280x720 when an option is absent, and a floor of 320x240 for small or
    // unreadable values. Names match case-sensitively and only at the argument's start, and the
    // last occurrence wins. Leading blanks and a plus sign are read and trailing text is ignored.
    // An overflowing number saturates at INT_MAX.
    const Case cases[] = {
        {{}, 1280, 720},
        {{"--width=100", "--height=50"}, 320, 240},
        {{"--width=px"}, 320, 720},
        {{"--width="}, 320, 720},
        {{"--width=800", "--width=1024"}, 1024, 720},
        {{"--Width=800"}, 1280, 720},
        {{"--WIDTH=800", "--HEIGHT=600"}, 1280, 720},
        {{"  --width=800"}, 1280, 720},
        {{"--width=\t 1500x2", "--height=-600"}, 1500, 240},
        {{"--width=+4000", "--height=3000"}, 4000, 3000},
        {{"--height=900", "app-argument", "--height=700"}, 1280, 700},
        {{"--width=99999999999999999999"}, 2147483647, 720},
    };
    for (const auto& c : cases) {
        // Brackets keep empty and blank-padded arguments visible in the trace.
        std::string joined;
        for (const auto& a : c.args)
            joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        const auto size = scanWindowSize(c.args);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

// Origin and outer size scale by dpi / 96, each product truncated.
TEST(WindowSize, GeometryAtMonitorDpi)
{
    struct Case {
        WindowRect logical;
        unsigned dpi;
        WindowRect physical;
    };
    // Worked row: 333 at 168 dpi is 333 * 168 / 96 = 582.75, truncated to 582. The origin 10 gives
    // 17.5, so 17. INT_MAX and INT_MIN stay at their limits instead of overflowing.
    const Case cases[] = {
        {{10, 10, 1280, 720}, 96, {10, 10, 1280, 720}},
        {{10, 10, 1280, 720}, 144, {15, 15, 1920, 1080}},
        {{10, 10, 1280, 720}, 120, {12, 12, 1600, 900}},
        {{10, 10, 321, 241}, 120, {12, 12, 401, 301}},
        {{10, 10, 333, 240}, 168, {17, 17, 582, 420}},
        // The largest sizes the options let through stay within int at 150 %.
        {{10, 10, INT_MAX, INT_MAX}, 144, {15, 15, INT_MAX, INT_MAX}},
        {{INT_MIN, -10, 1280, 720}, 144, {INT_MIN, -15, 1920, 1080}},
        {{10, 10, INT_MAX, 720}, 96, {10, 10, INT_MAX, 720}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(scaleForDpi(c.logical, c.dpi), c.physical);
    }
}
