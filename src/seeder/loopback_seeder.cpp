#include "seeder/loopback_seeder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/session_stats.hpp>
#include <libtorrent/torrent_info.hpp>

#include "seeder/without_ca_bundle.h"

namespace velmor {

namespace {

std::shared_ptr<const lt::torrent_info> makeTorrent(const std::filesystem::path& file, int pieceSize)
{
    lt::file_storage storage;
    if (std::filesystem::is_directory(file)) {
        // By name, not in the directory's own order, so a folder always gives the same torrent.
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(file)) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& path : files) {
            const auto name = (file.filename() / std::filesystem::relative(path, file)).generic_string();
            storage.add_file(name, std::int64_t(std::filesystem::file_size(path)));
        }
    } else {
        lt::add_files(storage, file.string());
    }
    if (storage.num_files() == 0)
        throw std::runtime_error("nothing to share in " + file.string());
    // v1 only: other streaming clients (peerflix, webtorrent) read v1 torrents alone.
    lt::create_torrent creator(storage, pieceSize, lt::create_torrent::v1_only);
    lt::set_piece_hashes(creator, file.parent_path().string());
    std::vector<char> buffer;
    lt::bencode(std::back_inserter(buffer), creator.generate());
    return std::make_shared<const lt::torrent_info>(buffer, lt::from_span);
}

lt::settings_pack seederSettings(int uploadRate, int tickMs, int udpReceiveBuffer)
{
    lt::settings_pack pack;
    // libtorrent sets this buffer on the UDP socket when it opens it, and on every TCP peer
    // socket it opens later, where a fixed size would switch off the kernel's tuning: the
    // constructor takes it back to 0 once the sockets are open (0 changes nothing on them).
    pack.set_int(lt::settings_pack::recv_socket_buffer_size, udpReceiveBuffer);
    pack.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:0");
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
    const std::uint32_t global = 1u << static_cast<std::uint32_t>(lt::session::global_peer_class_id);
    filter.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"), global);
    filter.add_rule(lt::make_address("::"), lt::make_address("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"), global);
    session.set_peer_class_filter(filter);
}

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
    for (int i = 0; i < std::max(1, options.seeders); ++i) {
        const WithoutCaBundle loopbackOnly;
        auto session = std::make_unique<lt::session>(
            lt::session_params(seederSettings(options.uploadRate, options.tickMs, options.udpReceiveBuffer)));
        limitEveryPeer(*session);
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

std::filesystem::path existingItem(const std::string& path)
{
    const std::filesystem::path item = std::filesystem::absolute(path);
    if (!std::filesystem::is_regular_file(item) && !std::filesystem::is_directory(item))
        throw std::runtime_error("no such file: " + item.string());
    return item;
}

// The torrent kept for item, when it still describes the files on disk by name and size.
std::shared_ptr<const lt::torrent_info> keptTorrent(const std::filesystem::path& item, const std::string& torrentFile)
{
    lt::error_code error;
    auto info = std::make_shared<const lt::torrent_info>(torrentFile, error);
    if (error || !info->is_valid())
        return nullptr;
    const lt::file_storage& files = info->files();
    for (const lt::file_index_t index : files.file_range()) {
        std::error_code sizeError;
        const auto onDisk = std::filesystem::file_size(item.parent_path() / files.file_path(index), sizeError);
        if (sizeError || std::int64_t(onDisk) != files.file_size(index))
            return nullptr;
    }
    return info;
}

// Written beside and renamed into place, so a kill midway leaves no half torrent.
void keepTorrent(const lt::torrent_info& info, const std::string& torrentFile)
{
    const std::filesystem::path target(torrentFile);
    std::error_code folderError;
    std::filesystem::create_directories(target.parent_path(), folderError);
    if (folderError)
        return;   // no copy kept: the next start hashes again
    const std::filesystem::path partial = target.string() + ".partial";
    const auto bytes = info.info_section();
    lt::entry torrent;
    torrent["info"].preformatted().assign(bytes.begin(), bytes.end());
    std::vector<char> buffer;
    lt::bencode(std::back_inserter(buffer), torrent);
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(buffer.data(), std::streamsize(buffer.size()));
        if (!out.flush())
            return;   // no copy kept: the next start hashes again
    }
    std::error_code renameError;
    std::filesystem::rename(partial, target, renameError);
}

} // namespace

std::string LoopbackSeeder::share(const std::string& path)
{
    const std::filesystem::path item = existingItem(path);
    return seed(item, makeTorrent(item, m_pieceSize), false);
}

std::string LoopbackSeeder::share(const std::string& path, const std::string& torrentFile)
{
    const std::filesystem::path item = existingItem(path);
    if (auto kept = keptTorrent(item, torrentFile))
        return seed(item, std::move(kept), true);
    auto info = makeTorrent(item, m_pieceSize);
    keepTorrent(*info, torrentFile);
    // Hashed just now, so the seeders may trust the data as well.
    return seed(item, std::move(info), true);
}

std::string LoopbackSeeder::seed(const std::filesystem::path& item, std::shared_ptr<const lt::torrent_info> info, bool seedMode)
{
    for (auto& session : m_sessions) {
        lt::add_torrent_params params;
        params.ti = std::make_shared<lt::torrent_info>(*info);
        params.save_path = item.parent_path().string();
        params.flags &= ~(lt::torrent_flags::auto_managed | lt::torrent_flags::paused);
        if (seedMode)
            params.flags |= lt::torrent_flags::seed_mode;
        session->add_torrent(std::move(params));
    }
    for (auto& session : m_sessions)
        waitUntilSeeding(*session, info->info_hashes());
    m_infos.push_back(info);
    return magnetOf(*info);
}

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
    static const int metric = lt::find_metric_idx("ses.num_incoming_cancel");
    std::int64_t total = 0;
    for (auto& session : m_sessions) {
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
    return m_infos.empty() ? std::string() : magnetOf(*m_infos.front());
}

std::string LoopbackSeeder::magnetOf(const lt::torrent_info& info) const
{
    std::string link = lt::make_magnet_uri(info);
    for (int port : m_ports)
        link += "&x.pe=127.0.0.1:" + std::to_string(port);
    return link;
}

int LoopbackSeeder::pieceSize() const
{
    return m_infos.empty() ? 0 : m_infos.front()->piece_length();
}

void LoopbackSeeder::stop()
{
    for (auto& session : m_sessions) {
        for (const lt::torrent_handle& handle : session->get_torrents())
            session->remove_torrent(handle);
    }
}

} // namespace velmor
