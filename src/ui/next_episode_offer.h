#pragma once

#include <chrono>

#include <QObject>
#include <QString>

namespace velmor {

class RoadClock;

// The offer of the next episode when one ends: "Следующая серия через 10 с", counting down
// once a second. Select takes it at once (accepted), Back closes it (the viewer stays), and
// at 0 it is taken. Time comes from a RoadClock, so tests move it by hand.
class NextEpisodeOffer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString episode READ episode NOTIFY changed)

public:
    static constexpr int seconds = 10;

    // `clock` outlives this object.
    explicit NextEpisodeOffer(RoadClock& clock, QObject* parent = nullptr);
    void setClock(RoadClock& clock) { m_clock = &clock; }

    bool open() const { return m_open; }
    int secondsLeft() const { return m_left; }
    QString text() const;
    QString episode() const { return m_episode; }

    // Opens the offer of `episode` (its label) for the full ten seconds.
    void start(const QString& episode);
    // Select: the next episode now.
    void accept();
    // Back, or the playback went on (a seek back from the end): no next episode.
    void dismiss();

signals:
    void changed();
    void accepted();

private:
    void scheduleTick(std::chrono::milliseconds after);
    void close();

    RoadClock* m_clock;
    bool m_open = false;
    int m_left = 0;
    std::chrono::milliseconds m_deadline{0};
    QString m_episode;
    // Each opening counts its own seconds: a tick of an earlier one is ignored.
    quint64 m_run = 0;
};

} // namespace velmor
