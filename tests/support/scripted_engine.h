#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "engine/api/torrent_engine.h"

namespace velmor::test {

// A TorrentEngine whose feeds the test writes one snapshot at a time. It records every call
// ("addLink MAGNET", "streamFile 0 -1", "endStream 0", "dropTorrent 0"), answers listFiles with
// `files` once the torrent's last snapshot has its metadata, and does nothing on its own:
// nothing is downloaded, no stream is served and no feed is sent unless the test sends it.
class ScriptedEngine : public TorrentEngine {
public:
    QCoro::Task<> start() override { co_return; }
    void configure(const EngineConfig&) override {}

    int addLink(const QString& magnet) override
    {
        record(QStringLiteral("addLink ") + magnet);
        if (!addError.isEmpty())
            throw EngineError(addError.toStdString());
        const int id = m_nextTorrent++;
        TorrentSnapshot added;
        added.id = id;
        m_torrents.insert(id, added);
        return id;
    }

    QList<TorrentFileEntry> listFiles(int torrentId) const override
    {
        const auto it = m_torrents.constFind(torrentId);
        return it != m_torrents.constEnd() && it->hasMetadata ? files : QList<TorrentFileEntry>{};
    }

    StreamSnapshot streamFile(int torrentId, int fileIndex, qint64) override
    {
        const int id = m_nextStream++;
        // Nothing serves this address; the tests keep the road's feeder from ticking.
        StreamSnapshot stream;
        stream.id = id;
        stream.url = QStringLiteral("http://127.0.0.1:9/stream/%1").arg(id);
        m_streams.insert(id, stream);
        record(QStringLiteral("streamFile %1 %2").arg(torrentId).arg(fileIndex));
        return stream;
    }

    void endStream(int streamId) override
    {
        m_streams.remove(streamId);
        record(QStringLiteral("endStream %1").arg(streamId));
    }

    void dropTorrent(int torrentId) override
    {
        m_torrents.remove(torrentId);
        record(QStringLiteral("dropTorrent %1").arg(torrentId));
    }

    // Sends the torrent feed with this torrent's snapshot changed (its id names the torrent).
    void feedTorrent(TorrentSnapshot snapshot)
    {
        m_torrents.insert(snapshot.id, snapshot);
        emit torrentFeed(m_torrents);
    }

    // Sends the stream feed with this stream's snapshot changed; the URL stays the stream's own.
    void feedStream(StreamSnapshot snapshot)
    {
        snapshot.url = m_streams.value(snapshot.id).url;
        m_streams.insert(snapshot.id, snapshot);
        emit streamFeed(m_streams);
    }

    // The id of the stream started last, if any is running.
    std::optional<int> lastStream() const
    {
        if (m_streams.isEmpty())
            return std::nullopt;
        return m_streams.lastKey();
    }

    QString addError;                     // not empty: addLink throws it
    QList<TorrentFileEntry> files;        // every torrent's files once its metadata is in
    QStringList calls;
    std::function<void(const QString&)> onCall;   // told of each call after it is recorded

private:
    void record(const QString& call)
    {
        calls << call;
        if (onCall)
            onCall(call);
    }

    QMap<int, TorrentSnapshot> m_torrents;
    QMap<int, StreamSnapshot> m_streams;
    int m_nextTorrent = 0;
    int m_nextStream = 0;
};

} // namespace velmor::test
