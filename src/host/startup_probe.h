#pragma once

#include <chrono>
#include <cstdio>

namespace velmor {

// The line bench/startup/run.py looks for: when a first frame reached the screen, on the
// monotonic clock (the clock Python's time.monotonic() reads).
inline void logFirstContentFrame()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "[startup] first content frame monotonic=%.6f\n", std::chrono::duration<double>(now).count());
    std::fflush(stderr);
}

// With the frame log on (VELMOR_FRAME_LOG=1, bench/frames): one line per frame that reached
// the screen.
inline void logFrame()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "[frame] monotonic=%.6f\n", std::chrono::duration<double>(now).count());
}

} // namespace velmor
