/*
 * Reads a video's duration in seconds from a byte range of its container header. find tries the
 * Matroska path first and falls back to MP4 only when that gives no positive value; both read
 * numbers with bigEndian, and Matroska also walks elements through varInt and ebmlFloat. Nothing
 * is kept between calls, and bytes that run short give 0 rather than a partial read.
 */
#include "engine/media_duration.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace velmor::MediaDuration {

namespace {

// Reads `length` bytes as an unsigned big-endian number; the callers check that the range lies
// within the bytes before calling.
std::uint64_t bigEndian(std::string_view bytes, std::size_t at, int length)
{
    std::uint64_t value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// An EBML variable-length number at `at`: its length in bytes, and its value (with the
// length marker kept for element ids, dropped for sizes).
struct VarInt {
    int length = 0;
    std::uint64_t value = 0;
};

std::optional<VarInt> varInt(std::string_view bytes, std::size_t at, bool keepMarker)
{
    if (at >= bytes.size())
        return std::nullopt;
    const auto first = static_cast<unsigned char>(bytes[at]);
    if (first == 0)
        return std::nullopt;
    // The count of leading zero bits gives the length. A first byte of 0x42 has one, so the number
    // takes 2 bytes; a zero byte would mean more than 8 bytes and is rejected above.
    const int length = std::countl_zero(first) + 1;
    if (at + length > bytes.size())
        return std::nullopt;
    std::uint64_t value = bigEndian(bytes, at, length);
    if (!keepMarker)
        value &= (std::uint64_t(1) << (7 * length)) - 1;
    return VarInt{length, value};
}

double ebmlFloat(std::string_view bytes, std::size_t at, std::uint64_t size)
{
    if (size == 4) {
        const auto raw = static_cast<std::uint32_t>(bigEndian(bytes, at, 4));
        return std::bit_cast<float>(raw);
    }
    if (size == 8)
        return std::bit_cast<double>(bigEndian(bytes, at, 8));
    // Only 4- and 8-byte floats are read; any other size counts as no duration.
    return 0;
}

double matroska(std::string_view bytes)
{
    static constexpr char kInfo[] = "\x15\x49\xA9\x66";
    const std::size_t info = bytes.find(std::string_view(kInfo, 4));
    if (info == std::string_view::npos)
        return 0;
    const auto infoSize = varInt(bytes, info + 4, false);
    if (!infoSize)
        return 0;
    std::size_t at = info + 4 + infoSize->length;
    // The Info size may claim more bytes than were given, so the scan stops at the end of the
    // bytes it has.
    const std::size_t end = std::min<std::size_t>(bytes.size(), at + infoSize->value);
    double scale = 1'000'000;   // nanoseconds per timecode tick, the default
    double duration = 0;
    while (at < end) {
        const auto id = varInt(bytes, at, true);
        if (!id)
            return 0;
        const auto size = varInt(bytes, at + id->length, false);
        if (!size)
            return 0;
        const std::size_t data = at + id->length + size->length;
        // A child cut off by the end of the bytes ends the scan. The scale and duration read
        // before it are kept.
        if (data + size->value > bytes.size())
            break;
        if (id->value == 0x2AD7B1 && size->value >= 1 && size->value <= 8)
            scale = static_cast<double>(bigEndian(bytes, data, static_cast<int>(size->value)));
        else if (id->value == 0x4489)
            duration = ebmlFloat(bytes, data, size->value);
        at = data + size->value;
    }
    // The duration is counted in timecode ticks: 5000 ticks at the default 1,000,000 ns each give
    // 5 s.
    return duration * scale / 1e9;
}

double mp4(std::string_view bytes)
{
    const std::size_t box = bytes.find("mvhd");
    if (box == std::string_view::npos || box + 4 >= bytes.size())
        return 0;
    const std::size_t at = box + 4;
    const int version = static_cast<unsigned char>(bytes[at]);
    const std::size_t times = at + 4;
    // The version byte and three flag bytes come first. The creation and modification times
    // follow, 8 bytes each in version 1 and 4 in version 0. Then come the 4-byte timescale and the
    // duration.
    const std::size_t scaleAt = times + (version == 1 ? 16 : 8);
    const int durationLength = version == 1 ? 8 : 4;
    if (scaleAt + 4 + durationLength > bytes.size())
        return 0;
    const auto scale = bigEndian(bytes, scaleAt, 4);
    const auto duration = bigEndian(bytes, scaleAt + 4, durationLength);
    // A timescale of 1000 and a duration of 90000 give 90 s; a zero timescale returns 0 instead of
    // dividing.
    return scale == 0 ? 0 : static_cast<double>(duration) / static_cast<double>(scale);
}

} // namespace

double find(std::string_view bytes)
{
    double seconds = matroska(bytes);
    if (!(seconds > 0))
        seconds = mp4(bytes);
    // A float read from the header can be NaN or infinite, so only finite positive results pass.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

} // namespace velmor::MediaDuration
