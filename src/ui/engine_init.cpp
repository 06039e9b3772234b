/*
 * Turns any exception from loading, starting or configuring the engine into a logged message and a
 * null engine, so the caller gets either the engine or nothing.
 */
#include "ui/engine_init.h"

#include "engine/api/engine_loader.h"
#include "platform/debug_log.h"

namespace velmor {

QCoro::Task<std::unique_ptr<TorrentEngine>> initEngine()
{
    QString failure;
    std::unique_ptr<TorrentEngine> engine;
    try {
        engine = loadEngineModule();
        co_await engine->start();
        engine->configure(EngineConfig{});
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!failure.isNull()) {
        debugLog(QStringLiteral("engine init failed (fallback): ") + failure);
        // A partly started engine is dropped too.
        engine.reset();
    }
    co_return engine;
}

} // namespace velmor
