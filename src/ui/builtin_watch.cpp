/*
 * Prepares a torrent stream for the in-app player through TorrentEngine and shows its progress on
 * the WatchOverlay. streamUrl first adds the magnet, or reuses the torrent already added for the
 * same link, and waits for metadata. It asks for an episode when there are two or more video
 * files. It then starts a stream and waits until the stream can be handed to the player. The
 * engine's feed signals drive both waits. m_torrentId, m_streamId and m_magnet hold what
 * engineCleanup must end. After each await the overlay's mounted() is checked, because the screen
 * may close while waiting.
 */
#include "ui/builtin_watch.h"

#include <QCoroSignal>
#include <QCoroTimer>

#include "platform/debug_log.h"
#include "ui/one_shot.h"
#include "ui/stream_feeder.h"
#include "ui/stream_road_rules.h"

namespace velmor {
namespace {

// Every stream is started with this preload figure; the engine decides what it means.
constexpr qint64 preloadBytes = 524288000;
// Handover once three quarters of the buffer is filled, or once the stream has been Ready for
// readyAfter.
constexpr double handOverBuffer = 0.75;

// Disconnects when the scope ends, by return or by exception.
class ScopedConnection {
public:
    explicit ScopedConnection(QMetaObject::Connection connection) : m_connection(std::move(connection)) {}
    ~ScopedConnection() { QObject::disconnect(m_connection); }
    ScopedConnection(const ScopedConnection&) = delete;
    // Not copyable, so each connection is disconnected exactly once.
    ScopedConnection& operator=(const ScopedConnection&) = delete;

private:
    QMetaObject::Connection m_connection;
};

// The values of one stream wait that the handlers, the limit and the monitor share.
struct StreamWait {
    StreamWaitValues values;
    QString streamUrl;
    // Empty until handover or the limit; an error leaves it empty.
    QString resultUrl;
    QString errorText;
    // Clock time of the first Ready feed; readyAfter counts from it.
    std::optional<std::chrono::milliseconds> readySince;
    // Set at handover; later Ready feeds then change nothing.
    bool opened = false;
    bool waiting = true;   // until the wait completes; the monitor ticks on after it
};

} // namespace

// Without a clock, the member steady clock is used; tests pass their own.
BuiltinWatch::BuiltinWatch(TorrentEngine& engine, WatchOverlay& overlay, RoadTimings timings,
                           RoadClock* clock, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_overlay(overlay)
    , m_timings(timings)
    , m_clock(clock ? *clock : m_steady)
{
    connect(&m_engine, &TorrentEngine::streamFeed, this, [this](const QMap<int, StreamSnapshot>& streams) {
        // Only the current stream's snapshot is kept; feeds for other stream ids are ignored.
        if (m_streamId && streams.contains(*m_streamId))
            m_latestStream = streams.value(*m_streamId);
    });
}

BuiltinWatch::~BuiltinWatch() = default;

void BuiltinWatch::screenGone()
{
    // The monitor is the only part of a wait that outlives startAndWait, so it is stopped here.
    if (m_monitor)
        m_monitor->stop();
    m_monitor.reset();
}

QCoro::Task<std::optional<QString>> BuiltinWatch::streamUrl(QString magnet)
{
    // The overlay is reset so figures from an earlier watch do not show during this one.
    m_overlay.setPreparing(true);
    m_overlay.setSeeds(0);
    m_overlay.setPeers(0);
    m_overlay.setRate(0);
    m_overlay.setBuffer(0.0);
    m_overlay.setStalledFor(0);

    const int torrentId = co_await addAndMetadata(magnet);
    if (!m_overlay.mounted())
        co_return std::nullopt;

    const QList<TorrentFileEntry> videos = videoFilesOf(m_engine.listFiles(torrentId));
    int fileIndex = -1;
    // With fewer than two videos, fileIndex stays -1 and is passed to streamFile as it is.
    if (videos.size() >= 2) {
        // Preparing is off while the picker shows, and back on only if the screen is still there.
        m_overlay.setPreparing(false);
        const std::optional<int> chosen = co_await m_overlay.pickEpisode(videos);
        // Nullopt means no episode was picked; nothing is started.
        if (!chosen)
            co_return std::nullopt;
        if (m_overlay.mounted())
            m_overlay.setPreparing(true);
        fileIndex = *chosen;
    }

    const QString url = co_await startAndWait(torrentId, fileIndex);
    if (!m_overlay.mounted() || url.isEmpty())
        co_return std::nullopt;
    co_return url;
}

QCoro::Task<int> BuiltinWatch::addAndMetadata(QString magnet)
{
    // The same link while its torrent is held returns the held torrent without re-adding it or
    // waiting again.
    if (m_torrentId && m_magnet == magnet) {
        debugLog(QStringLiteral("[watch] torrent reuses id=%1 (нет рестарта)").arg(*m_torrentId));
        co_return *m_torrentId;
    }
    // Another link: the previous stream and torrent are ended first.
    engineCleanup();

    const int id = m_engine.addLink(magnet);
    // Stored before waiting, so a later engineCleanup reaches this torrent even if the wait
    // throws.
    m_torrentId = id;
    m_magnet = magnet;

    // Example: with now at 1000 ms and a 60000 ms limit, the wait fails after 61000 ms.
    const std::chrono::milliseconds deadline = m_clock.now() + m_timings.metadataLimit;
    bool ready = false;
    QString errorText;
    // The handler writes ready and errorText by reference; ScopedConnection disconnects it on
    // return or throw, before those locals go.
    ScopedConnection listening(connect(&m_engine, &TorrentEngine::torrentFeed, this,
                                       [&, id](const QMap<int, TorrentSnapshot>& torrents) {
        const auto it = torrents.constFind(id);
        if (it == torrents.constEnd() || !m_overlay.mounted())
            return;
        m_overlay.setSeeds(it->seeds);
        m_overlay.setPeers(it->peers);
        m_overlay.setRate(it->downloadRate);
        // Ready needs the metadata flag and a non-empty file list.
        if (it->hasMetadata && !m_engine.listFiles(id).isEmpty())
            ready = true;
        if (it->state == TorrentState::Error && !it->errorText.isEmpty())
            errorText = it->errorText;
    }));

    // Polls instead of awaiting a signal; the deadline is tested before each sleep.
    while (!ready && errorText.isEmpty()) {
        if (m_clock.now() > deadline)
            throw EngineError("раздача не отвечает (60с)");
        co_await QCoro::sleepFor(m_timings.metadataPoll);
        if (!m_overlay.mounted())
            throw EngineError("экран закрыт");
    }

    if (errorText.isEmpty())
        co_return id;
    // The failed torrent is dropped so that a retry adds it anew.
    engineCleanup();
    throw EngineError(errorText.toStdString());
}

QCoro::Task<QString> BuiltinWatch::startAndWait(int torrentId, int fileIndex)
{
    // Any earlier stream is ended first, and restartPause passes before the new one starts.
    if (m_streamId) {
        try {
            m_engine.endStream(*m_streamId);
        } catch (const std::exception&) {
            // Ending a stream that is already gone changes nothing.
        }
        m_streamId.reset();
        co_await QCoro::sleepFor(m_timings.restartPause);
    }

    const StreamSnapshot snapshot = m_engine.streamFile(torrentId, fileIndex, preloadBytes);
    const int streamId = snapshot.id;
    m_streamId = streamId;
    m_latestStream = snapshot;

    // The feeder is local: it lives only for this wait and is stopped at handover.
    StreamFeeder feeder(QUrl(snapshot.url), {m_timings.feeder, m_timings.feederConnect, m_timings.feederResponse});
    feeder.start();
    debugLog(QStringLiteral("[streammon][FEEDER] started url=") + snapshot.url);

    // Shared with the monitor, which goes on logging these values after the wait.
    auto wait = std::make_shared<StreamWait>();
    wait->streamUrl = snapshot.url;

    // Replacing the pointer destroys the previous call's monitor.
    m_monitor = std::make_unique<QTimer>();
    m_monitor->setInterval(m_timings.monitor);
    // While the wait runs, the overlay says when no data comes (ticks are seconds).
    connect(m_monitor.get(), &QTimer::timeout, m_monitor.get(), [this, wait] {
        for (const QString& line : wait->values.monitorTick())
            debugLog(line);
        // The stalled figure is shown only while the wait runs.
        if (wait->waiting && m_overlay.mounted())
            m_overlay.setStalledFor(wait->values.stalled() ? wait->values.quietTicks : 0);
    });
    m_monitor->start();

    OneShot completion;
    const std::chrono::milliseconds readyAfter = m_timings.readyAfter;
    // Connected with completion as context: both handlers and the limit end when completion is
    // destroyed with this scope, so capturing feeder and completion by reference holds.
    connect(&m_engine, &TorrentEngine::streamFeed, &completion,
            [this, wait, streamId, readyAfter, &feeder, &completion](const QMap<int, StreamSnapshot>& streams) {
        const auto it = streams.constFind(streamId);
        if (it == streams.constEnd() || !m_overlay.mounted())
            return;
        StreamWaitValues& v = wait->values;
        v.rate = it->downloadRate;
        v.bufferFraction = it->bufferFraction;
        v.bufferedPieces = it->bufferedPieces;
        v.neededPieces = it->neededPieces;
        v.readHead = it->readHead;
        v.activePeers = it->activePeers;
        v.stateName = streamStateName(it->state);
        m_overlay.setBuffer(it->bufferFraction);
        m_overlay.setRate(it->downloadRate);
        // Zero active peers leaves the torrent's peer figure in place.
        if (it->activePeers > 0)
            m_overlay.setPeers(it->activePeers);

        // An error ends the wait with a text and no URL.
        if (it->state == StreamState::Error) {
            wait->errorText = QStringLiteral("ошибка потока");
            completion.fire();
            return;
        }
        if (wait->opened || it->state != StreamState::Ready)
            return;
        if (!wait->readySince)
            wait->readySince = m_clock.now();
        // Example: readyAfter 3000 ms, Ready first at 10000 ms with buffer 0.4; a feed at 13000 ms
        // hands over below 0.75. The test runs only on feeds.
        if (it->bufferFraction >= handOverBuffer || m_clock.now() - *wait->readySince >= readyAfter) {
            wait->opened = true;
            wait->resultUrl = it->url;
            feeder.stop();
            debugLog(v.snap(QStringLiteral("[PLAYER_OPEN] feeder stopped, player takes url")));
            completion.fire();
        }
    });
    connect(&m_engine, &TorrentEngine::torrentFeed, &completion,
            [this, wait, torrentId](const QMap<int, TorrentSnapshot>& torrents) {
        const auto it = torrents.constFind(torrentId);
        if (it == torrents.constEnd() || !m_overlay.mounted())
            return;
        wait->values.seeds = it->seeds;
        wait->values.peers = it->peers;
        wait->values.progress = it->progress;
        m_overlay.setSeeds(it->seeds);
        m_overlay.setPeers(it->peers);
        m_overlay.setRate(it->downloadRate);
    });

    // At the limit without a handover, the URL from the start is used so the player opens anyway.
    m_clock.callAfter(m_timings.limit, &completion, [wait, &completion] {
        if (completion.fired())
            return;
        if (wait->resultUrl.isEmpty())
            wait->resultUrl = wait->streamUrl;
        completion.fire();
    });

    // If completion has already fired, completed would not come again.
    if (!completion.fired())
        co_await qCoro(&completion, &OneShot::completed);
    // From here on the monitor only logs.
    wait->waiting = false;
    if (m_overlay.mounted())
        m_overlay.setStalledFor(0);
    // The limit, the feeder and both listeners end with this scope; the monitor goes on.
    if (!wait->errorText.isEmpty())
        throw EngineError(wait->errorText.toStdString());
    co_return wait->resultUrl;
}

void BuiltinWatch::engineCleanup()
{
    if (m_streamId) {
        // Each end has its own try, so a failing endStream still lets the torrent be dropped; the
        // ids are cleared either way.
        try {
            m_engine.endStream(*m_streamId);
        } catch (const std::exception&) {
        }
        m_streamId.reset();
    }
    if (m_torrentId) {
        try {
            m_engine.dropTorrent(*m_torrentId);
        } catch (const std::exception&) {
        }
        m_torrentId.reset();
    }
    m_magnet.reset();
}

} // namespace velmor
