/*
 * Tables clockText. Below 3600 seconds it prints m:ss and from there h:mm:ss, cutting fractions
 * instead of rounding, so 9.99 gives 0:09. Negative, NaN and infinite inputs all give 0:00.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/clock_text.h"

namespace velmor {
namespace {

TEST(ClockText, MinutesBelowAnHourHoursFromIt)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"}, {9.99, "0:09"}, {133, "2:13"}, {725, "12:05"}, {3599.9, "59:59"},
        {3600, "1:00:00"}, {3733, "1:02:13"}, {36000 + 61, "10:01:01"},
        {-5, "0:00"}, {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(clockText(seconds), text) << seconds;
}

} // namespace
} // namespace velmor
