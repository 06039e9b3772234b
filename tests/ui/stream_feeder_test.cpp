// The road's feeder against a real HTTP server on 127.0.0.1.
#include <atomic>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "support/http_test_server.h"
#include "support/wait_until.h"
#include "ui/stream_feeder.h"

namespace velmor {
namespace {

using namespace std::chrono_literals;

// Collects the Range header of each request the server recorded, in arrival order. A request
// without one gives "", so the list length always equals the request count, which the wait after
// stop() compares with the number of ended ticks.
std::vector<std::string> ranges(const test::HttpTestServer& server)
{
    std::vector<std::string> out;
    for (const auto& request : server.requests()) {
        const auto it = request.headers.find("Range");
        out.push_back(it == request.headers.end() ? "" : it->second);
    }
    return out;
}

TEST(StreamFeeder, AsksForSuccessiveWindowsAndRepeatsAFailedOne)
{
    test::HttpTestServer server;
    std::atomic<int> served = 0;
    // The handler runs on the server's thread, so the call counter is atomic. Call 1 (the second
    // tick) fails with 500. Every other call answers 206 with twice a window of bytes, so the
    // expected ranges show that the offset grows by one window per good tick, not by the body
    // length.
    server.respond([&served](const test::HttpTestServer::Request& request, httplib::Response& res) {
        const int n = served++;
        EXPECT_EQ(request.headers.find("Connection")->second, "close");
        if (n == 1) { // the second tick fails
            res.status = 500;
            return;
        }
        res.status = 206;
        res.set_content(std::string(StreamFeeder::window * 2, 'x'), "video/x-matroska");
    });

    StreamFeeder feeder(QUrl(QString::fromStdString(server.baseUrl() + "/stream/movie.mkv")), {50ms, 4000ms, 8000ms});
    QSignalSpy ended(&feeder, &StreamFeeder::tickEnded);
    feeder.start();
    ASSERT_TRUE(test::waitUntil([&] { return ended.count() >= 4; }, 10s));
    feeder.stop();
    // The wait lets any request still in flight reach the server after stop(), so the list read
    // below holds one Range per ended tick.
    ASSERT_TRUE(test::waitUntil([&] { return ranges(server).size() == std::size_t(ended.count()); }, 5s));

    const std::vector<std::string> asked = ranges(server);
    ASSERT_GE(asked.size(), 4u);
    EXPECT_EQ(asked[0], "bytes=0-65535");
    // Tick 1 asks for the second window and gets the 500. Tick 2 asks for the same 65536-131071
    // again because the failed tick left the offset alone. Only tick 3 moves on to 131072.
    EXPECT_EQ(asked[1], "bytes=65536-131071");
    EXPECT_EQ(asked[2], "bytes=65536-131071");
    EXPECT_EQ(asked[3], "bytes=131072-196607");
    // The second argument of tickEnded is false for the failed tick 1.
    EXPECT_EQ(ended[1].at(1).toBool(), false);
}

TEST(StreamFeeder, ATickThatGetsNoAnswerEndsAtItsLimitAndLeavesTheOffset)
{
    test::HttpTestServer server;
    // The handler blocks until release(), so the request never gets an answer and the tick can
    // only end at its time limit.
    server.respond([&server](const test::HttpTestServer::Request&, httplib::Response&) { server.holdUntilReleased(); });
    StreamFeeder quick(QUrl(QString::fromStdString(server.baseUrl() + "/s")), {20ms, 4000ms, 100ms});
    QSignalSpy quickEnded(&quick, &StreamFeeder::tickEnded);
    quick.start();
    ASSERT_TRUE(test::waitUntil([&] { return quickEnded.count() >= 1; }, 5s));
    quick.stop();
    EXPECT_EQ(quickEnded[0].at(1).toBool(), false);
    // A tick with no answer leaves the offset at 0, so the next tick would ask for the first
    // window again.
    EXPECT_EQ(quick.offset(), 0);
    // Unblocks the held handler before the server goes out of scope.
    server.release();
}

} // namespace
} // namespace velmor
