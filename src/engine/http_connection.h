#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include <httplib.h>

namespace velmor {

// One accepted connection of the stream server, as cpp-httplib reads and answers it.
//
// The request head is read here, whole and within a deadline, so a client that sends it
// slowly costs the server a bounded time; the library then parses it from memory. Writes
// wait for as long as the client stays connected: a player that pauses stops reading and
// fills its socket buffers, which is back-pressure, not a hang-up. A client that closes
// its end, a reset, abort() or the abandon check end a waiting write at once.
class HttpConnection final : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;
    enum class Head { Complete, Closed, TimedOut, TooLarge };

    explicit HttpConnection(int fd);   // takes the socket
    ~HttpConnection() override;

    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Reads the next request head, up to and including its blank line, by `deadline`.
    Head readHead(Clock::time_point deadline);
    // Renames a header field of the head just read (names compare case-insensitively);
    // fields already called `to` are dropped, so only the client's `from` arrives as `to`.
    void renameHeader(std::string_view from, std::string_view to);

    // Writes a last response, ends the sending side and reads what the client still sends
    // until it closes (bounded by `deadline` and 1 MiB), so that closing with input unread
    // does not reset the connection and take the response with it.
    void answerAndClose(std::string_view response, Clock::time_point deadline);

    // Ends every wait of this connection now; reads and writes fail from here on.
    // Thread-safe; the socket stays open until the connection is destroyed.
    void abort();
    // A write that waits for a paused client gives up once this returns true.
    void setAbandonCheck(std::function<bool()> abandoned);
    // The client has closed or reset its end (cheap; never blocks).
    bool clientGone() const;

    // httplib::Stream: reads come from the head alone (the server takes no request bodies).
    bool is_readable() const override;
    // Whether it is worth writing on: the client is still there. Whether its buffers have
    // room right now is not asked; write() waits for that.
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_fd; }

private:
    bool abandoned() const;

    const int m_fd;
    std::atomic<bool> m_aborted = false;
    mutable std::mutex m_abandonMutex;
    std::function<bool()> m_abandoned;
    std::string m_buffer;        // bytes received and not yet handed on
    std::size_t m_headEnd = 0;   // the current head is m_buffer[0, m_headEnd)
    std::size_t m_readAt = 0;    // how much of the head the library has read
};

} // namespace velmor
