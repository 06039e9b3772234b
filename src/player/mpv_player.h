#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include "player/mpv_core.h"

namespace velmor {

// libmpv driven from the UI thread: commands go in, mpv's events come back as Qt signals
// on the UI thread (mpv's wake-up calls a queued drain of its event queue). Observed:
// time-pos, duration, pause, paused-for-cache, cache-buffering-state, track-list,
// eof-reached. Pictures are drawn by MpvVideoItem from the same core.
class MpvPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(bool waitingForData READ waitingForData NOTIFY bufferingChanged)
    Q_PROPERTY(int bufferingPercent READ bufferingPercent NOTIFY bufferingChanged)
    Q_PROPERTY(bool atEnd READ atEnd NOTIFY atEndChanged)
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY tracksChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY failed)

public:
    struct Options {
        bool video = true;
        bool audio = true;
    };

    explicit MpvPlayer(QObject* parent = nullptr);
    MpvPlayer(Options options, QObject* parent = nullptr);
    ~MpvPlayer() override;

    // False when libmpv could not be started; every command is then ignored.
    bool isValid() const { return m_core != nullptr; }
    const MpvCore& core() const { return m_core; }

    // Starts playing `url` (http or file), from `startSeconds` when above 0.
    void load(const QUrl& url, double startSeconds = 0);
    void setPaused(bool paused);
    void togglePause() { setPaused(!m_paused); }
    // An exact seek to `seconds` from the start (clamped to the file).
    void seekTo(double seconds);
    // Track ids as in `tracks`; 0 turns subtitles off.
    void setAudioTrack(int id);
    void setSubtitleTrack(int id);
    void stop();

    double position() const { return m_position; }
    double duration() const { return m_duration; }
    bool paused() const { return m_paused; }
    bool waitingForData() const { return m_waitingForData; }
    int bufferingPercent() const { return m_bufferingPercent; }
    bool atEnd() const { return m_atEnd; }
    // Each track: {id (int), type ("audio", "sub", "video"), label, selected (bool)}.
    QVariantList tracks() const { return m_tracks; }
    QString errorText() const { return m_errorText; }
    // The viewer's text for one of libmpv's error codes; `mpvReason` (mpv's own words for
    // it) ends the text of a code without one of ours.
    static QString failureText(int mpvError, const QString& mpvReason = {});

signals:
    void positionChanged();
    void durationChanged();
    void pausedChanged();
    void bufferingChanged();
    void atEndChanged();
    void tracksChanged();
    // The file is open and its tracks known.
    void fileLoaded();
    // Playback (re)started after a load or a seek: the next picture is on its way.
    void playbackRestarted();
    // The file could not be played: `text` says so to the viewer, `reason` is mpv's own.
    void failed(const QString& text, const QString& reason);

private:
    Q_INVOKABLE void drainEvents();
    void handlePropertyChange(void* property);
    void command(std::initializer_list<const char*> args);

    MpvCore m_core;
    double m_position = 0;
    double m_duration = 0;
    bool m_paused = false;
    bool m_waitingForData = false;
    int m_bufferingPercent = 0;
    bool m_atEnd = false;
    QVariantList m_tracks;
    QString m_errorText;
};

} // namespace velmor
