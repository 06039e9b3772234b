/*
 * Takes a magnet through a TorrServer to a playable stream URL: run resets the overlay,
 * addAndFiles adds the torrent and polls until its file list arrives, chooseFile picks a file,
 * asking through the episode dialog only when there are several videos, and waitForBuffer polls
 * the stream stats until enough is buffered. Each step updates the shared overlay and checks as it
 * goes that the overlay is still mounted; a closed screen or a dismissed dialog ends the road with
 * nullopt. The road's own failures are thrown as TorrServerError tagged with the step: no hash, no
 * metadata in time, the screen closing during that wait, or a closed stream.
 */
#include "ui/torrserver_watch.h"

#include <algorithm>
#include <memory>

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QNetworkReply>

#include "platform/debug_log.h"
#include "services/body_limit.h"
#include "ui/stream_road_rules.h"

namespace velmor {
namespace {

const QString addStep = QStringLiteral("add");
const QString getStep = QStringLiteral("get");
const QString statStep = QStringLiteral("stat");

QList<TorrentFileEntry> entriesOf(const QList<TorrServerFile>& files)
{
    QList<TorrentFileEntry> entries;
    for (const TorrServerFile& file : files)
        entries.append({file.id, TorrServerWatch::fileName(file.path), file.length, false});
    return entries;
}

void logLine(const char* text, const QString& detail = {})
{
    debugLog(QString::fromUtf8(text) + detail);
}

bool elapsedPast(const QElapsedTimer& timer, std::chrono::milliseconds limit)
{
    return std::chrono::milliseconds(timer.elapsed()) >= limit;
}

} // namespace

TorrServerWatch::TorrServerWatch(WatchOverlay& screen, TorrServerClient& client, Timings timings,
                                 QString title, QString poster)
    : m_screen(screen)
    , m_client(client)
    , m_timings(timings)
    , m_title(std::move(title))
    , m_poster(std::move(poster))
{
}

QCoro::Task<bool> TorrServerWatch::answers(TorrServerClient& client)
{
    const QString where = client.baseUrl().toString();
    try {
        const QString version = co_await client.echo();
        logLine("[watch] TorrServer answers at ", where + QLatin1String(": ") + version);
        co_return true;
    } catch (const TorrServerError& e) {
        logLine("[watch] no TorrServer at ", where + QLatin1String(": ") + QString::fromUtf8(e.what()));
        co_return false;
    }
}

QString TorrServerWatch::fileName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "Show/S01/e01.mkv" gives "e01.mkv"; a path with no slash is returned whole.
    return slash < 0 ? path : path.mid(slash + 1);
}

TorrServerFile TorrServerWatch::defaultFile(const QList<TorrServerFile>& files)
{
    const QList<TorrentFileEntry> videos = videoFilesOf(entriesOf(files));
    // Exactly one video file wins; with none or several, the longest file of any kind is taken,
    // the first on a tie, and an empty list gives a default-constructed file.
    for (const TorrServerFile& file : files) {
        if (videos.size() == 1 && file.id == videos.front().index)
            return file;
    }
    const auto largest = std::max_element(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.length < b.length;
    });
    return largest == files.end() ? TorrServerFile{} : *largest;
}

void TorrServerWatch::show(const TorrServerStatus& status)
{
    if (!m_screen.mounted())
        return;
    m_screen.setSeeds(status.connectedSeeders);
    // Active peers are shown when there are any, otherwise the total peer count.
    m_screen.setPeers(status.activePeers > 0 ? status.activePeers : status.totalPeers);
    m_screen.setRate(static_cast<qint64>(status.downloadSpeed));
}

QCoro::Task<std::optional<QString>> TorrServerWatch::run(QString magnet)
{
    m_screen.setPreparing(true);
    m_screen.setSeeds(0);
    m_screen.setPeers(0);
    m_screen.setRate(0);
    m_screen.setBuffer(0.0);
    m_screen.setStalledFor(0);

    // Errors from adding or from the metadata wait are not caught here and reach run's caller.
    const TorrServerStatus status = co_await addAndFiles(magnet);
    if (!m_screen.mounted())
        co_return std::nullopt;
    const std::optional<TorrServerFile> file = co_await chooseFile(status.files);
    // nullopt here means the dialog was dismissed, no file carried the chosen id, or the screen
    // closed.
    if (!file || !m_screen.mounted())
        co_return std::nullopt;
    co_return co_await waitForBuffer(status.hash, *file);
}

