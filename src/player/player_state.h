#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include "player/held_seek.h"
#include "player/mpv_player.h"

namespace velmor {

// What the remote does in the player, without pixels. The OSD shows the progress bar and,
// below it, the row "Аудио", "Субтитры" (and "Серии" when episodes are set); each opens a
// list. Keys:
// - Select: pause/play and show the OSD; on the row, open its list; in a list, choose.
// - Left/Right: −/+10 s, accelerating while held (see HeldSeek), the target shown until
//   the key is up; on the row, move between its buttons.
// - Up/Down: between the bar and the row; in a list, between its rows.
// - Back: close an open list, else leave the player.
// The OSD hides after 4 s without a key.
class PlayerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(velmor::MpvPlayer* player READ player CONSTANT)
    Q_PROPERTY(bool osdVisible READ osdVisible NOTIFY stateChanged)
    // "bar" or "row": where the OSD's focus is (a list, when open, has it instead).
    Q_PROPERTY(QString focusArea READ focusArea NOTIFY stateChanged)
    Q_PROPERTY(QStringList rowButtons READ rowButtons NOTIFY stateChanged)
    Q_PROPERTY(int rowIndex READ rowIndex NOTIFY stateChanged)
    // "", "audio", "sub" or "episodes".
    Q_PROPERTY(QString openList READ openList NOTIFY stateChanged)
    Q_PROPERTY(QString listTitle READ listTitle NOTIFY stateChanged)
    // Rows of the open list: {label, selected}.
    Q_PROPERTY(QVariantList listRows READ listRows NOTIFY stateChanged)
    Q_PROPERTY(int listIndex READ listIndex NOTIFY stateChanged)
    Q_PROPERTY(bool seeking READ seeking NOTIFY stateChanged)
    Q_PROPERTY(double seekTarget READ seekTarget NOTIFY stateChanged)
    Q_PROPERTY(QString seekTargetText READ seekTargetText NOTIFY stateChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY timesChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY timesChanged)
    // "Буферизация: N%" while mpv waits for data; "" otherwise.
    Q_PROPERTY(QString bufferingText READ bufferingText NOTIFY stateChanged)
    // Why the file does not play; "" while it does.
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)

public:
    enum class Key { Select, Left, Right, Up, Down, Back };
    using Clock = std::function<int64_t()>;   // milliseconds of a steady clock

    static inline const QString audioButton = QStringLiteral("Аудио");
    static inline const QString subtitlesButton = QStringLiteral("Субтитры");
    static inline const QString episodesButton = QStringLiteral("Серии");
    static inline const QString subtitlesOff = QStringLiteral("Выключены");

    explicit PlayerState(MpvPlayer* player, QObject* parent = nullptr);
    ~PlayerState() override;

    // Tests drive the hold with their own clock and a short OSD time.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setOsdTimeout(std::chrono::milliseconds timeout);

    // A key of the remote; true when the player used it.
    bool press(Key key, bool autoRepeat);
    bool release(Key key, bool autoRepeat);

    // The torrent's episodes ({label, selected}); two or more show "Серии".
    void setEpisodes(const QVariantList& episodes);
    // Shows a failure ("" clears it): the message with "Назад" replaces the OSD.
    void setError(const QString& text);

    MpvPlayer* player() const { return m_player; }
    bool osdVisible() const { return m_osdVisible; }
    QString focusArea() const { return m_onRow ? QStringLiteral("row") : QStringLiteral("bar"); }
    QStringList rowButtons() const;
    int rowIndex() const { return m_rowIndex; }
    QString openList() const { return m_openList; }
    QString listTitle() const;
    QVariantList listRows() const;
    int listIndex() const { return m_listIndex; }
    bool seeking() const { return m_seek.active(); }
    double seekTarget() const { return m_seek.target(); }
    QString seekTargetText() const;
    QString positionText() const;
    QString durationText() const;
    QString bufferingText() const;
    QString errorText() const { return m_errorText; }

signals:
    void stateChanged();
    void timesChanged();
    // Back outside a list, or Select/Back on the failure message.
    void leaveRequested();
    // A row of "Серии" was chosen: its position in the episodes.
    void episodeChosen(int index);
    // The viewer paused or played with Select (the screen saves the position on a pause).
    void pauseToggled(bool paused);

private:
    void showOsd();
    void hideOsd();
    void openRowList();
    void chooseListRow();
    void seekKey(int direction, bool autoRepeat);
    QVariantList tracksOf(const QString& type) const;
    double seekBase() const;
    void update() { emit stateChanged(); }

    QPointer<MpvPlayer> m_player;
    Clock m_clock;
    QTimer m_osdTimer;
    bool m_osdVisible = false;
    bool m_onRow = false;
    int m_rowIndex = 0;
    QString m_openList;
    int m_listIndex = 0;
    QVariantList m_episodes;
    QString m_errorText;
    HeldSeek m_seek;
    // A seek on its way: the next step counts from its target, not from the old position.
    double m_pendingSeek = -1;
};

} // namespace velmor
