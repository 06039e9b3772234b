/*
 * Tests MediaDuration::find, which reads a duration in seconds from the leading bytes of a
 * Matroska or MP4 file and returns 0 when it finds none, or when the data is cut short or
 * unrecognised. The helpers assemble headers byte by byte. In the Matroska cases, seconds equal
 * the stated value times the scale over 1e9: 90000 at 100000000 gives 9000.
 */
#include <bit>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "engine/media_duration.h"

// Durations as containers state them, from hand-built headers.

namespace velmor {
namespace {

// Writes the low length bytes of value, most significant first: bytesOf(0x0102, 2) gives 0x01,
// then 0x02.
std::string bytesOf(std::uint64_t value, int length)
{
    std::string out;
    for (int i = length - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

// EBML header, then a Segment whose Info holds the given children.
std::string matroska(const std::string& infoChildren)
{
    std::string info = std::string("\x15\x49\xA9\x66", 4) + static_cast<char>(0x80 | infoChildren.size()) + infoChildren;
    return std::string("\x1A\x45\xDF\xA3\x84\x42\x86\x81\x01", 9) + std::string("\x18\x53\x80\x67\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12)
        + info + std::string(100, '\0');
}

// Version 1 widens the two times to 8 bytes each and the duration to 8 bytes. The size field
// counts itself and the type, so a version 0 box is 100 + 8 = 108 bytes.
std::string mvhd(int version, std::uint32_t scale, std::uint64_t duration)
{
    const int times = version == 1 ? 16 : 8;
    const int length = version == 1 ? 8 : 4;
    const std::string body = bytesOf(version, 1) + bytesOf(0, 3) + std::string(times, '\0') + bytesOf(scale, 4)
        + bytesOf(duration, length) + std::string(80, '\0');
    return bytesOf(body.size() + 8, 4) + "mvhd" + body;
}

TEST(MediaDuration, ReadsMatroskaAndMp4Headers)
{
    const std::string doubleDuration = std::string("\x44\x89\x88", 3) + bytesOf(std::bit_cast<std::uint64_t>(5400000.0), 8);
    const std::string floatDuration = std::string("\x44\x89\x84", 3) + bytesOf(std::bit_cast<std::uint32_t>(90000.0f), 4);
    const std::string scale = std::string("\x2A\xD7\xB1\x83", 4) + bytesOf(1000000, 3);
    const std::string otherScale = std::string("\x2A\xD7\xB1\x84", 4) + bytesOf(100000000, 4);
    struct Case {
        const char* what;
        std::string bytes;
        double seconds;
    };
    // Expected seconds for MP4: 6000000 units at 1000 per second is 6000. The truncated case keeps
    // only 20 of the 108 bytes, so it yields 0.
    const Case cases[] = {
        {"mkv, default scale, double", matroska(doubleDuration), 5400},
        {"mkv, scale before a float", matroska(scale + floatDuration), 90},
        {"mkv, 1/10 s ticks", matroska(otherScale + floatDuration), 9000},
        {"mkv without a duration", matroska(scale), 0},
        {"mp4 v0", std::string("\0\0\0\x20" "ftypisom", 12) + std::string(20, '\0') + "\0\0\0\x80moov" + mvhd(0, 1000, 6000000), 6000},
        {"mp4 v1", mvhd(1, 90000, 90000ull * 7200), 7200},
        {"a truncated box", mvhd(0, 1000, 5000).substr(0, 20), 0},
        {"random bytes", std::string(4096, '\x37'), 0},
        {"nothing", std::string(), 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(MediaDuration::find(c.bytes), c.seconds) << c.what;
}

} // namespace
} // namespace velmor
