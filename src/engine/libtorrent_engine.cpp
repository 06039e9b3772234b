#include "engine/libtorrent_engine.h"

#include <libtorrent/alert_types.hpp>
#include <libtorrent/peer_info.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>

#include <unistd.h>

#include <QDir>
#include <QMetaObject>

#include "engine/cache_cap.h"
#include "engine/engine_data_folder.h"
#include "engine/file_choice.h"
#include "engine/part_file_guard.h"
#include "engine/piece_deadlines.h"
#include "engine/session_opening.h"
#include "engine/stream_controller.h"
#include "engine/stream_server.h"
#include "engine/stream_source.h"
#include "engine/torrent_snapshot.h"
#include "engine/torrent_session.h"

namespace velmor {

namespace {

constexpr int kPollMs = 100;

} // namespace

LibtorrentEngine::LibtorrentEngine(QObject* parent)
    : TorrentEngine(parent)
{
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &LibtorrentEngine::poll);
}

LibtorrentEngine::~LibtorrentEngine()
{
    m_poll.stop();
    // The server goes first: it ends every request, so no worker touches a torrent after.
    m_streams.clear();
    m_server.reset();
    m_session.reset();
}

QCoro::Task<> LibtorrentEngine::start()
{
    if (m_session)
        co_return;
    // Everything but the folder and the session stays on this thread.
    std::unique_ptr<OpenedSession> opened = co_await openSession(m_config, EngineDataFolder::defaultRoot());
    if (m_session)   // started meanwhile by another call
        co_return;
    auto session = std::make_unique<TorrentSession>(std::move(opened->session),
                                                    [this](lt::alert* alert) { onAlert(alert); });
    auto server = std::make_unique<StreamServer>();
    server->start(m_config.streamPort);
    m_session = std::move(session);
    m_server = std::move(server);
    m_ownFolder = std::move(opened->ownFolder);
    m_dataDir = QString::fromStdString(opened->dataDir);
    m_freeBytesAtStart = opened->freeBytes;
    m_poll.start();
    co_return;
}

void LibtorrentEngine::configure(const EngineConfig& config)
{
    m_config = config;
    if (m_session)
        m_session->configure(config);
}

QString LibtorrentEngine::dataDir() const
{
    return m_dataDir.isEmpty() ? m_config.dataDir : m_dataDir;
}

void LibtorrentEngine::requireStarted() const
{
    if (!m_session)
        throw EngineError("the engine is not started");
}

int LibtorrentEngine::addLink(const QString& magnet)
{
    requireStarted();
    // Each torrent has a folder of its own: one added again after a drop never meets the
    // files of its predecessor, which libtorrent may still be deleting.
    const std::string savePath = QDir(dataDir()).filePath(QString::number(m_nextTorrentId)).toStdString();
    const lt::torrent_handle handle = m_session->addMagnet(magnet.trimmed().toStdString(), savePath);
    // The same torrent twice is one torrent with one id. Its caller waits for the torrent
    // feed, which speaks only on a change: the next poll sends both feeds all the same.
    for (auto& [id, known] : m_torrents) {
        if (known.handle == handle) {
            known.lastUse = ++m_useClock;
            m_published = false;
            return id;
        }
    }
    const int id = m_nextTorrentId++;
    m_torrents[id] = Torrent{handle, std::nullopt, -1, 0, 0, {}, {}, std::make_shared<PieceDeadlines>(handle),
                             savePath, ++m_useClock};
    m_session->requestStatus();
    if (!m_poll.isActive())
        m_poll.start();
    return id;
}

const LibtorrentEngine::Torrent& LibtorrentEngine::torrent(int torrentId) const
{
    const auto it = m_torrents.find(torrentId);
    if (it == m_torrents.end())
        throw EngineError("no torrent with id " + std::to_string(torrentId));
    return it->second;
}

QList<TorrentFileEntry> LibtorrentEngine::listFiles(int torrentId) const
{
    QList<TorrentFileEntry> files;
    const auto it = m_torrents.find(torrentId);
    if (it == m_torrents.end())
        return files;
    const std::shared_ptr<const lt::torrent_info> info = it->second.handle.torrent_file();
    if (!info)
        return files;
    const lt::file_storage& storage = info->files();
    for (const lt::file_index_t index : storage.file_range()) {
        if (storage.pad_file_at(index))
            continue;
        TorrentFileEntry entry;
        entry.index = static_cast<int>(index);
        entry.name = QString::fromStdString(std::string(storage.file_name(index)));
        entry.size = storage.file_size(index);
        entry.streamable = FileChoice::isVideo(entry.name);
        files.append(entry);
    }
    return files;
}

