#include "seeder/loopback_seeder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_stats.hpp>
#include <libtorrent/torrent_info.hpp>

#include "seeder/torrent_files.h"

namespace velmor {

namespace {

lt::settings_pack seederSettings(int port, int uploadRate, int tickMs, int udpReceiveBuffer)
{
    lt::settings_pack pack;
    // libtorrent sets this buffer on the UDP socket when it opens it, and on every TCP peer
    // socket it opens later, where a fixed size would switch off the kernel's tuning: the
    // constructor takes it back to 0 once the sockets are open (0 changes nothing on them).
    pack.set_int(lt::settings_pack::recv_socket_buffer_size, udpReceiveBuffer);
    // Port 0 lets the system pick one; waitForListenPort reads back the port actually bound.
    pack.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:" + std::to_string(port));
    // With no peer discovery of any kind, clients find the seeders only through the x.pe entries
    // of the magnet link.
    pack.set_bool(lt::settings_pack::enable_dht, false);
    pack.set_bool(lt::settings_pack::enable_lsd, false);
    pack.set_bool(lt::settings_pack::enable_upnp, false);
    pack.set_bool(lt::settings_pack::enable_natpmp, false);
    pack.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
    pack.set_int(lt::settings_pack::upload_rate_limit, uploadRate);
    pack.set_int(lt::settings_pack::alert_mask, lt::alert_category::status | lt::alert_category::error);
    pack.set_int(lt::settings_pack::tick_interval, tickMs);
    return pack;
}

// Loopback peers sit in libtorrent's "local" class, which no rate limit touches;
// putting every address in the global class makes the upload limit apply to them.
void limitEveryPeer(lt::session& session)
{
    lt::ip_filter filter;
    // The filter's value is a bitmask of peer classes: bit global_peer_class_id selects the global
    // class.
    const std::uint32_t global = 1u << static_cast<std::uint32_t>(lt::session::global_peer_class_id);
    // Covers the whole IPv4 range, and the next rule the whole IPv6 range, so no address escapes
    // the limit.
    filter.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"), global);
    filter.add_rule(lt::make_address("::"), lt::make_address("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"), global);
    session.set_peer_class_filter(filter);
}

// Waits in 100 ms slices for up to 10 s: a listen_failed_alert throws with its message; otherwise
// it returns as soon as the session reports a nonzero listen port.
int waitForListenPort(lt::session& session)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        session.wait_for_alert(std::chrono::milliseconds(100));
        std::vector<lt::alert*> alerts;
        session.pop_alerts(&alerts);
        for (lt::alert* alert : alerts) {
            if (auto* failed = lt::alert_cast<lt::listen_failed_alert>(alert))
                throw std::runtime_error("seeder cannot listen: " + failed->message());
        }
        if (session.listen_port() != 0)
            return session.listen_port();
    }
    throw std::runtime_error("seeder did not start listening");
}

} // namespace

LoopbackSeeder::LoopbackSeeder(const SeederOptions& options) : m_pieceSize(options.pieceSize)
{
    // At least one session, even when seeders is 0 or negative.
    for (int i = 0; i < std::max(1, options.seeders); ++i) {
        // Sessions past the end of ports, like a listed 0, take any free port.
        const int port = std::size_t(i) < options.ports.size() ? options.ports[std::size_t(i)] : 0;
        auto session = std::make_unique<lt::session>(
            lt::session_params(seederSettings(port, options.uploadRate, options.tickMs, options.udpReceiveBuffer)));
        limitEveryPeer(*session);
        // Each session is listening before the next starts, and m_ports stays index for index with
        // m_sessions.
        m_ports.push_back(waitForListenPort(*session));
        // The listen sockets are open (their UDP socket has its buffer): peer sockets keep
        // the kernel's default from here on.
        lt::settings_pack peerSockets;
        peerSockets.set_int(lt::settings_pack::recv_socket_buffer_size, 0);
        session->apply_settings(std::move(peerSockets));
        m_sessions.push_back(std::move(session));
    }
    if (!options.file.empty())
        share(options.file);
}

namespace {

// Absolute, so parent_path is never empty: seed uses it as the save path.
std::filesystem::path existingItem(const std::string& path)
{
    const std::filesystem::path item = std::filesystem::absolute(path);
    if (!std::filesystem::is_regular_file(item) && !std::filesystem::is_directory(item))
        throw std::runtime_error("no such file: " + item.string());
    return item;
}

} // namespace

std::string LoopbackSeeder::share(const std::string& path)
{
    const std::filesystem::path item = existingItem(path);
    // Freshly hashed, yet seedMode is false: every session checks its data before seeding.
    return seed(item, makeTorrent(item, m_pieceSize), false);
}

