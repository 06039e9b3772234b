#pragma once

#include <chrono>

namespace velmor::catalog {

// A rate limit as a token bucket: `capacity` requests at once, then `perSecond` on average.
// Each request reserves its token up front and is told how long to wait for it, so requests
// that arrive together leave one after the other. Time is passed in, so a test can drive it.
class TokenBucket {
public:
    using Clock = std::chrono::steady_clock;

    TokenBucket(double capacity, double perSecond, Clock::time_point now);

    // Takes a token; returns how long the caller waits before sending (zero: at once).
    std::chrono::milliseconds reserve(Clock::time_point now);
    // The server said "not before `until`" (HTTP 429 with Retry-After): nothing leaves earlier,
    // and then one request leaves at once and the rest at the refill rate.
    void pauseUntil(Clock::time_point until);

private:
    void refill(Clock::time_point now);

    double m_capacity;
    double m_perSecond;
    double m_tokens;
    Clock::time_point m_filledAt;
};

} // namespace velmor::catalog