StreamSnapshot LibtorrentEngine::streamFile(int torrentId, int fileIndex, qint64 preloadBytes)
{
    requireStarted();
    const Torrent& entry = torrent(torrentId);
    const std::shared_ptr<const lt::torrent_info> info = entry.handle.torrent_file();
    if (!info)
        throw EngineError("the torrent's metadata has not arrived yet");
    const QList<TorrentFileEntry> files = listFiles(torrentId);
    const int index = fileIndex == -1 ? FileChoice::pick(files) : fileIndex;
    const bool known = std::any_of(files.begin(), files.end(), [index](const auto& f) { return f.index == index; });
    if (!known)
        throw EngineError("the torrent has no file with index " + std::to_string(fileIndex));

    const lt::file_storage& storage = info->files();
    FileLayout layout;
    layout.path = storage.file_path(index, entry.savePath);
    layout.name = std::string(storage.file_name(index));
    layout.size = storage.file_size(index);
    layout.torrentOffset = storage.file_offset(index);
    layout.pieceLength = info->piece_length();

    const lt::torrent_status status = entry.handle.status(lt::torrent_handle::query_pieces);
    auto source = std::make_shared<StreamSource>(entry.handle, layout, piecesOf(status, info->num_pieces()));
    Torrent& mutableEntry = m_torrents.at(torrentId);
    mutableEntry.lastUse = ++m_useClock;
    source->awaitFiles();
    const int id = m_nextStreamId++;
    // A reader that waits for a missing piece (a seek, a second connection) moves the
    // window at once rather than on the next poll. Called on a server thread.
    source->setOnMissingPiece([this, id] {
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                const auto it = m_streams.find(id);
                if (it != m_streams.end())
                    it->second->retarget();
            },
            Qt::QueuedConnection);
    });
    const std::string url = m_server->publish(source);
    auto controller =
        std::make_unique<StreamController>(id, torrentId, index, source, entry.handle, entry.deadlines, url,
                                           preloadBytes);
    StreamController& stream = *controller;
    m_streams[id] = std::move(controller);
    markLoneStreams();
    prioritizeFiles(torrentId, -1);   // also applies the new stream's first plan
    // The stream's plan says what comes first now; its seeks may empty the list on purpose.
    mutableEntry.deadlines->releaseAll(PieceDeadlines::kPrefetch);
    // Readers wait until these file priorities are applied: bytes of this file that came
    // with a piece of a neighbouring file while this one was not wanted sit in libtorrent's
    // part file until then.
    mutableEntry.streamsAwaitingFiles[id] = mutableEntry.filePrioritiesAsked;
    return stream.snapshot(nullptr);
}

void LibtorrentEngine::endStream(int streamId)
{
    const auto it = m_streams.find(streamId);
    if (it == m_streams.end())
        throw EngineError("no stream with id " + std::to_string(streamId));
    m_server->withdraw(it->second->url());
    it->second->release();
    const int torrentId = it->second->torrentId();
    const int fileIndex = it->second->fileIndex();
    m_streams.erase(it);
    markLoneStreams();
    // The file goes on downloading slowly, like a file fetched before a stream asks; its
    // pieces lose this stream's priorities with the file priority change.
    Torrent& entry = m_torrents.at(torrentId);
    entry.streamsAwaitingFiles.erase(streamId);
    entry.prefetchFile = fileIndex;
    prioritizeFiles(torrentId, fileIndex);
}

void LibtorrentEngine::dropTorrent(int torrentId)
{
    torrent(torrentId);   // throws for an unknown id
    removeTorrent(torrentId);
}

