#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "engine/api/torrent_engine.h"

namespace velmor {

// The pure rules of the built-in watch road, apart from the screen so tests reach them.

// The files whose name, lower-cased, ends with ".mkv", ".mp4" or ".avi", in the order given.
QList<TorrentFileEntry> videoFilesOf(const QList<TorrentFileEntry>& files);

// The episode dialog's label of a file at `position` (from 0) under the record's `title`:
// "Серия 5 (S01E05) - Шоу" when the name holds SxxEyy, else "Файл 1 - Шоу"; an empty title
// is replaced by the name without its extension, dots as spaces.
QString prettyEpisodeLabel(const QString& name, int position, const QString& title);

// What one stream wait records from the feeds, and the "[streammon]" lines made from it.
struct StreamWaitValues {
    qint64 rate = 0;
    int bufferedPieces = 0;
    int neededPieces = 0;
    qint64 readHead = 0;
    int activePeers = 0;
    double bufferFraction = 0.0;
    QString stateName = QStringLiteral("?");
    int seeds = 0;
    int peers = 0;
    double progress = 0.0;
    int lowRateCount = 0;
    bool collapsed = false;
    double lastMilestone = 0.0;
    // Ticks in a row on which nothing came: no download rate, no new buffered piece and no
    // progress of the torrent since the tick before.
    int quietTicks = 0;
    int quietBufferedPieces = 0;
    double quietProgress = 0.0;

    // Below this download rate (bytes per second) the monitor counts a low tick.
    static constexpr qint64 lowRate = 512000;
    // After this many quiet ticks (seconds) the stream is stalled: the monitor logs
    // "[STALL] no data for 15s" once and the overlay says so.
    static constexpr int stallTicks = 15;

    bool stalled() const { return quietTicks >= stallTicks; }

    // One "[streammon]" line with the tag and every recorded value.
    QString snap(const QString& tag) const;
    // One tick of the stream monitor: updates the milestone and rate watch and returns the
    // lines to log, in order (none, one or several).
    QStringList monitorTick();
};

} // namespace velmor
