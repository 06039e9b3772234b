#pragma once

#include <QList>
#include <QObject>
#include <QVariantList>

#include "engine/api/torrent_engine.h"

namespace velmor {

class PlayerScreenState;

// Feeds the player screen from the engine's stream it plays: the parts of the file the
// engine holds go to the progress bar, and a stream that breaks shows its failure with
// "Назад". A child of the screen's state, so it ends with the screen.
class PlayerStreamFeed : public QObject {
    Q_OBJECT
public:
    static inline const QString streamFailedText =
        QStringLiteral("Поток прервался: торрент-движок сообщил об ошибке.");

    // `latest`: the stream's snapshot so far, since the feed speaks only on a change.
    PlayerStreamFeed(TorrentEngine& engine, const StreamSnapshot& latest, PlayerScreenState& screen);

    // The held parts as the bar draws them: [{from, to}] fractions of the file's size.
    static QVariantList barRanges(const QList<HeldRange>& held, qint64 fileSize);

private:
    void take(const QMap<int, StreamSnapshot>& streams);
    void show(const StreamSnapshot& stream);

    const int m_streamId;
    PlayerScreenState& m_screen;
    bool m_failed = false;
};

} // namespace velmor