void LibtorrentEngine::removeTorrent(int torrentId)
{
    const Torrent& entry = m_torrents.at(torrentId);
    for (auto it = m_streams.begin(); it != m_streams.end();) {
        if (it->second->torrentId() == torrentId) {
            m_server->withdraw(it->second->url());
            it = m_streams.erase(it);
        } else {
            ++it;
        }
    }
    // Its folder goes once libtorrent has deleted the files (torrent_deleted_alert).
    m_deleting[entry.handle.info_hashes().get_best()] = entry.savePath;
    m_session->remove(entry.handle);
    m_torrents.erase(torrentId);
}

void LibtorrentEngine::removeSaveFolder(const lt::sha1_hash& hash)
{
    const auto it = m_deleting.find(hash);
    if (it == m_deleting.end())
        return;
    // Only when empty: files that could not be deleted are left for the next start.
    ::rmdir(it->second.c_str());
    m_deleting.erase(it);
}

bool LibtorrentEngine::beingRead(int torrentId) const
{
    return std::any_of(m_streams.begin(), m_streams.end(), [torrentId](const auto& stream) {
        return stream.second->torrentId() == torrentId && !stream.second->source()->readers().positions.empty();
    });
}

void LibtorrentEngine::keepWithinCap()
{
    const std::int64_t cap =
        m_config.cacheCapBytes > 0 ? m_config.cacheCapBytes : CacheCap::defaultCap(m_freeBytesAtStart);
    std::vector<CacheCap::Torrent> saved;
    std::int64_t total = 0;
    std::uint64_t newest = 0;
    for (const auto& [id, entry] : m_torrents) {
        newest = std::max(newest, entry.lastUse);
        if (entry.status) {
            const std::int64_t bytes = std::max(entry.status->total_done, entry.status->total_wanted);
            saved.push_back({id, bytes, false, entry.lastUse});
            total += bytes;
        }
    }
    if (total <= cap)
        return;
    for (CacheCap::Torrent& candidate : saved)
        candidate.inUse = candidate.lastUse == newest || beingRead(candidate.id);
    for (const int id : CacheCap::torrentsToDrop(saved, cap)) {
        qDebug("[engine] torrent %d dropped with its files: the data folder is over its cap of %lld bytes", id,
               static_cast<long long>(cap));
        removeTorrent(id);
    }
}

void LibtorrentEngine::onAlert(lt::alert* alert)
{
    if (m_config.traceAlerts)
        qDebug("[engine] %s", alert->message().c_str());
    if (auto* finished = lt::alert_cast<lt::piece_finished_alert>(alert)) {
        const int piece = static_cast<int>(finished->piece_index);
        for (auto& [id, stream] : m_streams) {
            if (torrent(stream->torrentId()).handle != finished->handle)
                continue;
            stream->source()->pieceFinished(piece);
            // Its deadline is gone: renew the plan's deadlines once this batch of alerts is
            // through, before the list can run empty.
            if (stream->holdsDeadline(piece)) {
                if (m_retargetAfterAlerts.empty())
                    QMetaObject::invokeMethod(this, &LibtorrentEngine::retargetFinished, Qt::QueuedConnection);
                m_retargetAfterAlerts.insert(id);
            }
        }
    } else if (auto* filePriorities = lt::alert_cast<lt::file_prio_alert>(alert)) {
        // libtorrent applies file priorities after a round trip through its disk thread and
        // then resets every piece priority from them, which undoes the plan the streams set
        // right after prioritize_files(): set it again now.
        for (auto& [id, known] : m_torrents) {
            // At most the calls made: a call that catchUpFilePriorities() counted has no
            // alert to come, so a late alert counts nothing more.
            if (known.handle == filePriorities->handle)
                onFilePriorities(id, known, std::min(known.filePrioritiesApplied + 1, known.filePrioritiesAsked));
        }
    } else if (auto* deleted = lt::alert_cast<lt::torrent_deleted_alert>(alert)) {
        removeSaveFolder(deleted->info_hashes.get_best());
    } else if (auto* failed = lt::alert_cast<lt::torrent_delete_failed_alert>(alert)) {
        removeSaveFolder(failed->info_hashes.get_best());
    } else if (auto* metadata = lt::alert_cast<lt::metadata_received_alert>(alert)) {
        onMetadata(metadata->handle);
    } else if (auto* update = lt::alert_cast<lt::state_update_alert>(alert)) {
        for (const lt::torrent_status& status : update->status) {
            for (auto& [id, known] : m_torrents) {
                if (known.handle == status.handle)
                    known.status = status;
            }
            // Alerts can be dropped when libtorrent's queue overflows: take the finished
            // pieces from the full piece list as well, so no reader waits for a lost notice.
            for (auto& [streamId, stream] : m_streams) {
                if (torrent(stream->torrentId()).handle == status.handle)
                    stream->source()->syncHave(piecesOf(status, status.pieces.size()));
            }
        }
    }
}

