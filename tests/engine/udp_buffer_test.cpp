#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libtorrent/magnet_uri.hpp>

#include <QTemporaryDir>

#include "engine/libtorrent_engine.h"
#include "engine/support/http_fetch.h"
#include "engine/support/raw_client.h"
#include "engine/support/test_swarm.h"

// uTP peers share one UDP socket per listen address. With the kernel's default receive
// buffer, a few fast peers overflow it whenever libtorrent's network thread falls a few
// milliseconds behind, and each dropped datagram costs a retransmission timeout of half a
// second or more. These tests check that the engine (with uTP) and the loopback seeder
// ask for a larger buffer on those sockets.

namespace velmor {
namespace {

using test::TestSwarm;
using test::waitUntil;

constexpr int kAskedFor = 4 * 1024 * 1024;

int procInt(const char* path)
{
    std::ifstream in(path);
    int value = 0;
    in >> value;
    return value;
}

struct SocketInfo {
    int port = 0;
    int receiveBuffer = 0;   // SO_RCVBUF as the kernel reports it (twice what was granted)
};

// This process's sockets of a type (SOCK_DGRAM, SOCK_STREAM) by inode: local port and
// receive buffer; `connectedOnly` keeps those with a peer.
std::map<ino_t, SocketInfo> sockets(int wantedType, bool connectedOnly = false)
{
    std::map<ino_t, SocketInfo> sockets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        int type = 0;
        socklen_t length = sizeof type;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != wantedType)
            continue;
        sockaddr_storage address {};
        socklen_t peerLength = sizeof address;
        if (connectedOnly && getpeername(fd, reinterpret_cast<sockaddr*>(&address), &peerLength) != 0)
            continue;
        socklen_t addressLength = sizeof address;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0)
            continue;
        SocketInfo socket;
        if (address.ss_family == AF_INET)
            socket.port = ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
        else if (address.ss_family == AF_INET6)
            socket.port = ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
        else
            continue;
        length = sizeof socket.receiveBuffer;
        getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &socket.receiveBuffer, &length);
        sockets[info.st_ino] = socket;
    }
    return sockets;
}

std::map<ino_t, SocketInfo> udpSockets()
{
    return sockets(SOCK_DGRAM);
}

// What the kernel grants for kAskedFor: capped at net.core.rmem_max, then doubled.
int expectedBuffer()
{
    return 2 * std::min(kAskedFor, procInt("/proc/sys/net/core/rmem_max"));
}

struct Case {
    const char* name;
    // Starts the sockets' owner, returns it (kept alive by the test) and the ports to look at
    // (empty: every UDP socket it opened).
    std::function<std::pair<std::shared_ptr<void>, std::vector<int>>()> start;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class UdpBufferTest : public ::testing::TestWithParam<Case> {};

TEST_P(UdpBufferTest, UtpSocketsGetTheLargerReceiveBuffer)
{
    if (expectedBuffer() <= procInt("/proc/sys/net/core/rmem_default"))
        GTEST_SKIP() << "net.core.rmem_max allows no more than the default buffer here";
    const auto before = udpSockets();
    const auto [owner, ports] = GetParam().start();
    // libtorrent opens its sockets on its own thread and sets the buffer right after it
    // opens one: wait (with a bound) until every socket seen has it.
    std::vector<SocketInfo> opened;
    const bool granted = waitUntil(
        [&] {
            opened.clear();
            for (const auto& [inode, socket] : udpSockets()) {
                const bool wanted = ports.empty() ? !before.count(inode)
                                                  : std::find(ports.begin(), ports.end(), socket.port) != ports.end();
                if (wanted)
                    opened.push_back(socket);
            }
            const bool all = ports.empty() ? !opened.empty() : opened.size() >= ports.size();
            return all && std::all_of(opened.begin(), opened.end(),
                                      [](const SocketInfo& socket) { return socket.receiveBuffer >= expectedBuffer(); });
        },
        5000);
    ASSERT_FALSE(opened.empty()) << "no UDP socket of " << GetParam().name;
    std::string buffers;
    for (const SocketInfo& socket : opened)
        buffers += " " + std::to_string(socket.port) + ":" + std::to_string(socket.receiveBuffer);
    EXPECT_TRUE(granted) << GetParam().name << ": UDP receive buffers (port:bytes)" << buffers << ", expected at least "
                         << expectedBuffer();
}

INSTANTIATE_TEST_SUITE_P(
    Owners, UdpBufferTest,
    ::testing::Values(
        Case{"the engine with uTP",
             [] {
                 auto dir = std::make_shared<QTemporaryDir>();
                 auto engine = std::make_shared<LibtorrentEngine>();
                 EngineConfig config;
                 config.dataDir = dir->path();
                 config.loopbackOnly = false;   // the app's settings: uTP on
                 config.enableDht = false;
                 config.enableLsd = false;
                 config.enableUpnp = false;
                 engine->configure(config);
                 QCoro::waitFor(engine->start());
                 return std::pair{std::shared_ptr<void>(std::make_shared<std::pair<decltype(dir), decltype(engine)>>(dir, engine)),
                                  std::vector<int>{}};
             }},
        Case{"the loopback seeders",
             [] {
                 TestSwarm::Options options;
                 options.seeders = 2;
                 auto swarm = std::make_shared<TestSwarm>(options);
                 const auto& ports = swarm->seeder().ports();
                 return std::pair{std::shared_ptr<void>(swarm), std::vector<int>(ports.begin(), ports.end())};
             }}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.index == 0 ? "Engine" : "Seeder"; });

// The seeders' larger buffer is for uTP alone: a TCP peer (every other client the benchmarks
// run) meets sockets with the kernel's default buffer, which the kernel still tunes.
TEST(SeederSockets, TcpPeersKeepTheKernelsReceiveBuffer)
{
    if (expectedBuffer() <= procInt("/proc/sys/net/core/rmem_default"))
        GTEST_SKIP() << "net.core.rmem_max allows no more than the default buffer here";
    TestSwarm swarm({});
    const int port = swarm.seeder().ports().front();
    lt::error_code error;
    const lt::add_torrent_params magnet = lt::parse_magnet_uri(swarm.magnet().toStdString(), error);
    ASSERT_FALSE(error) << error.message();
    const auto hash = magnet.info_hashes.v1;
    test::RawClient peer(port);
    ASSERT_TRUE(peer.connected());
    std::string handshake("\x13" "BitTorrent protocol", 20);
    handshake.append(8, '\0');
    handshake.append(reinterpret_cast<const char*>(hash.data()), hash.size());
    handshake.append("-XX0000-udpbuffertest", 20);
    ASSERT_TRUE(peer.send(handshake));
    // The seeder answers once it has made its peer connection (and set up its socket).
    std::string reply;
    ASSERT_TRUE(peer.receive(reply, 68, std::chrono::seconds(10))) << "no handshake from the seeder";

    int seen = 0;
    for (const auto& [inode, socket] : sockets(SOCK_STREAM, true)) {
        if (socket.port != port)
            continue;
        ++seen;
        EXPECT_LT(socket.receiveBuffer, expectedBuffer()) << "the seeder's TCP peer socket has a fixed buffer";
    }
    EXPECT_EQ(seen, 1) << "the seeder's end of the connection";
}

} // namespace
} // namespace velmor
