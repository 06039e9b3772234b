#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "engine/api/torrent_engine.h"

namespace velmor {

// What a watch road shows on the screen that runs it, and what it asks the viewer: the
// streaming overlay's values and the choice of an episode. The variants screen's state is one.
class WatchOverlay {
public:
    // False once the screen is gone: a road then shows nothing more and ends quietly.
    virtual bool mounted() const = 0;
    virtual void setPreparing(bool on) = 0;
    virtual void setSeeds(int seeds) = 0;
    virtual void setPeers(int peers) = 0;
    virtual void setRate(qint64 rate) = 0;
    virtual void setBuffer(double buffer) = 0;
    // Seconds without data; 0 while data comes.
    virtual void setStalledFor(int seconds) = 0;
    // The engine file index of the chosen episode, or nothing when the viewer cancels.
    virtual QCoro::Task<std::optional<int>> pickEpisode(QList<TorrentFileEntry> files) = 0;

protected:
    ~WatchOverlay() = default;
};

// One way from a magnet link to a stream URL that a player can open. The screen hands the
// URL to the player, or the magnet link itself when the road fails.
class WatchRoad {
public:
    virtual ~WatchRoad() = default;
    // The stream URL, or nothing when the road ends quietly (the viewer cancelled, the screen
    // is gone). Throws on failure; what() is the text for the debug log.
    virtual QCoro::Task<std::optional<QString>> streamUrl(QString magnet) = 0;
    // The screen is gone: stop what only the screen looked at; what a player reads stays.
    virtual void screenGone() = 0;
};

} // namespace velmor