void LibtorrentEngine::onMetadata(const lt::torrent_handle& handle)
{
    for (auto& [id, known] : m_torrents) {
        if (known.handle != handle)
            continue;
        // The cached status is a poll behind the alerts; the metadata is here now, so the
        // next poll already reports it instead of the one after.
        if (known.status)
            known.status->has_metadata = true;
        // Until a stream asks, fetch only the file a stream would pick, and slowly. Wanting
        // nothing at all would make the torrent "finished": it tells its peers so and they
        // hang up, which leaves the stream that follows without peers.
        const auto streamed = std::any_of(m_streams.begin(), m_streams.end(),
                                          [id = id](const auto& s) { return s.second->torrentId() == id; });
        if (!streamed) {
            const int file = FileChoice::pick(listFiles(id));
            m_torrents[id].prefetchFile = file;
            prioritizeFiles(id, file);
            prefetchStart(m_torrents[id]);
        }
    }
}

// Before a stream asks, the first piece of the file a stream would pick is fetched first, with
// a deadline: a stream usually follows within a poll or two and reads there first, and this
// way its first piece is not queued behind the random pieces the low file priority lets in.
// (The first deadline also makes libtorrent cancel requests in flight for other pieces.)
void LibtorrentEngine::prefetchStart(const Torrent& entry) const
{
    const std::shared_ptr<const lt::torrent_info> info = entry.handle.torrent_file();
    if (!info || entry.prefetchFile < 0 || entry.prefetchFile >= info->num_files())
        return;
    const lt::file_storage& storage = info->files();
    const lt::file_index_t file(entry.prefetchFile);
    if (storage.file_size(file) <= 0)
        return;
    const lt::piece_index_t first = storage.map_file(file, 0, 0).piece;
    try {
        entry.handle.piece_priority(first, lt::top_priority);
        entry.deadlines->hold(PieceDeadlines::kPrefetch, static_cast<int>(first), 0);
    } catch (const std::exception&) {
        // The torrent is leaving the session.
    }
}

// Files that some stream serves download at normal priority (their pieces are then set
// by the streams' plans), `extraFile` at low priority, the rest not at all.
void LibtorrentEngine::prioritizeFiles(int torrentId, int extraFile)
{
    const Torrent& entry = torrent(torrentId);
    const std::shared_ptr<const lt::torrent_info> info = entry.handle.torrent_file();
    if (!info)
        return;
    std::vector<lt::download_priority_t> priorities(static_cast<std::size_t>(info->num_files()), lt::dont_download);
    if (extraFile >= 0 && extraFile < info->num_files())
        priorities[extraFile] = lt::low_priority;
    for (const auto& [id, stream] : m_streams) {
        if (stream->torrentId() == torrentId)
            priorities[stream->fileIndex()] = lt::default_priority;
    }
    growPartFile(entry.handle, entry.savePath);
    entry.handle.prioritize_files(priorities);
    Torrent& asked = m_torrents.at(torrentId);
    asked.prioritiesAsked = priorities;
    ++asked.filePrioritiesAsked;
    // File priorities overwrite piece priorities: the streams set theirs again, here and once
    // libtorrent has applied the file priorities (file_prio_alert).
    for (const auto& [id, stream] : m_streams) {
        if (stream->torrentId() == torrentId)
            stream->retarget(true);
    }
}

void LibtorrentEngine::onFilePriorities(int torrentId, Torrent& entry, int applied)
{
    entry.filePrioritiesApplied = applied;
    for (auto it = entry.streamsAwaitingFiles.begin(); it != entry.streamsAwaitingFiles.end();) {
        const auto stream = m_streams.find(it->first);
        if (stream == m_streams.end()) {
            it = entry.streamsAwaitingFiles.erase(it);
        } else if (it->second <= entry.filePrioritiesApplied) {
            stream->second->source()->setFilesReady();
            it = entry.streamsAwaitingFiles.erase(it);
        } else {
            ++it;
        }
    }
    bool streamed = false;
    for (auto& [streamId, stream] : m_streams) {
        if (stream->torrentId() == torrentId) {
            stream->retarget(true);
            streamed = true;
        }
    }
    if (!streamed)
        prefetchStart(entry);
}

