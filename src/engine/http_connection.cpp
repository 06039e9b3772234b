/*
 * Serves cpp-httplib's Stream over one accepted socket, with the request head read up front.
 * readHead fills m_buffer up to the blank line, and m_headEnd marks the head's end; renameHeader
 * may rewrite that span, then read hands it out while advancing m_readAt. Bytes after the head
 * stay buffered for the next readHead. Writes are non-blocking sends that wait for room in short
 * steps, checking the abort flag, the abandon callback and a peer hang-up each time. abort() may
 * run on another thread and shares with the serving thread only the atomic flag and the
 * mutex-guarded callback.
 */
#include "engine/http_connection.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmor {

namespace {

// Players send a few hundred bytes; cpp-httplib itself takes header lines up to 8 KiB.
constexpr std::size_t kMaxHead = 16 * 1024;
// Bounds, beside the deadline, how much unread input answerAndClose swallows, so a client that
// keeps sending cannot hold the connection open.
constexpr std::size_t kMaxDrain = 1024 * 1024;
// How often a write that waits for a paused client looks whether it should give up.
constexpr int kPauseRecheckMs = 250;

// Field names in HTTP compare without regard to ASCII case.
bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Fills ip and port only for an IPv4 socket; on failure or another address family both keep what
// the caller passed.
void addressOf(int fd, bool peer, std::string& ip, int& port)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                        : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (rc != 0 || address.sin_family != AF_INET)
        return;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
    ip = text;
    port = ntohs(address.sin_port);
}

} // namespace

HttpConnection::HttpConnection(int fd)
    : m_fd(fd)
{
}

HttpConnection::~HttpConnection()
{
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
}