std::string LoopbackSeeder::share(const std::string& path, const std::string& torrentFile)
{
    const std::filesystem::path item = existingItem(path);
    // A kept torrent that still fits is trusted, so no session reads the data up front.
    if (auto kept = keptTorrent(item, torrentFile))
        return seed(item, std::move(kept), true);
    auto info = makeTorrent(item, m_pieceSize);
    keepTorrent(*info, torrentFile);   // when it cannot be kept, the next start hashes again
    // Hashed just now, so the seeders may trust the data as well.
    return seed(item, std::move(info), true);
}

std::string LoopbackSeeder::shareTrusted(const std::string& path, std::shared_ptr<const lt::torrent_info> info)
{
    // The caller vouches that info was made from this very path; only its existence is checked.
    return seed(existingItem(path), std::move(info), true);
}

std::string LoopbackSeeder::seed(const std::filesystem::path& item, std::shared_ptr<const lt::torrent_info> info, bool seedMode)
{
    for (auto& session : m_sessions) {
        lt::add_torrent_params params;
        // Each session gets its own copy of the torrent_info.
        params.ti = std::make_shared<lt::torrent_info>(*info);
        // Names inside the torrent begin with the item's own name, so the data is found from the
        // parent folder.
        params.save_path = item.parent_path().string();
        // Clearing both flags starts the torrent at once and keeps the session's queue from
        // pausing it.
        params.flags &= ~(lt::torrent_flags::auto_managed | lt::torrent_flags::paused);
        if (seedMode)
            params.flags |= lt::torrent_flags::seed_mode;
        session->add_torrent(std::move(params));
    }
    // All sessions get the torrent before any wait, so their checks run side by side.
    for (auto& session : m_sessions)
        waitUntilSeeding(*session, info->info_hashes());
    // The first torrent shared backs magnet() and pieceSize().
    m_infos.push_back(info);
    return magnetLink(*info, m_ports);
}

// Polls the torrent's status every 20 ms for up to 5 minutes: a torrent error throws, and seeding
// returns. The alerts popped on the way are dropped.
void LoopbackSeeder::waitUntilSeeding(lt::session& session, const lt::info_hash_t& hashes)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    const lt::torrent_handle handle = session.find_torrent(hashes.get_best());
    while (std::chrono::steady_clock::now() < deadline) {
        const lt::torrent_status status = handle.status({});
        if (status.errc)
            throw std::runtime_error("seeder cannot check its data: " + status.errc.message());
        if (status.is_seeding)
            return;
        session.wait_for_alert(std::chrono::milliseconds(20));
        std::vector<lt::alert*> alerts;
        session.pop_alerts(&alerts);
    }
    throw std::runtime_error("seeder did not finish checking its data");
}

std::int64_t LoopbackSeeder::incomingCancels()
{
    // The counter's index is looked up once per process.
    static const int metric = lt::find_metric_idx("ses.num_incoming_cancel");
    std::int64_t total = 0;
    for (auto& session : m_sessions) {
        // The statistics come back asynchronously as a session_stats_alert; each session is asked
        // and waited for in turn, and the counts are summed.
        session->post_session_stats();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool found = false;
        while (!found && std::chrono::steady_clock::now() < deadline) {
            session->wait_for_alert(std::chrono::milliseconds(100));
            std::vector<lt::alert*> alerts;
            session->pop_alerts(&alerts);
            for (lt::alert* alert : alerts) {
                if (auto* stats = lt::alert_cast<lt::session_stats_alert>(alert)) {
                    total += stats->counters()[metric];
                    found = true;
                }
            }
        }
        if (!found)
            throw std::runtime_error("seeder sent no statistics");
    }
    return total;
}

// The proxies live until the end of this function; destroying them is what waits for the aborted
// sessions to finish.
LoopbackSeeder::~LoopbackSeeder()
{
    // Abort all sessions first so they wind down together rather than one after another.
    std::vector<lt::session_proxy> proxies;
    for (auto& session : m_sessions)
        proxies.push_back(session->abort());
    m_sessions.clear();
}

std::string LoopbackSeeder::magnet() const
{
    return m_infos.empty() ? std::string() : magnetLink(*m_infos.front(), m_ports);
}

std::string LoopbackSeeder::magnetLink(const lt::torrent_info& info, const std::vector<int>& ports)
{
    std::string link = lt::make_magnet_uri(info);
    for (int port : ports)
        link += "&x.pe=127.0.0.1:" + std::to_string(port);
    return link;
}

int LoopbackSeeder::pieceSize() const
{
    return m_infos.empty() ? 0 : m_infos.front()->piece_length();
}

void LoopbackSeeder::stop()
{
    // The sessions keep listening and m_infos stays, so magnet() still gives a link, though nobody
    // serves it.
    for (auto& session : m_sessions) {
        for (const lt::torrent_handle& handle : session->get_torrents())
            session->remove_torrent(handle);
    }
}

} // namespace velmor