std::vector<int> LibtorrentEngine::filePrioritiesInPlace() const
{
    std::vector<int> torrents;
    for (const auto& [id, entry] : m_torrents) {
        if (entry.streamsAwaitingFiles.empty() || entry.filePrioritiesApplied >= entry.filePrioritiesAsked)
            continue;
        try {
            if (entry.handle.get_file_priorities() == entry.prioritiesAsked)
                torrents.push_back(id);
        } catch (const std::exception&) {
            // The torrent is leaving the session.
        }
    }
    return torrents;
}

void LibtorrentEngine::catchUpFilePriorities(const std::vector<int>& torrents)
{
    for (int id : torrents) {
        const auto it = m_torrents.find(id);
        if (it == m_torrents.end() || it->second.filePrioritiesApplied >= it->second.filePrioritiesAsked)
            continue;   // the alert came after all
        qDebug("[engine] file priorities applied without their alert (alert queue full)");
        onFilePriorities(id, it->second, it->second.filePrioritiesAsked);
    }
}

void LibtorrentEngine::markLoneStreams()
{
    std::map<int, int> perTorrent;
    for (const auto& [id, stream] : m_streams)
        ++perTorrent[stream->torrentId()];
    for (auto& [id, stream] : m_streams)
        stream->setAlone(perTorrent[stream->torrentId()] == 1);
}

void LibtorrentEngine::retargetFinished()
{
    const std::set<int> streams = std::move(m_retargetAfterAlerts);
    m_retargetAfterAlerts.clear();
    for (int id : streams) {
        const auto it = m_streams.find(id);
        if (it != m_streams.end())
            it->second->retarget(true);
    }
}

// Peers that are sending data now, not every peer connected.
int LibtorrentEngine::activePeers(const lt::torrent_handle& handle) const
{
    std::vector<lt::peer_info> peers;
    try {
        handle.get_peer_info(peers);
    } catch (const std::exception&) {
        return 0;
    }
    return static_cast<int>(
        std::count_if(peers.begin(), peers.end(), [](const lt::peer_info& peer) { return peer.payload_down_speed > 0; }));
}

void LibtorrentEngine::poll()
{
    // Looked at before the alerts are drained: an alert posted before the look is handled
    // first and cannot be counted a second time later.
    const std::vector<int> inPlace = filePrioritiesInPlace();
    m_session->drainAlerts();
    catchUpFilePriorities(inPlace);
    for (auto& [id, stream] : m_streams)
        stream->retarget();
    keepWithinCap();
    publish();
    // With no torrent there is nothing to report: sleep until one is added (the feeds
    // have just said the maps are empty).
    if (m_torrents.empty() && m_streams.empty()) {
        m_poll.stop();
        return;
    }
    m_session->requestStatus();
}

void LibtorrentEngine::publish()
{
    QMap<int, TorrentSnapshot> torrents;
    for (const auto& [id, known] : m_torrents)
        torrents.insert(id, snapshotOf(id, known.status));
    QMap<int, StreamSnapshot> streams;
    std::map<int, int> peersByTorrent;
    for (auto& [id, stream] : m_streams) {
        const Torrent& entry = torrent(stream->torrentId());
        if (!peersByTorrent.contains(stream->torrentId()))
            peersByTorrent[stream->torrentId()] = entry.status ? activePeers(entry.handle) : 0;
        streams.insert(id, stream->snapshot(entry.status ? &*entry.status : nullptr, peersByTorrent[stream->torrentId()]));
    }
    // Each feed speaks when its map differs from the last one it sent.
    if (!m_published || torrents != m_torrentFeed) {
        m_torrentFeed = torrents;
        emit torrentFeed(m_torrentFeed);
    }
    if (!m_published || streams != m_streamFeed) {
        m_streamFeed = streams;
        emit streamFeed(m_streamFeed);
    }
    m_published = true;
}

} // namespace velmor
