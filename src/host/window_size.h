#pragma once

#include <string>
#include <vector>

namespace velmor {

// The window size options of the executable, shared by the Linux and the Windows host.
struct WindowSize {
    static constexpr int defaultWidth = 1280;
    static constexpr int defaultHeight = 720;
    static constexpr int minimumWidth = 320;
    static constexpr int minimumHeight = 240;

    int width = defaultWidth;
    int height = defaultHeight;
};

// Scans every argument in order (program name excluded) for "--width=" and "--height="
// (exact, case-sensitive prefixes); the last occurrence wins. The rest of the argument reads
// like strtol: leading blanks and a sign allowed, reading stops at the first non-digit, no
// digits gives 0. Then the minimums apply; there is no upper bound.
WindowSize scanWindowSize(const std::vector<std::string>& arguments);

// The value of one option argument read by strtol's rules, clamped to int.
int readOptionInteger(const std::string& text);

// A window's place in pixels: origin and outer size (frame included).
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowRect&) const = default;
};

// Logical pixels to physical ones on a monitor of the given DPI (96 = 100 %): every value is
// multiplied by dpi / 96, truncated and held within int.
WindowRect scaleForDpi(const WindowRect& logical, unsigned dpi);

} // namespace velmor
