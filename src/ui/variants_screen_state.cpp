/*
 * Holds what the variants screen shows of one torrent record and runs its Watch and Download
 * actions as coroutines. Watch reads the stored player and engine choices, then takes one of
 * several roads: an external TorrServe app, a TorrServer over the network, the built-in engine, or
 * an external app for the magnet itself. Every road that gets an address or fails ends in
 * openStream, which tries the built-in player, then an app, and otherwise copies the magnet and
 * shows a toast. Every coroutine holds a Busy guard, and dispose only marks the state unmounted,
 * so the object is deleted after the last running coroutine ends.
 */
#include "ui/variants_screen_state.h"

#include <algorithm>

#include <QCoroSignal>
#include <QQmlEngine>

#include "core/info_hash.h"
#include "platform/debug_log.h"
#include "platform/host_channel.h"
#include "platform/preference_store.h"
#include "player/mpv_video_item.h"
#include "services/app_actions.h"
#include "services/torrserver_client.h"
#include "ui/filter_options.h"
#include "ui/link_handoff.h"
#include "ui/player_screen_state.h"
#include "ui/player_stream_feed.h"
#include "ui/stream_road_rules.h"
#include "ui/tile_data.h"
#include "ui/torrserver_watch.h"
#include "ui/watch_engine_choice.h"

namespace velmor {
namespace {

using filter_options::qs;

// Texts used inside coroutines (GCC 12 cannot compile QStringLiteral there).
const QString systemChoice = QStringLiteral("system");
const QString torrServeEngine = QStringLiteral("torrserve");
const QString anyVideo = QStringLiteral("video/*");
const QString watchStep = QStringLiteral("watch");

QString noPlayerToast(const QString& label)
{
    return label + QStringLiteral(": не найдено приложение — magnet скопирован");
}

QString copiedToast(const QString& label)
{
    return label + QStringLiteral(": magnet скопирован в буфер");
}

void logLine(const char* text, const QString& detail)
{
    debugLog(QString::fromUtf8(text) + detail);
}

} // namespace

VariantsScreenState::Busy::Busy(VariantsScreenState& state)
    : m_state(state)
{
    // Counts running coroutines; each entry point and each step holds one guard for its whole run.
    ++m_state.m_running;
}

VariantsScreenState::Busy::~Busy()
{
    // The last guard to end after dispose schedules the deletion, so no coroutine resumes on a
    // deleted object.
    if (--m_state.m_running == 0 && !m_state.m_mounted)
        m_state.deleteLater();
}

VariantsScreenState::VariantsScreenState(Torrent record, VariantsDeps deps, QObject* parent)
    : QObject(parent)
    , m_record(std::move(record))
    , m_deps(std::move(deps))
    , m_handoff(m_deps.launcher, m_deps.clipboard)
{
    // Without an engine there is no built-in road; watch then notifies and opens the magnet
    // elsewhere.
    if (m_deps.engine)
        m_builtin = std::make_unique<BuiltinWatch>(*m_deps.engine, *this, m_deps.timings, m_deps.clock);
}

VariantsScreenState::~VariantsScreenState() = default;

void VariantsScreenState::dispose()
{
    // A second call to dispose does nothing.
    if (!m_mounted)
        return;
    m_mounted = false;
    // Ends any open episode dialog with a cancel, so a suspended pickEpisode resumes and returns
    // nothing.
    cancelEpisode();
    if (m_builtin)
        m_builtin->screenGone();
    // While coroutines are still running, deletion waits for the last Busy guard.
    if (m_running == 0)
        deleteLater();
}

void VariantsScreenState::update()
{
    emit stateChanged();
}

// ---- The record ----

QString VariantsScreenState::title() const { return qs(m_record.title); }
QString VariantsScreenState::posterUrl() const { return loadablePosterUrl(m_record.posterUrl); }
QString VariantsScreenState::overview() const { return qs(m_record.overview); }

QVariantList VariantsScreenState::genreIds() const
{
    QVariantList ids;
    for (std::int64_t id : m_record.genreIds)
        ids.append(QVariant::fromValue<qint64>(id));
    return ids;
}

bool VariantsScreenState::showSizeChip() const
{
    // The size chip shows only for zero or one variant, and only when the best variant's size is
    // known.
    return variantCount() <= 1 && !bestSize().isEmpty();
}

QString VariantsScreenState::bestSize() const
{
    return m_record.variants.empty() ? QString() : qs(m_record.best().size);
}

QString VariantsScreenState::selectedMagnet() const
{
    // An out-of-range selection yields an empty magnet, which the later magnet checks reject.
    if (m_selected < 0 || m_selected >= variantCount())
        return {};
    return qs(m_record.variants[static_cast<std::size_t>(m_selected)].magnet);
}

// ---- What changes ----

void VariantsScreenState::setSelected(int index)
{
    // Ignores out-of-range indices and a repeat of the current one, so no stateChanged is emitted
    // for them.
    if (index < 0 || index >= variantCount() || index == m_selected)
        return;
    m_selected = index;
    update();
}

void VariantsScreenState::setPreparing(bool on)
{
    m_preparing = on;
    update();
}

void VariantsScreenState::setSeeds(int seeds)
{
    m_seeds = seeds;
    update();
}

void VariantsScreenState::setPeers(int peers)
{
    m_peers = peers;
    update();
}

void VariantsScreenState::setRate(qint64 rate)
{
    m_rate = rate;
    update();
}

void VariantsScreenState::setBuffer(double buffer)
{
    // Clamped to 0..1: a reported 1.3 is shown as 1.0.
    m_buffer = std::clamp(buffer, 0.0, 1.0);
    update();
}

void VariantsScreenState::setStalledFor(int seconds)
{
    // Unlike the other setters, this one drops repeats, since the monitor calls it on every tick.
    if (seconds == m_stalledFor)
        return;
    m_stalledFor = seconds;
    update();
}

// ---- The episode dialog ----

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
    // The rows are also kept as the built-in player's playlist; m_episodes is cleared when the
    // dialog closes, but m_playlist is not.
    m_playlist = rows;
    update();
    const auto [chosen, fileIndex] = co_await qCoro(this, &VariantsScreenState::episodeChoiceEnded);
    if (!chosen)
        co_return std::nullopt;
    co_return fileIndex;
}

