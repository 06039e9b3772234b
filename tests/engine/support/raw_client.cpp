/*
 * A blocking TCP client on the loopback address that tests drive byte by byte. A failed socket or
 * connect leaves the descriptor at -1, which connected() reports and which makes send return
 * false. receive waits with poll against one deadline, receiveAll reuses it with a count that is
 * never reached, closedByServer drains without blocking, and splitResponse cuts a reply at its
 * blank line.
 */
#include "engine/support/raw_client.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmor::test {

RawClient::RawClient(int port, int receiveBuffer)
    : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    if (m_fd < 0)
        return;
    // Set before connecting, since the TCP window scale is agreed during the handshake.
    if (receiveBuffer > 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        close();
}

RawClient::~RawClient()
{
    close();
}

void RawClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool RawClient::send(std::string_view bytes)
{
    while (m_fd >= 0 && !bytes.empty()) {
        // One send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed
        // peer into an error return instead of SIGPIPE.
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return m_fd >= 0;
}

bool RawClient::receive(std::string& into, std::size_t count, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (into.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ready{m_fd, POLLIN, 0};
        // A timeout or an interrupted poll loops back, and the deadline check above then ends the
        // wait.
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[16384];
        // Never reads past count: with count 68 and 60 bytes already held, at most 8 are asked
        // for.
        const std::size_t want = std::min(sizeof(chunk), count - into.size());
        const ssize_t n = ::recv(m_fd, chunk, want, 0);
        // So true can also mean the connection ended short of count.
        if (n <= 0)
            return true;   // closed
        into.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

bool RawClient::receiveAll(std::string& into, std::chrono::milliseconds bound)
{
    // No count is ever reached: true means the server closed.
    return receive(into, std::numeric_limits<std::size_t>::max(), bound);
}

bool RawClient::closedByServer()
{
    for (;;) {
        char chunk[4096];
        const ssize_t n = ::recv(m_fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n > 0)
            continue;
        // EAGAIN means nothing is pending and the peer is still there; 0 is an orderly close, and
        // any other error, such as a reset, counts as closed.
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
}

RawResponse splitResponse(const std::string& bytes)
{
    RawResponse response;
    const std::size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos || bytes.compare(0, 9, "HTTP/1.1 ") != 0)
        return response;
    // atoi stops at the space after the code, so a status line starting HTTP/1.1 206 gives 206.
    response.status = std::atoi(bytes.c_str() + 9);
    response.head = bytes.substr(0, end + 4);
    response.body = bytes.substr(end + 4);
    return response;
}

} // namespace velmor::test
