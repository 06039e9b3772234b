#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include "engine/api/torrent_engine.h"
#include "ui/road_clock.h"
#include "ui/watch_road.h"

namespace velmor {

// The waits of the built-in road; tests shorten them.
struct RoadTimings {
    std::chrono::milliseconds metadataPoll{300};
    std::chrono::milliseconds metadataLimit{60000};
    std::chrono::milliseconds feeder{600};
    std::chrono::milliseconds monitor{1000};
    std::chrono::milliseconds readyAfter{40000};
    std::chrono::milliseconds limit{90000};
    std::chrono::milliseconds restartPause{150};
    std::chrono::milliseconds feederConnect{4000};
    std::chrono::milliseconds feederResponse{8000};
};

// The watch road through the built-in engine: adds the magnet link, awaits its metadata,
// lets the viewer choose an episode, starts a local stream and feeds it until it may be
// handed to a player. It holds the screen's one torrent and one stream in the engine, and
// the monitor that logs the stream's progress from the first stream wait until screenGone().
class BuiltinWatch : public QObject, public WatchRoad {
    Q_OBJECT
public:
    // clock: null for the steady clock.
    BuiltinWatch(TorrentEngine& engine, WatchOverlay& overlay, RoadTimings timings,
                 RoadClock* clock = nullptr, QObject* parent = nullptr);
    ~BuiltinWatch() override;

    QCoro::Task<std::optional<QString>> streamUrl(QString magnet) override;
    void screenGone() override;

    // The steps of the road, each on its own for tests.
    // The torrent id once its files are known; throws EngineError.
    QCoro::Task<int> addAndMetadata(QString magnet);
    // The URL once the stream may go to a player; throws EngineError on a stream error.
    QCoro::Task<QString> startAndWait(int torrentId, int fileIndex);
    // Ends the stream and drops the torrent this road holds (errors ignored).
    void engineCleanup();

    std::optional<int> torrentId() const { return m_torrentId; }
    std::optional<int> streamId() const { return m_streamId; }
    std::optional<QString> magnet() const { return m_magnet; }
    // The latest snapshot of the stream this road holds: the engine's feed speaks only on a
    // change, so whoever joins later (the player screen) starts from it.
    std::optional<StreamSnapshot> latestStream() const { return m_latestStream; }
    const RoadTimings& timings() const { return m_timings; }

private:
    TorrentEngine& m_engine;
    WatchOverlay& m_overlay;
    RoadTimings m_timings;
    SteadyRoadClock m_steady;
    RoadClock& m_clock;

    std::optional<int> m_torrentId;
    std::optional<int> m_streamId;
    std::optional<StreamSnapshot> m_latestStream;
    std::optional<QString> m_magnet;
    std::unique_ptr<QTimer> m_monitor;
};

} // namespace velmor
