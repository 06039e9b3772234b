/*
 * Ties the player screen to one engine stream by its id. The snapshot passed in is shown at once,
 * then every engine feed that holds the id is shown as well. Held ranges become bar fractions, and
 * the first error state sets the controls' error.
 */
#include "ui/player_stream_feed.h"

#include "platform/debug_log.h"
#include "ui/player_screen_state.h"

namespace velmor {

PlayerStreamFeed::PlayerStreamFeed(TorrentEngine& engine, const StreamSnapshot& latest, PlayerScreenState& screen)
    : QObject(&screen), m_streamId(latest.id), m_screen(screen)
{
    connect(&engine, &TorrentEngine::streamFeed, this, &PlayerStreamFeed::take);
    show(latest);
}

// Example: a 1000-byte file holding 250 to 500 gives {from 0.25, to 0.5}; a zero or negative size
// gives no ranges at all.
QVariantList PlayerStreamFeed::barRanges(const QList<HeldRange>& held, qint64 fileSize)
{
    QVariantList ranges;
    if (fileSize <= 0)
        return ranges;
    const double size = static_cast<double>(fileSize);
    for (const HeldRange& range : held)
        ranges.append(QVariantMap{{QStringLiteral("from"), range.from / size}, {QStringLiteral("to"), range.to / size}});
    return ranges;
}

void PlayerStreamFeed::take(const QMap<int, StreamSnapshot>& streams)
{
    const auto it = streams.constFind(m_streamId);
    if (it != streams.constEnd())
        show(*it);
}

void PlayerStreamFeed::show(const StreamSnapshot& stream)
{
    m_screen.setHeldRanges(barRanges(stream.heldRanges, stream.fileSize));
    // mpv may still play what it has read ahead; the viewer hears why it stops now.
    if (stream.state == StreamState::Error && !m_failed) {
        m_failed = true;
        debugLog(QStringLiteral("[player] the engine's stream failed: ") + stream.url);
        m_screen.controls()->setError(streamFailedText);
    }
}

} // namespace velmor
