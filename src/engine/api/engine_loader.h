#pragma once

#include <memory>

#include <QString>

#include "engine/api/torrent_engine.h"

namespace velmor {

// Loads the engine module: $VELMOR_ENGINE_MODULE if set, else the module beside the executable.
// Throws EngineError naming what went wrong (missing file, missing factory, factory failed).
std::unique_ptr<TorrentEngine> loadEngineModule();

// Path used by loadEngineModule.
QString engineModulePath();

} // namespace velmor