QCoro::Task<TorrServerStatus> TorrServerWatch::addAndFiles(QString magnet)
{
    TorrServerStatus status = co_await m_client.add(magnet, m_title, m_poster);
    if (status.hash.isEmpty())
        throw TorrServerError(addStep, "the answer names no hash");
    const QString hash = status.hash;
    logLine("[watch] TorrServer added hash=", hash);

    // The built-in road's rule: ask every 300 ms, give up after 60 s.
    QElapsedTimer started;
    started.start();
    // An add answer that already lists files skips the polling entirely.
    while (status.files.isEmpty()) {
        if (elapsedPast(started, m_timings.metadataLimit))
            throw TorrServerError(getStep, "раздача не отвечает (60с)");
        co_await QCoro::sleepFor(m_timings.metadataPoll);
        if (!m_screen.mounted())
            throw TorrServerError(getStep, "экран закрыт");
        status = co_await m_client.get(hash);
        // Puts back the hash from add, so the status run receives carries it into waitForBuffer
        // whatever get returned.
        status.hash = hash;
        show(status);
    }
    co_return status;
}

QCoro::Task<std::optional<TorrServerFile>> TorrServerWatch::chooseFile(QList<TorrServerFile> files)
{
    const QList<TorrentFileEntry> videos = videoFilesOf(entriesOf(files));
    // Zero or one video needs no dialog; defaultFile decides.
    if (videos.size() < 2)
        co_return defaultFile(files);
    // Preparing is off while the dialog is up and back on after a choice, but only if the screen
    // still stands.
    m_screen.setPreparing(false);
    const std::optional<int> chosen = co_await m_screen.pickEpisode(videos);
    if (!chosen)
        co_return std::nullopt;
    if (m_screen.mounted())
        m_screen.setPreparing(true);
    for (const TorrServerFile& file : files) {
        // The dialog answers with an entry index, which entriesOf set to the file id.
        if (file.id == *chosen)
            co_return file;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> TorrServerWatch::waitForBuffer(QString hash, TorrServerFile file)
{
    const QString name = fileName(file.path);
    // This full-encoded URL is both what is logged and what the player is handed.
    const QString url = m_client.streamUrl(hash, file.id, name).toString(QUrl::FullyEncoded);
    logLine("[watch] TorrServer preloads ", url);

    // TorrServer answers the preload request once its buffer is full.
    ReplyPtr preload(m_client.startPreload(hash, file.id, name));
    // Shared: the reply may finish (aborted) after this wait has ended.
    auto preloadDone = std::make_shared<bool>(false);
    // The preload counts as done only on a clean finish with HTTP 200; an abort or error leaves
    // the flag false.
    QObject::connect(preload.get(), &QNetworkReply::finished, preload.get(), [preloadDone, r = preload.get()] {
        *preloadDone = r->error() == QNetworkReply::NoError
                       && r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    });

    QElapsedTimer started;
    started.start();
    std::optional<QElapsedTimer> readySince;
    while (!elapsedPast(started, m_timings.limit)) {
        std::optional<TorrServerStatus> status;
        try {
            status = co_await m_client.stat(hash, file.id, name);
        } catch (const TorrServerError& e) {
            // One failed look is no failure of the road: the next poll asks again.
            logLine("[watch] TorrServer stat failed: ", QString::fromUtf8(e.what()));
        }
        if (!m_screen.mounted())
            co_return std::nullopt;
        if (status) {
            if (status->stat == int(TorrServerStat::Closed))
                throw TorrServerError(statStep, "ошибка потока");
            const bool preloaded = *preloadDone;
            // Worked: with the preload unfinished, 30 of 60 MB preloaded gives 0.5; a preloadSize
            // of 0 gives 0, and a finished preload gives 1.
            const double buffer = preloaded ? 1.0
                                  : status->preloadSize > 0
                                      ? std::clamp(double(status->preloadedBytes) / double(status->preloadSize), 0.0, 1.0)
                                      : 0.0;
            show(*status);
            m_screen.setBuffer(buffer);
            const bool serving = status->stat == int(TorrServerStat::Preload) || status->stat == int(TorrServerStat::Working);
            if (serving || preloaded) {
                // The ready clock starts the first time the stream serves or the preload has
                // finished, and is never reset, even if a later stat shows otherwise.
                if (!readySince) {
                    readySince.emplace();
                    readySince->start();
                }
                // Hand-over comes at handOverBuffer or after readyAfter of readiness, whichever is
                // reached first.
                if (buffer >= handOverBuffer || elapsedPast(*readySince, m_timings.readyAfter)) {
                    logLine("[watch] TorrServer buffer ready, player takes ", url);
                    co_return url;
                }
            }
        }
        co_await QCoro::sleepFor(m_timings.statPoll);
        if (!m_screen.mounted())
            co_return std::nullopt;
    }
    // Running out of the limit still returns the URL: the wait itself never fails on time.
    logLine("[watch] TorrServer buffer not full in time, player takes ", url);
    co_return url;
}

} // namespace velmor
