/*
 * Table-driven test of TokenBucket. Each case builds a bucket from a capacity and a refill rate at
 * one start instant and may pause it, then calls reserve at given offsets and checks the wait it
 * returns. Every time is passed in explicitly, so the results do not depend on how fast the test
 * runs.
 */
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "catalog/tmdb/token_bucket.h"

using velmor::catalog::TokenBucket;
using namespace std::chrono_literals;

namespace {

struct Step {
    std::chrono::milliseconds at;   // since the bucket was made
    std::chrono::milliseconds wait; // what reserve() answers then
};

struct Case {
    const char* name;
    double capacity;
    double perSecond;
    std::chrono::milliseconds pauseUntil; // 0: no pause
    std::vector<Step> steps;
};

} // namespace

TEST(TokenBucket, ReservesTokensAndSpacesTheRest)
{
    // At 10 per second one period is 100 ms. Past capacity, each reservation queues behind the
    // previous one, so the waits are 100 then 200 ms. In the pause case the first slot falls at
    // 2000 ms and the next at 2100 ms, so a call at 500 ms waits 1600 ms.
    const Case cases[] = {
        {"a burst within capacity leaves at once", 3, 1, 0ms, {{0ms, 0ms}, {0ms, 0ms}, {0ms, 0ms}}},
        {"past capacity, one a period", 2, 10, 0ms, {{0ms, 0ms}, {0ms, 0ms}, {0ms, 100ms}, {0ms, 200ms}}},
        {"tokens grow back with time", 1, 10, 0ms, {{0ms, 0ms}, {0ms, 100ms}, {1000ms, 0ms}}},
        {"growth stops at capacity", 2, 10, 0ms, {{5000ms, 0ms}, {5000ms, 0ms}, {5000ms, 100ms}}},
        {"a pause holds everything until its end", 5, 10, 2000ms, {{0ms, 2000ms}, {500ms, 1600ms}, {3000ms, 0ms}}},
    };
    for (const Case& c : cases) {
        // The real clock only supplies an origin; every step is an offset from it.
        const auto start = TokenBucket::Clock::now();
        TokenBucket bucket(c.capacity, c.perSecond, start);
        if (c.pauseUntil > 0ms)
            bucket.pauseUntil(start + c.pauseUntil);
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(bucket.reserve(start + c.steps[i].at), c.steps[i].wait) << c.name << ", step " << i;
    }
}
