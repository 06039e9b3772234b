/*
 * Wraps a libmpv instance for use on the UI thread. The constructor registers property observers
 * under the PropertyId values and installs a wake-up callback that queues drainEvents. drainEvents
 * pulls mpv's events until none remain and turns them into signals. It hands property changes to
 * handlePropertyChange, which caches each value and signals only when the value differs, except
 * the track list, which always signals. Commands go through command, which null-terminates the
 * argument list and sends it asynchronously. Every public action does nothing when the core failed
 * to start.
 */
#include "player/mpv_player.h"

#include <vector>

#include <QMetaObject>

#include "player/mpv_tracks.h"

namespace velmor {

namespace {

// These are the reply ids under which properties are observed. handlePropertyChange switches on
// them through reply_userdata, so each id must match its observeProperty call.
enum PropertyId : uint64_t { TimePos = 1, Duration, Pause, PausedForCache, CacheBuffering, TrackList, EofReached };

} // namespace

MpvPlayer::MpvPlayer(QObject* parent) : MpvPlayer(Options{}, parent) {}

MpvPlayer::MpvPlayer(Options options, QObject* parent)
    : QObject(parent), m_core(createMpvCore(options.video, options.audio))
{
    if (!m_core)
        return;
    mpv_handle* h = m_core->handle();
    const MpvApi& mpv = m_core->api();
    mpv.observeProperty(h, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv.observeProperty(h, Duration, "duration", MPV_FORMAT_DOUBLE);
    mpv.observeProperty(h, Pause, "pause", MPV_FORMAT_FLAG);
    mpv.observeProperty(h, PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv.observeProperty(h, CacheBuffering, "cache-buffering-state", MPV_FORMAT_INT64);
    mpv.observeProperty(h, TrackList, "track-list", MPV_FORMAT_NODE);
    mpv.observeProperty(h, EofReached, "eof-reached", MPV_FORMAT_FLAG);
    // Called on one of mpv's threads: only hand a drain to the UI thread. A drain queued
    // for a player that is gone by then is dropped with the player's posted events.
    mpv.setWakeupCallback(h, [](void* self) {
        QMetaObject::invokeMethod(static_cast<MpvPlayer*>(self), "drainEvents", Qt::QueuedConnection);
    }, this);
}

MpvPlayer::~MpvPlayer()
{
    if (!m_core)
        return;
    // The callback is cleared before stopping, because the shared core can outlive this object
    // while the video item's renderer still holds it, and mpv must not call into a destroyed
    // player.
    m_core->api().setWakeupCallback(m_core->handle(), nullptr, nullptr);
    command({"stop"});
}

void MpvPlayer::command(std::initializer_list<const char*> args)
{
    if (!m_core)
        return;
    // mpv takes the argument array as null-terminated, so a null entry is appended after the given
    // arguments.
    std::vector<const char*> list(args);
    list.push_back(nullptr);
    m_core->api().commandAsync(m_core->handle(), 0, list.data());
}

void MpvPlayer::load(const QUrl& url, double startSeconds)
{
    if (!m_core)
        return;
    m_errorText.clear();
    // This is set as the start option before loadfile, so the new file opens there. A zero or
    // negative start becomes "0.000", and 95.5 becomes "95.500".
    const QByteArray start = QByteArray::number(startSeconds > 0 ? startSeconds : 0, 'f', 3);
    m_core->api().setPropertyString(m_core->handle(), "start", start.constData());
    // Local files are passed as plain paths; other addresses are passed as percent-encoded URL
    // text.
    const QByteArray target = url.isLocalFile() ? url.toLocalFile().toUtf8() : url.toEncoded();
    command({"loadfile", target.constData(), "replace"});
}

void MpvPlayer::setPaused(bool paused)
{
    if (!m_core)
        return;
    int flag = paused ? 1 : 0;
    m_core->api().setPropertyAsync(m_core->handle(), 0, "pause", MPV_FORMAT_FLAG, &flag);
    // Shown at once, so that a second key right after the first toggles back; mpv's own
    // report follows.
    if (paused != m_paused) {
        m_paused = paused;
        emit pausedChanged();
    }
}

void MpvPlayer::seekTo(double seconds)
{
    const QByteArray target = QByteArray::number(seconds < 0 ? 0 : seconds, 'f', 3);
    command({"seek", target.constData(), "absolute+exact"});
}

void MpvPlayer::setAudioTrack(int id)
{
    const QByteArray value = QByteArray::number(id);
    command({"set", "aid", value.constData()});
}

void MpvPlayer::setSubtitleTrack(int id)
{
    // An id of 0 or below sends "no", which turns subtitles off.
    const QByteArray value = id > 0 ? QByteArray::number(id) : QByteArray("no");
    command({"set", "sid", value.constData()});
}

void MpvPlayer::stop()
{
    command({"stop"});
}

QString MpvPlayer::failureText(int mpvError, const QString& mpvReason)
{
    switch (mpvError) {
    case MPV_ERROR_LOADING_FAILED:
        return QStringLiteral("Не удалось открыть видео: поток или файл недоступен.");
    case MPV_ERROR_UNKNOWN_FORMAT:
        return QStringLiteral("Этот файл не удаётся воспроизвести: формат не распознан.");
    case MPV_ERROR_NOTHING_TO_PLAY:
        return QStringLiteral("В файле нет ни видео, ни звука, которые можно воспроизвести.");
    default:
        return QStringLiteral("Ошибка воспроизведения: ") + mpvReason;
    }
}

void MpvPlayer::drainEvents()
{
    if (!m_core)
        return;
    for (;;) {
        // A timeout of 0 returns at once, and MPV_EVENT_NONE then means the queue is empty, which
        // ends the loop.
        mpv_event* event = m_core->api().waitEvent(m_core->handle(), 0);
        switch (event->event_id) {
        case MPV_EVENT_NONE:
            return;
        case MPV_EVENT_PROPERTY_CHANGE:
            handlePropertyChange(event);
            break;
        case MPV_EVENT_FILE_LOADED:
            emit fileLoaded();
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            emit playbackRestarted();
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            // Only ends caused by an error are reported; files that end for any other reason pass
            // silently.
            if (end->reason == MPV_END_FILE_REASON_ERROR) {
                const QString reason = QString::fromUtf8(m_core->api().errorString(end->error));
                m_errorText = failureText(end->error, reason);
                emit failed(m_errorText, reason);
            }
            break;
        }
        default:
            break;
        }
    }
}

void MpvPlayer::handlePropertyChange(void* eventPtr)
{
    const auto* event = static_cast<mpv_event*>(eventPtr);
    const auto* property = static_cast<mpv_event_property*>(event->data);
    // A property with no value yet (format NONE or no data) reads as 0 or false below, so, for
    // example, the duration falls back to 0 while no file is open.
    const bool has = property->format != MPV_FORMAT_NONE && property->data;
    switch (event->reply_userdata) {
    case TimePos: {
        const double value = has ? *static_cast<double*>(property->data) : 0;
        if (value != m_position) {
            m_position = value;
            emit positionChanged();
        }
        break;
    }
    case Duration: {
        const double value = has ? *static_cast<double*>(property->data) : 0;
        if (value != m_duration) {
            m_duration = value;
            emit durationChanged();
        }
        break;
    }
    case Pause: {
        // mpv delivers MPV_FORMAT_FLAG values as an int.
        const bool value = has && *static_cast<int*>(property->data);
        if (value != m_paused) {
            m_paused = value;
            emit pausedChanged();
        }
        break;
    }
    case PausedForCache: {
        const bool value = has && *static_cast<int*>(property->data);
        if (value != m_waitingForData) {
            m_waitingForData = value;
            emit bufferingChanged();
        }
        break;
    }
    case CacheBuffering: {
        const int value = has ? int(*static_cast<int64_t*>(property->data)) : 0;
        if (value != m_bufferingPercent) {
            m_bufferingPercent = value;
            emit bufferingChanged();
        }
        break;
    }
    case TrackList:
        // The list is rebuilt and signalled on every change, with no comparison against the old
        // list.
        m_tracks = has ? tracksFromNode(*static_cast<mpv_node*>(property->data)) : QVariantList{};
        emit tracksChanged();
        break;
    case EofReached: {
        const bool value = has && *static_cast<int*>(property->data);
        if (value != m_atEnd) {
            m_atEnd = value;
            emit atEndChanged();
        }
        break;
    }
    default:
        break;
    }
}

} // namespace velmor
