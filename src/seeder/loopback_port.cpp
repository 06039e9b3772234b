#include "seeder/loopback_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace velmor {
namespace {

// A socket closed when it goes out of scope.
class Socket {
public:
    explicit Socket(int type) : m_fd(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Binds to 127.0.0.1:port (0: any) and returns the port bound, or 0.
    int bind(int port)
    {
        if (m_fd < 0)
            return 0;
        // As libtorrent's listen socket does, so a port whose last connections still wait
        // out their TIME_WAIT counts as free.
        const int yes = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return 0;
        socklen_t length = sizeof address;
        if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return 0;
        return ntohs(address.sin_port);
    }

private:
    int m_fd;
};

// The port when both TCP and UDP can take it now, else 0.
int tryPort(int port)
{
    Socket tcp(SOCK_STREAM);
    const int bound = tcp.bind(port);
    if (bound == 0)
        return 0;
    Socket udp(SOCK_DGRAM);
    return udp.bind(bound) == bound ? bound : 0;
}

} // namespace

int freeLoopbackPort(int preferred)
{
    if (preferred > 0) {
        if (const int port = tryPort(preferred))
            return port;
    }
    // A port the system picks for TCP may be taken for UDP: a few tries.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (const int port = tryPort(0))
            return port;
    }
    throw std::runtime_error("no free port on 127.0.0.1");
}

} // namespace velmor
