/*
 * Holds the screen-free rules of the built-in watch road: a video filter by extension, the episode
 * dialog's label, and the stream monitor that turns one wait's recorded values into log lines.
 * monitorTick keeps its counters in the same StreamWaitValues it reads, so one instance has to
 * last the whole wait.
 */
#include "ui/stream_road_rules.h"

#include <cmath>

#include <QRegularExpression>

namespace velmor {

QList<TorrentFileEntry> videoFilesOf(const QList<TorrentFileEntry>& files)
{
    QList<TorrentFileEntry> videos;
    for (const TorrentFileEntry& file : files) {
        const QString name = file.name.toLower();
        if (name.endsWith(QLatin1String(".mkv")) || name.endsWith(QLatin1String(".mp4"))
            || name.endsWith(QLatin1String(".avi")))
            videos.append(file);
    }
    return videos;
}

QString prettyEpisodeLabel(const QString& name, int position, const QString& title)
{
    // Any last dot with 2 to 4 letters or digits counts as an extension, so "Show.2020" also loses
    // ".2020".
    static const QRegularExpression extension(QStringLiteral("\\.[A-Za-z0-9]{2,4}$"));
    static const QRegularExpression episode(QStringLiteral("[Ss](\\d{1,2})[Ee](\\d{1,2})"));
    QString base = name;
    if (const auto match = extension.match(base); match.hasMatch())
        base.remove(match.capturedStart(), match.capturedLength());
    const QString shown = title.isEmpty() ? QString(base).replace(u'.', u' ') : title;
    const auto match = episode.match(base);
    if (!match.hasMatch())
        return QStringLiteral("Файл %1 - %2").arg(position + 1).arg(shown);
    // Worked: "Show.S01E05.mkv" with no title gives base "Show.S01E05", shown "Show S01E05" and
    // "Серия 5 (S01E05) - Show S01E05"; "s1e5" is padded to S01E05.
    const QString season = match.captured(1).rightJustified(2, u'0');
    const QString number = match.captured(2).rightJustified(2, u'0');
    return QStringLiteral("Серия %1 (S%2E%3) - %4").arg(match.captured(2).toInt()).arg(season, number, shown);
}

QString StreamWaitValues::snap(const QString& tag) const
{
    // Buffer shows as a whole percent and progress with one decimal: 0.456 and 0.1234 give 46% and
    // 12.3%.
    return QStringLiteral("[streammon]") + tag + QStringLiteral(" rate=") + QString::number(rate)
           + QStringLiteral(" B/s buf=") + QString::number(bufferFraction * 100, 'f', 0)
           + QStringLiteral("% pieces=") + QString::number(bufferedPieces) + u'/' + QString::number(neededPieces)
           + QStringLiteral(" readHead=") + QString::number(readHead) + QStringLiteral(" seeds=")
           + QString::number(seeds) + QStringLiteral(" peers=") + QString::number(peers)
           + QStringLiteral(" active=") + QString::number(activePeers) + QStringLiteral(" progress=")
           + QString::number(progress * 100, 'f', 1) + QStringLiteral("% state=") + stateName;
}

QStringList StreamWaitValues::monitorTick()
{
    QStringList lines;
    // Milestones only rise: a jump from 0 to 0.8 logs 25%, 50% and 75% in this one tick, and none
    // is logged twice.
    for (double milestone : {0.25, 0.5, 0.75}) {
        if (milestone > lastMilestone && bufferFraction >= milestone) {
            lastMilestone = milestone;
            lines << snap(QStringLiteral("[MILESTONE %1%]").arg(std::lround(milestone * 100)));
        }
    }
    if (rate >= lowRate) {
        // RECOVER is logged only after a collapse that lasted five or more low ticks; a shorter
        // dip resets without a line.
        if (collapsed && lowRateCount >= 5)
            lines << snap(QStringLiteral("[RECOVER] rate restored"));
        lowRateCount = 0;
        collapsed = false;
    } else {
        ++lowRateCount;
        // The collapse is logged on the second low tick in a row and not again until the rate
        // recovers; 512000 is 500 × 1024, which the "500KB/s" tag reflects.
        if (lowRateCount >= 2 && !collapsed) {
            collapsed = true;
            lines << snap(QStringLiteral("[COLLAPSE] rate<500KB/s for 2s"));
        }
    }
    // Compared with the previous tick's values, which start at zero, so the very first tick can
    // already count as quiet.
    const bool quiet = rate == 0 && bufferedPieces == quietBufferedPieces && progress == quietProgress;
    quietBufferedPieces = bufferedPieces;
    quietProgress = progress;
    quietTicks = quiet ? quietTicks + 1 : 0;
    // Equality logs STALL once, when the run reaches 15; longer runs stay stalled silently, and
    // any tick with data resets the run so a later stall logs again.
    if (quietTicks == stallTicks)
        lines << snap(QStringLiteral("[STALL] no data for %1s").arg(stallTicks));
    return lines;
}

} // namespace velmor
