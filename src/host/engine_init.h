#pragma once

#include <memory>

#include <QCoroTask>

#include "engine/api/torrent_engine.h"

namespace velmor {

class PreferenceStore;

// The engine's settings from the preference store: the data folder's size cap from
// `pref_engine_cache_mb` (whole mebibytes, more than 0); with none, or one that is not
// such a number (logged), the engine's own default. Everything else keeps its default.
EngineConfig readEngineConfig(const PreferenceStore& store);

// Loads and starts the torrent engine with these settings. Never fails: any error is one
// debug line "engine init failed (fallback): ..." and the app runs without an engine.
QCoro::Task<std::unique_ptr<TorrentEngine>> initEngine(EngineConfig config);

} // namespace velmor
