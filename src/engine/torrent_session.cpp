#include "engine/torrent_session.h"

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/magnet_uri.hpp>
#include <libtorrent/session.hpp>

#include <QMetaObject>
#include <QtDebug>

namespace velmor {

namespace {

// How long closing the session may take (tracker goodbyes, flushing files).
constexpr auto kShutdownLimit = std::chrono::seconds(5);

// Receive buffer asked for the sockets when uTP is on (the kernel doubles it for its own
// bookkeeping, up to twice net.core.rmem_max).
constexpr int kUdpReceiveBuffer = 4 * 1024 * 1024;

lt::settings_pack settingsFor(const EngineConfig& config)
{
    lt::settings_pack pack;
    const std::string port = std::to_string(config.listenPort);
    pack.set_str(lt::settings_pack::listen_interfaces,
                 config.loopbackOnly ? "127.0.0.1:" + port : "0.0.0.0:" + port + ",[::]:" + port);
    pack.set_bool(lt::settings_pack::enable_dht, config.enableDht && !config.loopbackOnly);
    pack.set_bool(lt::settings_pack::enable_lsd, config.enableLsd && !config.loopbackOnly);
    pack.set_bool(lt::settings_pack::enable_upnp, config.enableUpnp && !config.loopbackOnly);
    pack.set_bool(lt::settings_pack::enable_natpmp, config.enableUpnp && !config.loopbackOnly);
    // A local swarm speaks TCP alone: uTP's congestion control buys nothing on the loopback
    // interface, its connections came up slower there, and the clients that local
    // benchmarks compare against speak TCP.
    pack.set_bool(lt::settings_pack::enable_outgoing_utp, !config.loopbackOnly);
    pack.set_bool(lt::settings_pack::enable_incoming_utp, !config.loopbackOnly);
    // Every uTP peer's packets come in through one UDP socket per listen address (with the
    // DHT's), and the kernel's default receive buffer (about 208 KiB, some 90 datagrams)
    // overflows whenever the network thread falls a few milliseconds behind fast peers: a
    // dropped datagram at the end of a burst costs that peer's connection a retransmission
    // timeout of 500 ms or more, and the piece a player waits for stalls with it. libtorrent
    // sets this size on its UDP sockets, and also on TCP peer sockets, whose buffer the
    // kernel then no longer grows by itself; the kernel caps it at net.core.rmem_max.
    pack.set_int(lt::settings_pack::recv_socket_buffer_size, config.loopbackOnly ? 0 : kUdpReceiveBuffer);
    // Several peers may share one address (a local swarm; users behind one NAT).
    pack.set_bool(lt::settings_pack::allow_multiple_connections_per_ip, true);
    pack.set_int(lt::settings_pack::stop_tracker_timeout, 1);
    // Streaming settings. Until it has some pieces (4 by default) libtorrent picks pieces at
    // random and ignores their priorities, so the pieces a stream needs first would wait
    // behind random ones: go by priority from the first piece on.
    pack.set_int(lt::settings_pack::initial_picker_threshold, 0);
    // The session's tick (500 ms by default) paces its first connections to a new torrent's
    // peers: with 100 ms a magnet link's peers are asked for metadata about 0.4 s sooner.
    pack.set_int(lt::settings_pack::tick_interval, 100);
    // Ask peers for about one second of data ahead (libtorrent's default is three): a
    // piece a player waits for after a seek queues behind less that was asked for earlier.
    pack.set_int(lt::settings_pack::request_queue_time, 1);
    // A peer that could send a whole piece within this many seconds is asked for whole
    // pieces (20 by default): a piece a player waits for would then come from one peer at
    // that peer's speed. With 0 its blocks are spread over every peer with room.
    pack.set_int(lt::settings_pack::whole_pieces_threshold, 0);
    // A torrent that has every wanted piece is "finished" and drops its seeds; when a stream
    // then asks for another file (the next episode) it wants them back at once, not after
    // libtorrent's default minute before a peer is dialled again.
    pack.set_int(lt::settings_pack::min_reconnect_time, 1);
    // ... and it must still count them as peers to dial. libtorrent's peer list keeps a count
    // of the peers it may dial, worked out again only when it looks for one to dial: were a
    // finished torrent to dial out (as it does to seed), the count would drop its seeds,
    // and a torrent with no other peers would never look again once it wants more, so the
    // next episode would wait for good with no peer at all. A finished torrent keeps the
    // peers that dial in, which is all a streaming client seeds to.
    pack.set_bool(lt::settings_pack::seeding_outgoing_connections, false);
    lt::alert_category_t alerts = lt::alert_category::status | lt::alert_category::error
        | lt::alert_category::storage | lt::alert_category::piece_progress;
    if (config.traceAlerts)
        alerts |= lt::alert_category::peer | lt::alert_category::connect | lt::alert_category::port_mapping
            | lt::alert_category::peer_log;
    pack.set_int(lt::settings_pack::alert_mask, alerts);
    if (config.alertQueueSize > 0)
        pack.set_int(lt::settings_pack::alert_queue_size, config.alertQueueSize);
    pack.set_str(lt::settings_pack::user_agent, "VELMOR/" VELMOR_VERSION);
    return pack;
}

} // namespace

std::unique_ptr<lt::session> TorrentSession::makeSession(const EngineConfig& config)
{
    try {
        return std::make_unique<lt::session>(lt::session_params(settingsFor(config)));
    } catch (const std::exception& error) {
        throw EngineError(error.what());
    }
}

TorrentSession::TorrentSession(const EngineConfig& config, AlertHandler handler, QObject* parent)
    : TorrentSession(makeSession(config), std::move(handler), parent)
{
}

TorrentSession::TorrentSession(std::unique_ptr<lt::session> session, AlertHandler handler, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_handler(std::move(handler))
{
    // Runs on a libtorrent thread: only post a call to this object's thread.
    m_session->set_alert_notify([this] {
        QMetaObject::invokeMethod(this, &TorrentSession::drainAlerts, Qt::QueuedConnection);
    });
}

TorrentSession::~TorrentSession()
{
    m_session->set_alert_notify({});
    auto proxy = std::make_shared<lt::session_proxy>(m_session->abort());
    m_session.reset();
    // The proxy's destructor waits for libtorrent's threads; let it do so elsewhere and
    // give up waiting after the limit, so a hung tracker cannot hold up the app's exit.
    std::promise<void> closed;
    std::future<void> done = closed.get_future();
    std::thread([proxy = std::move(proxy), closed = std::move(closed)]() mutable {
        proxy.reset();
        closed.set_value();
    }).detach();
    if (done.wait_for(kShutdownLimit) == std::future_status::timeout)
        qWarning("[engine] libtorrent did not close within the time limit");
}

void TorrentSession::configure(const EngineConfig& config)
{
    m_session->apply_settings(settingsFor(config));
}

lt::torrent_handle TorrentSession::addMagnet(const std::string& magnet, const std::string& savePath)
{
    lt::error_code error;
    lt::add_torrent_params params = lt::parse_magnet_uri(magnet, error);
    if (error)
        throw EngineError(error.message());
    params.save_path = savePath;
    // Start now rather than when the queue manager next looks: someone is waiting to watch.
    // Added paused and then resumed, because libtorrent 2.0.8 dials the peers it knows at once
    // only on a resume (torrent::do_resume ends in do_connect_boost, torrent.cpp:9574-9621):
    // a torrent added running waits for the session's once-a-second turn of dialling
    // (try_connect_more_peers, session_impl.cpp:3422 and 3641), up to a second for the peers
    // of the magnet link.
    params.flags &= ~lt::torrent_flags::auto_managed;
    params.flags |= lt::torrent_flags::paused;
    lt::torrent_handle handle = m_session->add_torrent(std::move(params), error);
    if (error)
        throw EngineError(error.message());
    handle.resume();
    return handle;
}

void TorrentSession::remove(const lt::torrent_handle& handle)
{
    m_session->remove_torrent(handle, lt::session::delete_files);
}

void TorrentSession::requestStatus()
{
    m_session->post_torrent_updates();
}

void TorrentSession::drainAlerts()
{
    if (!m_session)
        return;
    std::vector<lt::alert*> alerts;
    m_session->pop_alerts(&alerts);
    for (lt::alert* alert : alerts)
        m_handler(alert);
}

} // namespace velmor
