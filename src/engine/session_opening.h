#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <libtorrent/session.hpp>

#include <QCoroTask>

#include "engine/api/torrent_engine.h"
#include "engine/engine_data_folder.h"

namespace velmor {

// What the engine needs before it can run: its data folder and the libtorrent session.
struct OpenedSession {
    std::unique_ptr<EngineDataFolder> ownFolder;   // when the config names no data folder
    std::string dataDir;
    std::int64_t freeBytes = 0;                    // on the data folder's file system
    std::unique_ptr<lt::session> session;
};

// Opens the data folder (clearing what earlier runs left there may take a while) and then
// the session, on a worker thread, so that the caller's thread goes on meanwhile (the app
// loads its window). `ownRoot` is where the engine's own folder goes when the config names
// none. Throws EngineError with the reason.
QCoro::Task<std::unique_ptr<OpenedSession>> openSession(EngineConfig config, std::string ownRoot);

} // namespace velmor
