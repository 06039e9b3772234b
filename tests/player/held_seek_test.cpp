/*
 * Table-checks HeldSeek, the seek for a held key. press() sets a target one 10 s step away from
 * the start position. Each hold() repeat adds a step whose size depends on how long the key has
 * been held. release() returns the target clamped to the file and ends the seek.
 */
#include <gtest/gtest.h>

#include <vector>

#include "player/held_seek.h"

namespace velmor {
namespace {

struct HoldCase {
    const char* name;
    double from;
    int direction;
    double duration;
    std::vector<int64_t> repeatsAt;   // ms after the press
    double target;
};

TEST(HeldSeek, TargetGrowsWithHeldTimeAndStaysInsideTheFile)
{
    // Worked example for "then 30 s steps": the press gives 0+10, and the repeats at 2000, 2300
    // and 2600 ms are each worth 30, so the target is 10+3×30 = 100.
    const HoldCase cases[] = {
        {"a tap", 100, +1, 3600, {}, 110},
        {"a tap back", 100, -1, 3600, {}, 90},
        // Repeats closer than the step interval add nothing: the key rate does not matter.
        {"fast repeats count once per interval", 100, +1, 3600, {500, 510, 520, 530, 790}, 120},
        {"10 s steps for the first 2 s", 0, +1, 3600, {300, 600, 900, 1200, 1500, 1800}, 70},
        {"then 30 s steps", 0, +1, 3600, {2000, 2300, 2600}, 100},
        {"then 1 min steps", 0, +1, 3600, {5000, 5300}, 130},
        {"back past the start stops at 0", 15, -1, 3600, {300, 600}, 0},
        {"forward past the end stops at the end", 590, +1, 600, {300}, 600},
        {"unknown duration: only the start bounds", 5, +1, 0, {300}, 25},
    };
    for (const HoldCase& c : cases) {
        HeldSeek seek;
        // The press is stamped at 1000 ms and each repeat at 1000 plus its offset, so only the
        // time since the press matters.
        seek.press(c.from, c.direction, c.duration, 1000);
        for (int64_t at : c.repeatsAt)
            seek.hold(1000 + at);
        EXPECT_TRUE(seek.active()) << c.name;
        EXPECT_DOUBLE_EQ(seek.release(), c.target) << c.name;
        EXPECT_FALSE(seek.active()) << c.name;
    }
}

TEST(HeldSeek, StepSizesByHeldTime)
{
    const std::pair<int64_t, double> cases[] = {{0, 10}, {1999, 10}, {2000, 30}, {4999, 30}, {5000, 60}, {600000, 60}};
    for (const auto& [held, step] : cases)
        EXPECT_DOUBLE_EQ(HeldSeek::stepAfter(held), step) << held;
}

} // namespace
} // namespace velmor
