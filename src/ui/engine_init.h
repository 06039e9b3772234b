#pragma once

#include <memory>

#include <QCoroTask>

#include "engine/api/torrent_engine.h"

namespace velmor {

// Loads and starts the torrent engine with its default settings. Never fails: any error is
// one debug line "engine init failed (fallback): ..." and the app runs without an engine.
QCoro::Task<std::unique_ptr<TorrentEngine>> initEngine();

} // namespace velmor
