#include "ui/player_stream_feed.h"

#include "platform/debug_log.h"
#include "ui/player_screen_state.h"

namespace velmor {

PlayerStreamFeed::PlayerStreamFeed(TorrentEngine& engine, int streamId, PlayerScreenState& screen)
    : QObject(&screen), m_streamId(streamId), m_screen(screen)
{
    connect(&engine, &TorrentEngine::streamFeed, this, &PlayerStreamFeed::take);
}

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
    if (it == streams.constEnd())
        return;
    m_screen.setHeldRanges(barRanges(it->heldRanges, it->fileSize));
    // mpv may still play what it has read ahead; the viewer hears why it stops now.
    if (it->state == StreamState::Error && !m_failed) {
        m_failed = true;
        debugLog(QStringLiteral("[player] the engine's stream failed: ") + it->url);
        m_screen.controls()->setError(streamFailedText);
    }
}

} // namespace velmor