void VariantsScreenState::chooseEpisode(int fileIndex)
{
    if (m_episodes.isEmpty())
        return;
    for (const QVariant& row : std::as_const(m_episodes)) {
        if (row.toMap().value(QStringLiteral("fileIndex")).toInt() == fileIndex) {
            // The chosen file and its label serve the playlist's selected mark and the resume key.
            m_watchedFile = fileIndex;
            m_watchedLabel = row.toMap().value(QStringLiteral("label")).toString();
            m_episodes.clear();
            update();
            emit episodeChoiceEnded(true, fileIndex);
            return;
        }
    }
}

void VariantsScreenState::cancelEpisode()
{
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

// ---- Watch and Download ----

void VariantsScreenState::notify(const QString& text)
{
    // Toasts are dropped after dispose.
    if (m_mounted)
        emit toastRequested(text);
}

void VariantsScreenState::watchSelected()
{
    runWatch(selectedMagnet());
}

void VariantsScreenState::downloadSelected()
{
    runDownload(selectedMagnet());
}

QCoro::Task<> VariantsScreenState::runWatch(QString magnet)
{
    Busy busy(*this);
    // With no variants nothing is tried, and actionFinished is still emitted, so the view learns
    // that the action ended.
    if (variantCount() == 0)
        notify(noVariantsToast);
    else
        co_await watch(magnet);
    emit actionFinished();
}

QCoro::Task<> VariantsScreenState::runDownload(QString magnet)
{
    Busy busy(*this);
    if (variantCount() == 0)
        notify(noVariantsToast);
    else
        co_await download(magnet);
    emit actionFinished();
}

QString VariantsScreenState::readChoice(const QString& key, const QString& fallback) const
{
    // Without a store, or when the value is missing, empty or of the wrong type, the fallback
    // applies.
    if (!m_deps.store)
        return fallback;
    try {
        if (auto value = m_deps.store->readString(key); value && !value->isEmpty())
            return *value;
    } catch (const PreferenceTypeError&) {
        // A wrongly typed choice counts as none.
    }
    return fallback;
}

QCoro::Task<> VariantsScreenState::watch(QString magnet)
{
    Busy busy(*this);
    const QString player = readChoice(prefs::watchAction, AppActions::defaultPlayer);
    const QString label = AppActions::label(player);
    // Clears the episode and playlist of the previous Watch, so a single-file stream has no
    // playlist and -1 as its file.
    m_watchedFile = -1;
    m_watchedLabel.clear();
    m_playlist.clear();
    const QString stored = readChoice(prefs::engine, QString());
    // With a network and a choice that asks for TorrServer, watchByEngineChoice decides, and a
    // false result falls through to the built-in road. Otherwise, an empty or torrserve choice
    // hands the magnet to the TorrServe app, and any other choice goes on below.
    if (m_deps.network && choiceAsksTorrServer(stored)) {
        if (co_await watchByEngineChoice(stored, magnet, player, label))
            co_return;
    } else if (stored.isEmpty() || stored == torrServeEngine) {
        co_await openTorrServe(magnet);
        co_return;
    }
    const std::optional<QString> uri = LinkHandoff::magnetUri(magnet);
    if (!uri) {
        logLine("[watch] not a magnet link, not opened: ", magnet);
        notify(badMagnetToast);
        co_return;
    }
    // Without an engine, the magnet itself goes to a player or app.
    if (!m_builtin) {
        notify(engineAbsentToast);
        co_await openStream(magnet, magnet, player, label);
        co_return;
    }
    co_await watchBy(*m_builtin, magnet, *uri, player, label);
}

QCoro::Task<> VariantsScreenState::watchBy(WatchRoad& road, QString magnet, QString uri, QString player,
                                           QString label)
{
    Busy busy(*this);
    std::optional<QString> url;
    bool failed = false;
    QString failure;
    try {
        // The error is only recorded inside the handler, because C++ does not allow co_await in a
        // catch block; the fallback to opening the magnet runs after it.
        url = co_await road.streamUrl(uri);
    } catch (const std::exception& e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
    }
    if (failed) {
        if (!m_mounted)
            co_return;
        setPreparing(false);
        logLine("[watch] engine failed: ", failure);
        co_await openStream(magnet, magnet, player, label);
        co_return;
    }
    // No address (such as a cancelled choice) or a closed screen ends quietly.
    if (!url || !m_mounted)
        co_return;
    setPreparing(false);
    co_await openStream(*url, magnet, player, label);
}

QCoro::Task<> VariantsScreenState::openTorrServe(QString magnet)
{
    Busy busy(*this);
    bool opened = false;
    const std::optional<QString> uri = LinkHandoff::magnetUri(magnet);
    if (!uri)
        logLine("[watch] not a magnet link, not handed to TorrServe: ", magnet);
    else if (m_deps.host)
        opened = co_await m_deps.host->openExternal(*uri, HostChannel::torrServePackage);
    if (opened)
        co_return;
    // When no app opened, the magnet is copied and the toast says so; a failed copy gets the
    // bad-magnet toast.
    notify(m_handoff.copyMagnet(magnet) ? torrServeToast : badMagnetToast);
}

QCoro::Task<bool> VariantsScreenState::watchByEngineChoice(QString stored, QString magnet, QString player,
                                                           QString label)
{
    Busy busy(*this);
    const std::optional<QString> uri = LinkHandoff::magnetUri(magnet);
    if (!uri) {
        logLine("[watch] not a magnet link, not opened: ", magnet);
        notify(badMagnetToast);
        co_return true;
    }
    // A TorrServe app that the host starts comes first where the user chose it.
    if (stored == torrServeEngine && m_deps.host
        && co_await m_deps.host->openExternal(*uri, HostChannel::torrServePackage))
        co_return true;
    TorrServerClient client(*m_deps.network, m_deps.store ? readTorrServerConfig(*m_deps.store) : TorrServerConfig{});
    // The echo answer and the stored choice pick the engine: TorrServer, none (copy the magnet),
    // or the built-in one, for which false is returned so watch goes on.
    const bool answers = co_await TorrServerWatch::answers(client);
    switch (chooseWatchEngine(stored.isEmpty() ? std::nullopt : std::optional<QString>(stored), answers)) {
    case WatchEngine::TorrServer:
        co_await watchWithTorrServer(client, *uri, player, label);
        co_return true;
    case WatchEngine::Unavailable:
        notify(m_handoff.copyMagnet(magnet) ? torrServeToast : badMagnetToast);
        co_return true;
    case WatchEngine::Builtin:
        break;
    }
    co_return false;
}

QCoro::Task<> VariantsScreenState::watchWithTorrServer(TorrServerClient& client, QString magnet, QString player,
                                                       QString label)
{
    Busy busy(*this);
    const RoadTimings& t = m_deps.timings;
    // Fills Timings in its order metadataPoll, metadataLimit, statPoll, readyAfter, limit, so the
    // feeder interval serves as the stat poll.
    TorrServerWatch road(*this, client, {t.metadataPoll, t.metadataLimit, t.feeder, t.readyAfter, t.limit},
                         qs(m_record.title), qs(m_record.posterUrl));
    std::optional<QString> url;
    std::optional<TorrServerError> failure;
    try {
        url = co_await road.run(magnet);
    } catch (const TorrServerError& e) {
        failure = e;
    } catch (const std::exception& e) {
        // Other exceptions are wrapped under the watch step, so their log line also names a step.
        failure = TorrServerError(watchStep, e.what());
    }
    if (failure) {
        logLine("[watch] TorrServer failed at ", failure->step() + QLatin1String(": ") + QString::fromUtf8(failure->what()));
        if (m_mounted)
            setPreparing(false);
        notify(m_handoff.copyMagnet(magnet) ? torrServeToast : badMagnetToast);
        co_return;
    }
    if (!url || !m_mounted)
        co_return;
    setPreparing(false);
    // The TorrServer address is registered with the handoff before openStream checks it with
    // isStream.
    m_handoff.allowTorrServerStream(QUrl(*url, QUrl::StrictMode));
    co_await openStream(*url, magnet, player, label);
}

QCoro::Task<> VariantsScreenState::openStream(QString url, QString copyText, QString player,
                                              QString label)
{
    Busy busy(*this);
    const QUrl parsed(url, QUrl::StrictMode);
    const bool stream = m_handoff.isStream(parsed);
    // The built-in player takes only stream addresses; anything else, or a player that fails,
    // switches to the system app choice.
    if (player == AppActions::builtinPlayer) {
        if (stream && openPlayer(url, copyText))
            co_return;
        // A magnet link (or a player that cannot start) goes to whatever app takes it.
        player = systemChoice;
        label = AppActions::label(systemChoice);
    }
    if (co_await openExternal(url, player, anyVideo))
        co_return;
    // The chosen player is missing: the stream still plays, inside the app.
    if (stream && m_mounted && openPlayer(url, copyText))
        co_return;
    notify(m_handoff.copyMagnet(copyText) ? noPlayerToast(label) : badMagnetToast);
}

bool VariantsScreenState::openPlayer(const QString& url, const QString& magnet)
{
    if (!m_deps.builtinPlayer)
        return false;
    QVariantList episodes;
    // Marks as selected the row whose file index matches the watched file; with -1, no row is
    // selected.
    for (const QVariant& row : std::as_const(m_playlist)) {
        const QVariantMap episode = row.toMap();
        episodes.append(QVariantMap{
            {QStringLiteral("label"), episode.value(QStringLiteral("label"))},
            {QStringLiteral("selected"), episode.value(QStringLiteral("fileIndex")).toInt() == m_watchedFile},
        });
    }
    PlayRequest request{QUrl(url, QUrl::StrictMode), title(), episodes, std::nullopt};
    // A resume key is set only when the magnet yields an info hash.
    if (const auto hash = magnetInfoHash(magnet.toStdString()))
        request.resume = ResumeKey{*hash, m_watchedFile, m_watchedLabel.toStdString(), m_record.toJson()};
    // Without an OpenGL scene graph mpv has nowhere to draw: it plays the sound alone.
    MpvPlayer::Options output;
    output.video = MpvVideoItem::canDraw();
    auto player = std::make_unique<PlayerScreenState>(std::move(request), m_deps.resume, output);
    // When mpv does not start, the player is discarded and false sends the caller to an external
    // app.
    if (!player->player()->isValid()) {
        debugLog(QStringLiteral("[watch] built-in player unavailable (libmpv does not start), the stream goes to an external player"));
        return false;
    }
    debugLog(QStringLiteral("[watch] playing in the built-in player: ") + url);
    // A feed is attached only for a local address, when the built-in engine has a latest stream.
    if (m_builtin && m_builtin->latestStream() && LinkHandoff::isLocalStream(QUrl(url, QUrl::StrictMode)))
        new PlayerStreamFeed(*m_deps.engine, *m_builtin->latestStream(), *player);
    // The view that pushes the player screen owns it from here; the script engine must not.
    QQmlEngine::setObjectOwnership(player.get(), QQmlEngine::CppOwnership);
    // This state is the connection's context, so episode choices stop arriving once it is
    // destroyed.
    connect(player.get(), &PlayerScreenState::episodeChosen, this, [this](int position) { playEpisode(position); });
    emit playerRequested(player.release());
    return true;
}

QCoro::Task<> VariantsScreenState::playEpisode(int position)
{
    Busy busy(*this);
    // Acts only on a mounted screen, after the built-in road has a torrent, and for a position
    // inside the playlist.
    if (!m_mounted || !m_builtin || !m_builtin->torrentId() || position < 0 || position >= m_playlist.size())
        co_return;
    const QVariantMap episode = m_playlist[position].toMap();
    m_watchedFile = episode.value(QStringLiteral("fileIndex")).toInt();
    m_watchedLabel = episode.value(QStringLiteral("label")).toString();
    logLine("[watch] episode chosen in the player: ", m_watchedLabel);
    const QString magnet = m_builtin->magnet().value_or(QString());
    setPreparing(true);
    QString url;
    try {
        // Restarts streaming on another file of the same torrent; startAndWait ends the previous
        // stream first.
        url = co_await m_builtin->startAndWait(*m_builtin->torrentId(), m_watchedFile);
    } catch (const std::exception& e) {
        logLine("[watch] engine failed: ", QString::fromUtf8(e.what()));
    }
    if (!m_mounted)
        co_return;
    setPreparing(false);
    // A stream that fails goes the way of any failed Watch: the magnet link to another app.
    if (url.isEmpty() || !openPlayer(url, magnet))
        co_await openStream(magnet, magnet, AppActions::builtinPlayer, AppActions::label(AppActions::builtinPlayer));
}

QCoro::Task<bool> VariantsScreenState::openExternal(QString url, QString appId, QString mimeType)
{
    Busy busy(*this);
    co_return co_await m_handoff.open(url, appId, mimeType);
}

QCoro::Task<> VariantsScreenState::download(QString magnet)
{
    Busy busy(*this);
    const QString downloader = readChoice(prefs::downloadAction, systemChoice);
    const QString label = AppActions::label(downloader);
    // A text that is not a magnet is logged and not opened; the copy result then picks the toast.
    if (!LinkHandoff::magnetUri(magnet))
        logLine("[watch] not a magnet link, not opened: ", magnet);
    else if (co_await openExternal(magnet, downloader, QString()))
        co_return;
    notify(m_handoff.copyMagnet(magnet) ? copiedToast(label) : badMagnetToast);
}

} // namespace velmor
