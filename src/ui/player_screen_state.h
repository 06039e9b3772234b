#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>

#include "player/mpv_player.h"
#include "player/player_state.h"
#include "ui/next_episode_offer.h"
#include "ui/road_clock.h"

namespace velmor {

class ResumeStore;

// Which stored position a playback reads and writes: one file of one release.
struct ResumeKey {
    std::string infoHash;
    int fileIndex = -1;
    std::string label;               // the file's label (an episode), for the start page
    nlohmann::ordered_json record;   // the catalog record it is watched from
};

// What the player screen plays: the stream (or any http/file URL), the title shown in the
// OSD, the torrent's episodes when it holds several, and where its position is kept.
struct PlayRequest {
    QUrl url;
    QString title;
    QVariantList episodes;   // {label, selected}
    std::optional<ResumeKey> resume;
};

// State of the player screen: libmpv and the remote's rules (PlayerState), fed with the
// keys the view receives; the resume question before playing; the position saved on
// leaving, on a pause and every 10 s. The view calls start() once its video item is ready,
// and dispose() when the screen goes.
class PlayerScreenState : public QObject {
    Q_OBJECT
    Q_PROPERTY(velmor::MpvPlayer* player READ player CONSTANT)
    Q_PROPERTY(velmor::PlayerState* controls READ controls CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    // Parts of the file that are already here, for the progress bar: [{from, to}] as
    // fractions of its length.
    Q_PROPERTY(QVariantList heldRanges READ heldRanges NOTIFY heldRangesChanged)
    // The question before playing: "Продолжить с 1:02:13" (index 0) or "Сначала" (index 1).
    Q_PROPERTY(bool asking READ asking NOTIFY questionChanged)
    Q_PROPERTY(QString resumeText READ resumeText NOTIFY questionChanged)
    Q_PROPERTY(int questionIndex READ questionIndex NOTIFY questionChanged)
    // At the end of an episode: the next one, taken when its countdown runs out.
    Q_PROPERTY(velmor::NextEpisodeOffer* nextEpisode READ nextEpisode CONSTANT)

public:
    static inline const QString fromStartText = QStringLiteral("Сначала");
    static constexpr std::chrono::milliseconds saveInterval{10000};

    // `output`: tests and benchmarks play without sound or picture.
    PlayerScreenState(PlayRequest request, ResumeStore* resume, MpvPlayer::Options output = {},
                      QObject* parent = nullptr);
    ~PlayerScreenState() override;

    MpvPlayer* player() const { return m_player; }
    PlayerState* controls() const { return m_controls; }
    QString title() const { return m_request.title; }
    const PlayRequest& request() const { return m_request; }
    QVariantList heldRanges() const { return m_heldRanges; }
    void setHeldRanges(const QVariantList& ranges);
    bool asking() const { return m_offer.has_value(); }
    QString resumeText() const;
    int questionIndex() const { return m_questionIndex; }
    NextEpisodeOffer* nextEpisode() const { return m_next; }
    // Tests count the offer's seconds by hand; `clock` outlives this object.
    void setClock(RoadClock& clock) { m_next->setClock(clock); }

    // The video item can take pictures: mpv opens the URL (after the question, if any).
    Q_INVOKABLE void start();
    // A key as the view got it (Qt key code); true when the screen used it.
    Q_INVOKABLE bool keyPressed(int qtKey, bool autoRepeat);
    Q_INVOKABLE bool keyReleased(int qtKey, bool autoRepeat);
    // The player takes every key of `window` while `active` (its page is the one shown),
    // before any element of the window: the page has no focusable elements of its own.
    Q_INVOKABLE void takeKeys(QWindow* window, bool active);
    // The screen is gone: the position is saved, playback stops, the state deletes itself.
    Q_INVOKABLE void dispose();
    // Keeps the current position (no-op before the file is open or without a key).
    void savePosition();
    void setSaveInterval(std::chrono::milliseconds interval) { m_saveTimer.setInterval(interval); }

signals:
    void heldRangesChanged();
    void questionChanged();
    // Back: the view pops the screen.
    void closeRequested();
    // An episode of the torrent was chosen (in "Серии", or the next one offered at the end
    // of an episode): its position in the episodes. The screen closes right after; whoever
    // made it plays that episode.
    void episodeChosen(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answer(bool resume);
    void loadWhenReady();
    // The episode after the one playing; -1 when it is the last (or there are none).
    int nextEpisodeIndex() const;
    void chooseEpisode(int index);

    PlayRequest m_request;
    ResumeStore* m_resume;
    MpvPlayer* m_player;
    PlayerState* m_controls;
    QTimer m_saveTimer;
    SteadyRoadClock m_steady;
    NextEpisodeOffer* m_next;
    QVariantList m_heldRanges;
    QPointer<QWindow> m_window;
    bool m_keysActive = false;
    std::optional<double> m_offer;
    int m_questionIndex = 0;
    double m_startAt = 0;
    bool m_videoReady = false;
    bool m_loaded = false;
    bool m_opened = false;
};

} // namespace velmor
