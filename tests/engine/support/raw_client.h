#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace velmor::test {

// A bare TCP client on 127.0.0.1, for what an HTTP client library will not do: send a
// request without a Host header, send half a request head and stall, stop reading.
class RawClient {
public:
    // Connects at once; `receiveBuffer` > 0 fixes the socket's receive buffer (and so the
    // window the server may fill before it has to wait for this client).
    explicit RawClient(int port, int receiveBuffer = 0);
    ~RawClient();

    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return m_fd >= 0; }
    bool send(std::string_view bytes);
    // Appends what arrives to `into` until `count` bytes have come in all, the server
    // closes, or `bound` passes. Returns false when the bound passed first.
    bool receive(std::string& into, std::size_t count, std::chrono::milliseconds bound);
    // Reads until the server closes the connection (true) or `bound` passes (false).
    bool receiveAll(std::string& into, std::chrono::milliseconds bound);
    // Whether the server has closed or reset the connection; drops what it sent before.
    // Never blocks.
    bool closedByServer();
    void close();

private:
    int m_fd = -1;
};

// "HTTP/1.1 206 ..." -> 206 and the body after the head; 0 when there is no whole head.
struct RawResponse {
    int status = 0;
    std::string head;
    std::string body;
};
RawResponse splitResponse(const std::string& bytes);

} // namespace velmor::test
