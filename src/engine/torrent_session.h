#pragma once

#include <functional>
#include <memory>
#include <string>

#include <libtorrent/fwd.hpp>
#include <libtorrent/torrent_handle.hpp>

#include <QObject>

#include "engine/api/torrent_engine.h"

namespace velmor {

// The one owner of the libtorrent session, with a narrow interface. Every call into the
// session is made from the thread that created this object (the UI thread), so they are
// serialised. libtorrent's notice that alerts are waiting is turned into a queued call on
// that thread, where the alerts are handed to the handler one by one.
class TorrentSession : public QObject {
    Q_OBJECT
public:
    using AlertHandler = std::function<void(lt::alert*)>;

    // Makes a libtorrent session with the settings of config. Safe on any thread: it takes
    // tens of milliseconds (libtorrent's threads, listen sockets), which the engine's start
    // spends on a worker thread. Throws EngineError.
    static std::unique_ptr<lt::session> makeSession(const EngineConfig& config);

    // Opens the session. Throws EngineError.
    TorrentSession(const EngineConfig& config, AlertHandler handler, QObject* parent = nullptr);
    // Takes over a session made by makeSession.
    TorrentSession(std::unique_ptr<lt::session> session, AlertHandler handler, QObject* parent = nullptr);
    // Closes the session, waiting a bounded time for libtorrent to wind down.
    ~TorrentSession() override;

    void configure(const EngineConfig& config);
    // Adds a magnet link and starts it at once. Throws EngineError with libtorrent's message.
    lt::torrent_handle addMagnet(const std::string& magnet, const std::string& savePath);
    // Takes the torrent out of the session and deletes its files (torrent_deleted_alert).
    void remove(const lt::torrent_handle& handle);
    // Asks for the status of every changed torrent; it comes as a state_update_alert.
    void requestStatus();
    // Hands every waiting alert to the handler.
    void drainAlerts();

private:
    std::unique_ptr<lt::session> m_session;
    AlertHandler m_handler;
};

} // namespace velmor
