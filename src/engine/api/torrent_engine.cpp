/*
 * Maps the engine's state enums to lower-case names and builds the default EngineConfig, taking
 * its two diagnostic switches from the environment.
 */
#include "engine/api/torrent_engine.h"

#include <algorithm>

namespace velmor {

QString torrentStateName(TorrentState state)
{
    switch (state) {
    case TorrentState::Metadata: return QStringLiteral("metadata");
    case TorrentState::Checking: return QStringLiteral("checking");
    case TorrentState::Downloading: return QStringLiteral("downloading");
    case TorrentState::Seeding: return QStringLiteral("seeding");
    case TorrentState::Error: return QStringLiteral("error");
    }
    // Reached only for a value outside the enumerators, which gives an empty name.
    return {};
}

EngineConfig engineConfigFromEnvironment()
{
    EngineConfig config;
    config.traceAlerts = qEnvironmentVariableIsSet("VELMOR_ENGINE_TRACE");
    // Unset or non-numeric values read as 0 and negatives are raised to 0, so "-5" or "abc" keeps
    // libtorrent's default.
    config.alertQueueSize = std::max(0, qEnvironmentVariableIntValue("VELMOR_ENGINE_ALERT_QUEUE"));
    return config;
}

QString streamStateName(StreamState state)
{
    switch (state) {
    case StreamState::Idle: return QStringLiteral("idle");
    case StreamState::Buffering: return QStringLiteral("buffering");
    case StreamState::Ready: return QStringLiteral("ready");
    case StreamState::Seeking: return QStringLiteral("seeking");
    case StreamState::Error: return QStringLiteral("error");
    }
    return {};
}

} // namespace velmor
