#include <gtest/gtest.h>

#include "engine/byte_range.h"

namespace velmor {
namespace {

using Kind = ByteRange::Kind;

} // namespace

void PrintTo(const ByteRange& range, std::ostream* out)
{
    const char* kinds[] = {"Whole", "Partial", "Unsatisfiable"};
    *out << kinds[static_cast<int>(range.kind)] << " " << range.first << "-" << range.last;
}

namespace {

struct RangeCase {
    const char* header;
    std::int64_t size;
    ByteRange expected;
};

void PrintTo(const RangeCase& c, std::ostream* out)
{
    *out << '"' << c.header << "\" of " << c.size;
}

class ByteRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ByteRangeTest, ReadsTheFirstRange)
{
    const RangeCase& c = GetParam();
    EXPECT_EQ(ByteRange::parse(c.header, c.size), c.expected) << "Range: " << c.header;
}

const ByteRange unsatisfiable{Kind::Unsatisfiable, 0, -1};

INSTANTIATE_TEST_SUITE_P(Shapes, ByteRangeTest, ::testing::Values(
    RangeCase{"", 1000, {Kind::Whole, 0, -1}},
    RangeCase{"bytes=0-0", 1000, {Kind::Partial, 0, 0}},
    RangeCase{"bytes=0-999", 1000, {Kind::Partial, 0, 999}},
    RangeCase{"bytes=500-", 1000, {Kind::Partial, 500, 999}},
    RangeCase{"bytes=999-", 1000, {Kind::Partial, 999, 999}},
    RangeCase{"bytes=100-5000", 1000, {Kind::Partial, 100, 999}},      // end clipped to the size
    RangeCase{"bytes=-1", 1000, {Kind::Partial, 999, 999}},
    RangeCase{"bytes=-300", 1000, {Kind::Partial, 700, 999}},
    RangeCase{"bytes=-5000", 1000, {Kind::Partial, 0, 999}},           // suffix longer than the file
    RangeCase{" BYTES=1- 2 ", 1000, {Kind::Partial, 1, 2}},           // unit case, spaces
    RangeCase{"bytes=10-19, 30-39", 1000, {Kind::Partial, 10, 19}},    // several: the first
    RangeCase{"bytes=1000-", 1000, unsatisfiable},                      // starts at the end
    RangeCase{"bytes=2000-3000", 1000, unsatisfiable},
    RangeCase{"bytes=-0", 1000, unsatisfiable},
    RangeCase{"bytes=0-", 0, unsatisfiable},                            // empty file
    RangeCase{"bytes=-10", 0, unsatisfiable},
    RangeCase{"bytes=20-10", 1000, unsatisfiable},                      // malformed: a > b
    RangeCase{"bytes=abc", 1000, unsatisfiable},
    RangeCase{"bytes=1-2-3", 1000, unsatisfiable},
    RangeCase{"bytes=-", 1000, unsatisfiable},
    RangeCase{"bytes=99999999999999999999-", 1000, unsatisfiable},      // would overflow
    RangeCase{"items=0-10", 1000, unsatisfiable},
    RangeCase{"garbage", 1000, unsatisfiable}));

} // namespace
} // namespace velmor
