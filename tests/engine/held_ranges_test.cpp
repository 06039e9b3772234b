/*
 * Checks heldRangesOf, which maps a torrent's verified-piece flags onto one file's half-open byte
 * ranges, measured from the file's start, with adjacent pieces merged. Each case builds the flags
 * from a string and a layout from an offset and size, with 100-byte pieces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/held_ranges.h"

namespace velmor {

// Prints ranges as half-open intervals in failure messages; it sits in velmor so gtest finds it by
// argument-dependent lookup.
void PrintTo(const HeldRange& range, std::ostream* out)
{
    *out << "[" << range.from << ", " << range.to << ")";
}

namespace {

// Pieces of 100 bytes; "x" a verified piece, "." a missing one.
constexpr int piece = 100;

// One flag per character, so the string's length is the number of pieces known; any character but
// 'x' counts as missing.
std::vector<bool> pieces(const std::string& marks)
{
    std::vector<bool> have;
    for (const char mark : marks)
        have.push_back(mark == 'x');
    return have;
}

FileLayout fileAt(std::int64_t offset, std::int64_t size)
{
    return FileLayout{"/tmp/f", "f", size, offset, piece};
}

struct HeldCase {
    const char* name;
    FileLayout file;
    std::string have;
    QList<HeldRange> expected;
};

TEST(HeldRanges, VerifiedPiecesBecomeTheFilesMergedByteRanges)
{
    // Worked example, the middle case: pieces 3 and 4 cover torrent bytes 300 to 500, which is 50
    // to 250 in a file starting at 250; piece 6, bytes 600 to 700, becomes 350 to 450.
    const std::vector<HeldCase> cases = {
        {"nothing yet", fileAt(0, 1000), "..........", {}},
        {"everything, one range", fileAt(0, 1000), "xxxxxxxxxx", {{0, 1000}}},
        {"runs merge, gaps split", fileAt(0, 1000), "xx.x..xxx.", {{0, 200}, {300, 400}, {600, 900}}},
        {"the short last piece ends at the file's end", fileAt(0, 950), ".........x", {{900, 950}}},
        // The second file of a torrent, bytes 250..849 of it: pieces 2..8, the first and
        // last shared with its neighbours.
        {"a file inside pieces: its first piece", fileAt(250, 600), "..x......", {{0, 50}}},
        {"a file inside pieces: its last piece", fileAt(250, 600), "........x", {{550, 600}}},
        {"a file inside pieces: all", fileAt(250, 600), "xxxxxxxxxx", {{0, 600}}},
        {"a file inside pieces: the middle", fileAt(250, 600), "...xx.x..", {{50, 250}, {350, 450}}},
        {"the neighbours' pieces do not count", fileAt(250, 600), "xx.......x", {}},
        {"a file inside one piece", fileAt(420, 30), "....x", {{0, 30}}},
        {"a piece list shorter than the file (no status yet)", fileAt(0, 1000), "xx", {{0, 200}}},
        {"an empty file", fileAt(300, 0), "xxxx", {}},
    };
    for (const HeldCase& c : cases)
        EXPECT_EQ(heldRangesOf(c.file, pieces(c.have)), c.expected) << c.name;
}

} // namespace
} // namespace velmor
