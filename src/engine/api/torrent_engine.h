#pragma once

#include <stdexcept>

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

namespace velmor {

// An engine call that failed; what() carries the engine's (libtorrent's) message.
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TorrentState { Metadata, Checking, Downloading, Seeding, Error };
enum class StreamState { Idle, Buffering, Ready, Seeking, Error };

QString torrentStateName(TorrentState state);
// "idle", "buffering", "ready", "seeking", "error"
QString streamStateName(StreamState state);

struct TorrentSnapshot {
    int id = -1;
    TorrentState state = TorrentState::Metadata;
    QString errorText;
    bool hasMetadata = false;
    double progress = 0.0;       // 0..1
    qint64 downloadRate = 0;     // bytes per second
    int peers = 0;
    int seeds = 0;

    bool operator==(const TorrentSnapshot&) const = default;
};

// A part of a streamed file whose pieces are all here and verified: bytes [from, to).
struct HeldRange {
    qint64 from = 0;
    qint64 to = 0;

    bool operator==(const HeldRange&) const = default;
};

struct StreamSnapshot {
    int id = -1;
    QString url;                 // http://127.0.0.1:PORT/TOKEN/NAME, honours Range
    StreamState state = StreamState::Idle;
    int bufferedPieces = 0;
    int neededPieces = 0;
    double bufferFraction = 0.0; // buffered / needed, clamped to 0..1; 0 when needed is 0
    qint64 readHead = 0;         // byte offset of the latest read
    int activePeers = 0;
    qint64 downloadRate = 0;     // bytes per second
    qint64 fileSize = 0;
    // The parts of the file a seek finds at once: merged, in order, none empty.
    QList<HeldRange> heldRanges;

    bool operator==(const StreamSnapshot&) const = default;
};

struct TorrentFileEntry {
    int index = -1;              // the engine's file index
    QString name;
    qint64 size = 0;
    bool streamable = false;

    bool operator==(const TorrentFileEntry&) const = default;
};

// Settings of the engine; every field has a working default.
struct EngineConfig {
    // Where torrents are saved, one folder each; a torrent's files go when it is dropped.
    // Empty: the engine's own folder in the user's cache folder, which it also clears of what
    // earlier runs left (see EngineDataFolder).
    QString dataDir;
    // The most the saved torrents may take together before the longest unused ones are
    // dropped (see CacheCap); 0: 10 GiB or a fifth of the free space, whichever is less.
    qint64 cacheCapBytes = 0;
    int listenPort = 0;          // 0: any free port
    bool loopbackOnly = false;   // 127.0.0.1 and TCP only, no DHT, LSD or UPnP (tests, benchmarks)
    bool enableDht = true;
    bool enableLsd = true;
    bool enableUpnp = true;
    int streamPort = 0;          // the local stream server's port on 127.0.0.1; 0: any free port
    // Diagnostics: every libtorrent alert in the debug log, with the peer and connection ones
    // and each message to and from peers (REQUEST, CANCEL, PIECE... with their times).
    bool traceAlerts = false;
    int alertQueueSize = 0;      // libtorrent's alert queue; 0: its default (tests shrink it)
};

// The default settings with the engine's switches from the environment, read once by each
// program at its start: VELMOR_ENGINE_TRACE (set: traceAlerts), VELMOR_ENGINE_ALERT_QUEUE=N.
EngineConfig engineConfigFromEnvironment();

// The built-in BitTorrent engine: one session, torrents by integer id, local HTTP streams.
// Called on the UI thread; both feeds are delivered there, each event holding the whole map.
class TorrentEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TorrentEngine() override = default;

    // Opens the session. Throws EngineError.
    virtual QCoro::Task<> start() = 0;
    virtual void configure(const EngineConfig& config) = 0;
    // Magnet link in, torrent id (0, 1, ...) out. Throws EngineError with libtorrent's message.
    virtual int addLink(const QString& magnet) = 0;
    // The torrent's files in its own order; empty before the metadata is known.
    virtual QList<TorrentFileEntry> listFiles(int torrentId) const = 0;
    // Starts serving one file; fileIndex -1 lets the engine pick. Throws EngineError.
    virtual StreamSnapshot streamFile(int torrentId, int fileIndex, qint64 preloadBytes) = 0;
    virtual void endStream(int streamId) = 0;
    // Removes the torrent from the session, and its files from the disk.
    virtual void dropTorrent(int torrentId) = 0;

signals:
    // Every torrent's snapshot, when one of them has changed, and after each addLink (also
    // of a torrent already known), so a caller that waits for its torrent always hears it.
    void torrentFeed(const QMap<int, velmor::TorrentSnapshot>& torrents);
    void streamFeed(const QMap<int, velmor::StreamSnapshot>& streams);
};

// The engine module exports this factory under C linkage.
using CreateEngineFn = TorrentEngine* (*)();
inline constexpr const char* createEngineSymbol = "velmor_create_engine";

} // namespace velmor
