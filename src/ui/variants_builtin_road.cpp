// The built-in watch road of the variants screen: add the magnet link, await its metadata,
// choose an episode, start a local stream and feed it until it may be handed to a player.
#include "ui/variants_screen_state.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>

#include "platform/debug_log.h"
#include "ui/one_shot.h"
#include "ui/stream_feeder.h"
#include "ui/stream_road_rules.h"

namespace velmor {
namespace {

// Every stream is started with this preload figure; the engine decides what it means.
constexpr qint64 preloadBytes = 524288000;
// A Ready stream is handed over once its buffer fraction reaches this value; readyAfter is the
// other way out.
constexpr double handOverBuffer = 0.75;

// Disconnects when the scope ends, by return or by exception.
class ScopedConnection {
public:
    explicit ScopedConnection(QMetaObject::Connection connection) : m_connection(std::move(connection)) {}
    // Disconnecting in the destructor means a listener that captures locals by reference cannot
    // run after the scope holding them ends, whether the coroutine returns or throws.
    ~ScopedConnection() { QObject::disconnect(m_connection); }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

private:
    QMetaObject::Connection m_connection;
};

// The values of one stream wait that the handlers, the limit and the monitor share.
struct StreamWait {
    // The figures the monitor logs on each tick, filled in by both feed listeners.
    StreamWaitValues values;
    QString streamUrl;
    // Empty until the stream is handed over, or until the limit falls back to streamUrl.
    QString resultUrl;
    // Set only on a stream error; startAndWait throws it once the wait ends.
    QString errorText;
    // Started at the first Ready report, so readyAfter counts from then, not from the start of the
    // stream.
    std::optional<QElapsedTimer> readySince;
    // Set at hand-over, so later Ready reports change nothing.
    bool opened = false;
    bool waiting = true;   // until the wait completes; the monitor ticks on after it
};

} // namespace

// Resets the overlay, waits for the metadata, asks for an episode when there are two or more video
// files, and returns the stream address. It returns nullopt when the choice is cancelled, the
// screen is gone or no address came; errors from the steps propagate as exceptions.
QCoro::Task<std::optional<QString>> VariantsScreenState::builtinRoad(QString magnet)
{
    setPreparing(true);
    setSeeds(0);
    setPeers(0);
    setRate(0);
    setBuffer(0.0);
    setStalledFor(0);

    const int torrentId = co_await addAndMetadata(magnet);
    if (!mounted())
        co_return std::nullopt;

    const QList<TorrentFileEntry> videos = videoFiles(m_deps.engine->listFiles(torrentId));
    // -1 means no file was chosen and is passed as is to streamFile when there are fewer than two
    // video files.
    int fileIndex = -1;
    if (videos.size() >= 2) {
        // The preparing overlay is lifted while the dialog is open, and is set again only if the
        // screen still stands after the choice.
        setPreparing(false);
        const std::optional<int> chosen = co_await pickEpisode(videos);
        if (!chosen)
            co_return std::nullopt;
        if (mounted())
            setPreparing(true);
        fileIndex = *chosen;
    }

    const QString url = co_await startAndWait(torrentId, fileIndex);
    if (!mounted() || url.isEmpty())
        co_return std::nullopt;
    co_return url;
}

QCoro::Task<int> VariantsScreenState::addAndMetadata(QString magnet)
{
    TorrentEngine& engine = *m_deps.engine;
    // The same magnet as the last one reuses its torrent id, without adding it again or waiting
    // for metadata.
    if (m_torrentId && m_magnet == magnet) {
        debugLog(QStringLiteral("[watch] torrent reuses id=%1 (нет рестарта)").arg(*m_torrentId));
        co_return *m_torrentId;
    }
    // Any earlier stream and torrent are dropped before a different magnet is added.
    engineCleanup();

    const int id = engine.addLink(magnet);
    m_torrentId = id;
    m_magnet = magnet;

    QElapsedTimer started;
    started.start();
    bool ready = false;
    QString errorText;
    // The listener writes ready and errorText through references; ScopedConnection disconnects it
    // before these locals go out of scope.
    ScopedConnection listening(connect(&engine, &TorrentEngine::torrentFeed, this,
                                       [&, id](const QMap<int, TorrentSnapshot>& torrents) {
        const auto it = torrents.constFind(id);
        if (it == torrents.constEnd() || !mounted())
            return;
        setSeeds(it->seeds);
        setPeers(it->peers);
        setRate(it->downloadRate);
        // Metadata alone is not enough: the engine must also list at least one file.
        if (it->hasMetadata && !m_deps.engine->listFiles(id).isEmpty())
            ready = true;
        if (it->state == TorrentState::Error && !it->errorText.isEmpty())
            errorText = it->errorText;
    }));

    // Polls rather than awaiting a signal, so the limit and the mounted check run after each
    // sleep. With a 60000 ms limit and 300 ms polls, about 200 sleeps pass before the throw.
    while (!ready && errorText.isEmpty()) {
        if (std::chrono::milliseconds(started.elapsed()) > timings().metadataLimit)
            throw EngineError("раздача не отвечает (60с)");
        co_await QCoro::sleepFor(timings().metadataPoll);
        // A screen closed mid-wait throws, and the torrent id stays recorded, so engineCleanup can
        // still drop it.
        if (!mounted())
            throw EngineError("экран закрыт");
    }

    if (errorText.isEmpty())
        co_return id;
    // An engine error drops the torrent before its text is thrown, so the next Watch adds the
    // magnet afresh.
    engineCleanup();
    throw EngineError(errorText.toStdString());
}

QList<TorrentFileEntry> VariantsScreenState::videoFiles(const QList<TorrentFileEntry>& files)
{
    return videoFilesOf(files);
}

// Publishes one row per video file, holding the engine's file index rather than the list position,
// then suspends until chooseEpisode or cancelEpisode emits episodeChoiceEnded.
QCoro::Task<std::optional<int>> VariantsScreenState::pickEpisode(QList<TorrentFileEntry> files)
{
    if (!mounted())
        co_return std::nullopt;
    QVariantList rows;
    for (int i = 0; i < files.size(); ++i) {
        rows.append(QVariantMap{
            {QStringLiteral("fileIndex"), files[i].index},
            {QStringLiteral("label"), prettyEpisode(files[i].name, i)},
            {QStringLiteral("size"), fmtBytes(double(files[i].size))},
        });
    }
    m_episodes = rows;
    update();
    const auto [chosen, fileIndex] = co_await qCoro(this, &VariantsScreenState::episodeChoiceEnded);
    if (!chosen)
        co_return std::nullopt;
    co_return fileIndex;
}

void VariantsScreenState::chooseEpisode(int fileIndex)
{
    // Only an index present in the open dialog's rows ends the choice; an unknown index, or a call
    // with no dialog open, is ignored.
    if (m_episodes.isEmpty())
        return;
    for (const QVariant& row : std::as_const(m_episodes)) {
        if (row.toMap().value(QStringLiteral("fileIndex")).toInt() == fileIndex) {
            m_episodes.clear();
            update();
            emit episodeChoiceEnded(true, fileIndex);
            return;
        }
    }
}

void VariantsScreenState::cancelEpisode()
{
    // Does nothing when no dialog is open, so it can be called unconditionally.
    if (m_episodes.isEmpty())
        return;
    m_episodes.clear();
    update();
    emit episodeChoiceEnded(false, -1);
}

QString VariantsScreenState::prettyEpisode(const QString& name, int position) const
{
    return prettyEpisodeLabel(name, position, title());
}

// Starts a stream of fileIndex and feeds it. It resolves to the engine's url once the stream is
// Ready and either buffered enough or Ready for readyAfter, or to the start address when the
// overall limit passes first. It throws on a stream error.
QCoro::Task<QString> VariantsScreenState::startAndWait(int torrentId, int fileIndex)
{
    TorrentEngine& engine = *m_deps.engine;
    // Any previous stream is ended first, then a pause passes before the new one starts.
    if (m_streamId) {
        try {
            engine.endStream(*m_streamId);
        } catch (const std::exception&) {
            // Ending a stream that is already gone changes nothing.
        }
        m_streamId.reset();
        co_await QCoro::sleepFor(timings().restartPause);
    }

    const StreamSnapshot snapshot = engine.streamFile(torrentId, fileIndex, preloadBytes);
    const int streamId = snapshot.id;
    m_streamId = streamId;

    // The feeder reads the local stream address while the wait runs; it is stopped at hand-over
    // and destroyed with this scope.
    StreamFeeder feeder(QUrl(snapshot.url), {timings().feeder, timings().feederConnect, timings().feederResponse});
    feeder.start();
    debugLog(QStringLiteral("[streammon][FEEDER] started url=") + snapshot.url);

    // Shared with the monitor, which goes on logging these values after the wait.
    auto wait = std::make_shared<StreamWait>();
    wait->streamUrl = snapshot.url;

    // Kept in a member, the monitor outlives this coroutine and replaces the one from the previous
    // call; its lambda holds wait through a shared pointer for that reason.
    m_monitor = std::make_unique<QTimer>();
    m_monitor->setInterval(timings().monitor);
    // While the wait runs, the overlay says when no data comes (ticks are seconds).
    connect(m_monitor.get(), &QTimer::timeout, m_monitor.get(), [this, wait] {
        for (const QString& line : wait->values.monitorTick())
            debugLog(line);
        // After the wait, waiting is false, so ticks only log and the stall figure stays at 0.
        if (wait->waiting && mounted())
            setStalledFor(wait->values.stalled() ? wait->values.quietTicks : 0);
    });
    m_monitor->start();

    OneShot completion;
    const std::chrono::milliseconds readyAfter = timings().readyAfter;
    // The listeners and the limit use completion as their context object, so its destruction at
    // the end of this scope disconnects them before feeder, captured by reference, is destroyed.
    connect(&engine, &TorrentEngine::streamFeed, &completion,
            [this, wait, streamId, readyAfter, &feeder, &completion](const QMap<int, StreamSnapshot>& streams) {
        const auto it = streams.constFind(streamId);
        if (it == streams.constEnd() || !mounted())
            return;
        StreamWaitValues& v = wait->values;
        v.rate = it->downloadRate;
        v.bufferFraction = it->bufferFraction;
        v.bufferedPieces = it->bufferedPieces;
        v.neededPieces = it->neededPieces;
        v.readHead = it->readHead;
        v.activePeers = it->activePeers;
        v.stateName = streamStateName(it->state);
        setBuffer(it->bufferFraction);
        setRate(it->downloadRate);
        // Only a positive count overwrites the peers set from the torrent feed.
        if (it->activePeers > 0)
            setPeers(it->activePeers);

        // An error report ends the wait at once, with an error text.
        if (it->state == StreamState::Error) {
            wait->errorText = QStringLiteral("ошибка потока");
            completion.fire();
            return;
        }
        // Before hand-over, only Ready reports go on to the checks below; other reports just
        // update the figures.
        if (wait->opened || it->state != StreamState::Ready)
            return;
        if (!wait->readySince) {
            wait->readySince.emplace();
            wait->readySince->start();
        }
        // Example: a Ready stream buffered at 0.6 keeps waiting, and it opens when the buffer
        // reaches 0.75 or readyAfter passes since its first Ready report, whichever comes first.
        if (it->bufferFraction >= handOverBuffer || std::chrono::milliseconds(wait->readySince->elapsed()) >= readyAfter) {
            wait->opened = true;
            wait->resultUrl = it->url;
            feeder.stop();
            debugLog(v.snap(QStringLiteral("[PLAYER_OPEN] feeder stopped, player takes url")));
            completion.fire();
        }
    });
    connect(&engine, &TorrentEngine::torrentFeed, &completion,
            [this, wait, torrentId](const QMap<int, TorrentSnapshot>& torrents) {
        const auto it = torrents.constFind(torrentId);
        if (it == torrents.constEnd() || !mounted())
            return;
        wait->values.seeds = it->seeds;
        wait->values.peers = it->peers;
        wait->values.progress = it->progress;
        setSeeds(it->seeds);
        setPeers(it->peers);
        setRate(it->downloadRate);
    });

    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &completion, [wait, &completion] {
        if (completion.fired())
            return;
        // When the limit passes without a hand-over, the start address is returned, so a slow
        // stream is still handed over instead of failing.
        if (wait->resultUrl.isEmpty())
            wait->resultUrl = wait->streamUrl;
        completion.fire();
    });
    limit.start(timings().limit);

    // The fired check covers a completion that fired before the await; a signal emitted before the
    // await would never resume it.
    if (!completion.fired())
        co_await qCoro(&completion, &OneShot::completed);
    wait->waiting = false;
    if (mounted())
        setStalledFor(0);
    // The limit, the feeder and both listeners end with this scope; the monitor goes on.
    if (!wait->errorText.isEmpty())
        throw EngineError(wait->errorText.toStdString());
    co_return wait->resultUrl;
}

// Ends the stream and drops the torrent, ignoring engine errors, then forgets the magnet so the
// next addAndMetadata does not reuse an id.
void VariantsScreenState::engineCleanup()
{
    TorrentEngine& engine = *m_deps.engine;
    if (m_streamId) {
        try {
            engine.endStream(*m_streamId);
        } catch (const std::exception&) {
        }
        m_streamId.reset();
    }
    if (m_torrentId) {
        try {
            engine.dropTorrent(*m_torrentId);
        } catch (const std::exception&) {
        }
        m_torrentId.reset();
    }
    m_magnet.reset();
}

} // namespace velmor
