#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_status.hpp>

#include <QTimer>

#include "engine/api/torrent_engine.h"

namespace velmor {

class EngineDataFolder;
class PieceDeadlines;
class StreamController;
class StreamServer;
class TorrentSession;

// TorrentEngine on libtorrent: one session, torrents by id from 0, streams served by the
// local stream server. Lives on the UI thread. A 100 ms poll re-targets the streams and
// publishes both feeds there, each only when some snapshot in it has changed.
//
// A stream's needed pieces (and so its buffer fraction) are what a player needs to start
// and keep playing: the file's first and last MiB, which players read first, plus a start
// window of 30 s of playback from the read head, sized from the file's bitrate (size /
// duration when the Matroska or MP4 header states the duration, else 16 MiB; 4 to 96 MiB).
// At 75 % a player can open the file and play on while the rest arrives. The preload figure
// (500 MiB from the app) is not part of it: it is the window fetched ahead of the read head,
// after the needed pieces. Details in StreamPolicy. activePeers counts the peers that are
// sending data now.
class LibtorrentEngine : public TorrentEngine {
    Q_OBJECT
public:
    explicit LibtorrentEngine(QObject* parent = nullptr);
    ~LibtorrentEngine() override;

    QCoro::Task<> start() override;
    void configure(const EngineConfig& config) override;
    int addLink(const QString& magnet) override;
    QList<TorrentFileEntry> listFiles(int torrentId) const override;
    StreamSnapshot streamFile(int torrentId, int fileIndex, qint64 preloadBytes) override;
    void endStream(int streamId) override;
    void dropTorrent(int torrentId) override;

    // Where torrents are saved, each in a folder named by its id: EngineConfig::dataDir, or
    // once started without one, this run's folder in the engine's own (EngineDataFolder).
    QString dataDir() const;

private:
    struct Torrent {
        lt::torrent_handle handle;
        std::optional<lt::torrent_status> status;   // latest, from the state updates
        int prefetchFile = -1;                       // the file a stream would pick, before any stream
        int filePrioritiesAsked = 0;                 // prioritize_files calls made
        int filePrioritiesApplied = 0;               // ... and applied (file_prio_alert)
        std::vector<lt::download_priority_t> prioritiesAsked;   // by the last call
        std::map<int, int> streamsAwaitingFiles;     // stream id -> the call it waits for
        std::shared_ptr<PieceDeadlines> deadlines;   // held by its streams
        std::string savePath;
        std::uint64_t lastUse = 0;                   // see m_useClock
    };

    void onAlert(lt::alert* alert);
    void onMetadata(const lt::torrent_handle& handle);
    void prefetchStart(const Torrent& entry) const;
    void prioritizeFiles(int torrentId, int extraFile);
    // libtorrent applied prioritize_files calls, `applied` of them in all (file_prio_alert):
    // streams waiting for them may read, and every stream of the torrent sets its piece
    // plan again.
    void onFilePriorities(int torrentId, Torrent& entry, int applied);
    // A file_prio_alert lost to a full alert queue would leave a stream waiting for good.
    // libtorrent's own copy of the file priorities changes only when the disk job that
    // applies them comes back, so once it equals the last call's, every call is applied:
    // the torrents where that holds and some stream still waits...
    std::vector<int> filePrioritiesInPlace() const;
    // ... are then counted as applied, unless their alert has come meanwhile.
    void catchUpFilePriorities(const std::vector<int>& torrents);
    void retargetFinished();
    void markLoneStreams();
    int activePeers(const lt::torrent_handle& handle) const;
    // Drops the longest unused torrents while the saved ones take more than the cap.
    void keepWithinCap();
    bool beingRead(int torrentId) const;
    // Ends the torrent's streams and removes it with its files.
    void removeTorrent(int torrentId);
    // A dropped torrent's files are deleted (or could not all be): its folder goes if empty.
    void removeSaveFolder(const lt::sha1_hash& hash);
    void poll();
    void publish();
    const Torrent& torrent(int torrentId) const;   // throws EngineError
    void requireStarted() const;

    EngineConfig m_config;
    std::unique_ptr<EngineDataFolder> m_ownFolder;   // when no dataDir is configured
    QString m_dataDir;                               // set by start()
    std::int64_t m_freeBytesAtStart = 0;
    std::uint64_t m_useClock = 0;                    // counts additions and stream starts
    std::map<lt::sha1_hash, std::string> m_deleting; // torrents whose files are going -> their folder
    std::unique_ptr<TorrentSession> m_session;
    std::unique_ptr<StreamServer> m_server;
    QTimer m_poll;
    std::map<int, Torrent> m_torrents;
    std::map<int, std::unique_ptr<StreamController>> m_streams;
    int m_nextTorrentId = 0;
    int m_nextStreamId = 0;
    QMap<int, TorrentSnapshot> m_torrentFeed;
    QMap<int, StreamSnapshot> m_streamFeed;
    bool m_published = false;
    std::set<int> m_retargetAfterAlerts;   // streams one of whose deadline pieces finished
};

} // namespace velmor
