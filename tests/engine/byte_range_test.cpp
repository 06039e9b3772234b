/*
 * Table-driven test of ByteRange::parse. It reads a Range header against a resource size and gives
 * one of three results: the whole resource, a partial range with inclusive bounds, or
 * unsatisfiable. The PrintTo overloads let gtest print ranges and cases readably when a row fails.
 */
#include <gtest/gtest.h>

#include "engine/byte_range.h"

namespace velmor {
namespace {

using Kind = ByteRange::Kind;

} // namespace

// The names are indexed by the enum's integer value, so their order must follow the order of Kind.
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

// Results that are not partial carry first 0 and last -1, and equality with parse's result depends
// on that.
const ByteRange unsatisfiable{Kind::Unsatisfiable, 0, -1};

const ByteRange whole{Kind::Whole, 0, -1};

// Each row traces one rule. An end past the file is clipped to size - 1, and a suffix "-N" takes
// the last N bytes, so "-300" of 1000 gives 700-999. The unit's case and spaces are ignored. The
// first servable element of a list wins. A start at or past the size, "-0" and any range on an
// empty file are unsatisfiable. A bad unit, a > b, or one unreadable element anywhere in the list
// means the whole resource.
INSTANTIATE_TEST_SUITE_P(Shapes, ByteRangeTest, ::testing::Values(
    RangeCase{"", 1000, whole},
    RangeCase{"bytes=0-0", 1000, {Kind::Partial, 0, 0}},
    RangeCase{"bytes=0-999", 1000, {Kind::Partial, 0, 999}},
    RangeCase{"bytes=500-", 1000, {Kind::Partial, 500, 999}},
    RangeCase{"bytes=999-", 1000, {Kind::Partial, 999, 999}},
    RangeCase{"bytes=100-5000", 1000, {Kind::Partial, 100, 999}},      // end clipped to the size
    RangeCase{"bytes=0-99999999999999999999", 1000, {Kind::Partial, 0, 999}},
    RangeCase{"bytes=-1", 1000, {Kind::Partial, 999, 999}},
    RangeCase{"bytes=-300", 1000, {Kind::Partial, 700, 999}},
    RangeCase{"bytes=-5000", 1000, {Kind::Partial, 0, 999}},           // suffix longer than the file
    RangeCase{"Bytes=0-9", 1000, {Kind::Partial, 0, 9}},               // the unit's case does not matter
    RangeCase{" BYTES=1- 2 ", 1000, {Kind::Partial, 1, 2}},
    RangeCase{"bytes=10-19, 30-39", 1000, {Kind::Partial, 10, 19}},    // several: the first
    RangeCase{"bytes=2000-3000, 30-39", 1000, {Kind::Partial, 30, 39}},   // ... that can be served
    RangeCase{"bytes=, 5-6,", 1000, {Kind::Partial, 5, 6}},           // empty list elements
    RangeCase{"bytes=1000-", 1000, unsatisfiable},                      // starts at the end
    RangeCase{"bytes=2000-3000", 1000, unsatisfiable},
    RangeCase{"bytes=2000-3000, 1500-", 1000, unsatisfiable},
    RangeCase{"bytes=99999999999999999999-", 1000, unsatisfiable},
    RangeCase{"bytes=-0", 1000, unsatisfiable},
    RangeCase{"bytes=0-", 0, unsatisfiable},                            // empty file
    RangeCase{"bytes=-10", 0, unsatisfiable},
    // Another unit or a header that cannot be read is ignored: the whole resource.
    RangeCase{"items=0-10", 1000, whole},
    RangeCase{"bytesx=0-10", 1000, whole},
    RangeCase{"garbage", 1000, whole},
    RangeCase{"bytes=20-10", 1000, whole},                              // a > b
    RangeCase{"bytes=abc", 1000, whole},
    RangeCase{"bytes=1-2-3", 1000, whole},
    RangeCase{"bytes=-", 1000, whole},
    RangeCase{"bytes=--5", 1000, whole},
    RangeCase{"bytes=", 1000, whole},
    RangeCase{"bytes=0-9, x", 1000, whole}));

} // namespace
} // namespace velmor