HttpConnection::Head HttpConnection::readHead(Clock::time_point deadline)
{
    // What followed the previous head (a pipelined request) stays.
    m_buffer.erase(0, m_headEnd);
    m_headEnd = 0;
    m_readAt = 0;
    std::size_t searchFrom = 0;
    for (;;) {
        const std::size_t end = m_buffer.find("\r\n\r\n", searchFrom);
        if (end != std::string::npos) {
            // A head that is complete but longer than kMaxHead, blank line included, is still
            // refused.
            if (end + 4 > kMaxHead)
                return Head::TooLarge;
            m_headEnd = end + 4;
            return Head::Complete;
        }
        // No blank line yet and more than kMaxHead bytes held: the head can only end past the
        // limit.
        if (m_buffer.size() > kMaxHead)
            return Head::TooLarge;
        // Starting 3 bytes back finds a CRLF CRLF split across two recv calls without scanning the
        // whole buffer again.
        searchFrom = m_buffer.size() < 3 ? 0 : m_buffer.size() - 3;

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Head::TimedOut;
        pollfd ready{m_fd, POLLIN, 0};
        // Waits at most 1 s per step so the deadline is rechecked; abort() shuts the socket down,
        // which wakes this poll early.
        const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (m_aborted)
            return Head::Closed;
        if (polled < 0 && errno != EINTR)
            return Head::Closed;
        if (polled <= 0)
            continue;
        char chunk[4096];
        // MSG_DONTWAIT turns a wakeup with nothing to read into EAGAIN and another pass, never a
        // block past the deadline.
        const ssize_t n = ::recv(m_fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return Head::Closed;
        if (n > 0)
            m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

void HttpConnection::answerAndClose(std::string_view response, Clock::time_point deadline)
{
    write(response.data(), response.size());
    ::shutdown(m_fd, SHUT_WR);
    std::size_t drained = 0;
    // Reads and discards until the client closes, the deadline passes, abort() is called or 1 MiB
    // has been read.
    while (!m_aborted && drained < kMaxDrain) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return;
        pollfd ready{m_fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (polled < 0 && errno != EINTR)
            return;
        if (polled <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::recv(m_fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return;
        if (n > 0)
            drained += static_cast<std::size_t>(n);
    }
}

void HttpConnection::renameHeader(std::string_view from, std::string_view to)
{
    // The first line is the request line; each header line ends with CRLF.
    std::string head = m_buffer.substr(0, m_headEnd);
    std::string renamed;
    std::size_t at = 0;
    bool requestLine = true;
    while (at < head.size()) {
        // Needs a head from readHead: it ends in CRLF CRLF, so every line ends in CRLF, and the
        // final blank line has no colon and is copied unchanged.
        const std::size_t lineEnd = head.find("\r\n", at) + 2;
        const std::string_view line(head.data() + at, lineEnd - at);
        at = lineEnd;
        const std::size_t colon = line.find(':');
        const std::string_view name = colon == std::string_view::npos ? std::string_view() : line.substr(0, colon);
        if (requestLine || name.empty()) {
            renamed.append(line);
        } else if (sameName(name, from)) {
            // Only the name changes; the colon and value stay, so "from: v" becomes "to: v".
            renamed.append(to).append(line.substr(colon));
        } else if (!sameName(name, to)) {
            renamed.append(line);
        }
        requestLine = false;
    }
    // The pipelined bytes after the head move with it and stay right after the new m_headEnd.
    m_buffer.replace(0, m_headEnd, renamed);
    m_headEnd = renamed.size();
}

void HttpConnection::abort()
{
    // The flag is set before the shutdown, so a poll it wakes already sees m_aborted.
    m_aborted = true;
    // Wakes a poll() on the socket in another thread; closing it there would not.
    ::shutdown(m_fd, SHUT_RDWR);
}

void HttpConnection::setAbandonCheck(std::function<bool()> abandoned)
{
    std::lock_guard lock(m_abandonMutex);
    m_abandoned = std::move(abandoned);
}

bool HttpConnection::abandoned() const
{
    if (m_aborted)
        return true;
    std::lock_guard lock(m_abandonMutex);
    // With no check set, only abort() abandons the connection.
    return m_abandoned && m_abandoned();
}

bool HttpConnection::clientGone() const
{
    // A zero timeout only samples the current state.
    pollfd state{m_fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&state, 1, 0) <= 0)
        return false;
    if (state.revents & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL))
        return true;
    // Readable and not closed: the next request of a pipelining client.
    char byte;
    // A peek of 0 bytes is an orderly close; a byte or EAGAIN means the client is still there.
    return ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

bool HttpConnection::is_readable() const
{
    return m_readAt < m_headEnd;
}

bool HttpConnection::is_writable() const
{
    return !abandoned() && !clientGone();
}

ssize_t HttpConnection::read(char* ptr, size_t size)
{
    // Once the head is used up this returns 0, so the library sees the input end at the head.
    const std::size_t n = std::min(size, m_headEnd - m_readAt);
    std::copy_n(m_buffer.data() + m_readAt, n, ptr);
    m_readAt += n;
    return static_cast<ssize_t>(n);
}

ssize_t HttpConnection::write(const char* ptr, size_t size)
{
    for (;;) {
        if (abandoned())
            return -1;
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; a partial send returns its count
        // for the library to go on from.
        const ssize_t n = ::send(m_fd, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        // The client's buffers are full: it has paused. Wait for room without a time limit,
        // looking now and then whether it has gone or the server gives up on it.
        pollfd room{m_fd, POLLOUT, 0};
        // A socket error or hang-up ends the write; a plain 250 ms timeout falls through to the
        // checks and the send is tried again.
        if (::poll(&room, 1, kPauseRecheckMs) > 0 && (room.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return -1;
        if (clientGone())
            return -1;
    }
}

void HttpConnection::get_remote_ip_and_port(std::string& ip, int& port) const
{
    addressOf(m_fd, true, ip, port);
}

void HttpConnection::get_local_ip_and_port(std::string& ip, int& port) const
{
    addressOf(m_fd, false, ip, port);
}

} // namespace velmor
