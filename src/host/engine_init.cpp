/*
 * Reads the cache cap from the preferences and loads, starts and configures the engine. A store
 * that throws or a value that is not usable leaves the default config. A load, start or configure
 * that fails leaves no engine, only a log line.
 */
#include "host/engine_init.h"

#include "engine/api/engine_loader.h"
#include "platform/debug_log.h"
#include "platform/preference_store.h"

namespace velmor {

EngineConfig readEngineConfig(const PreferenceStore& store)
{
    EngineConfig config;
    std::optional<QString> megabytes;
    try {
        megabytes = store.readString(prefs::engineCacheMegabytes);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("engine cache cap ignored: ") + QString::fromUtf8(e.what()));
        return config;
    }
    if (!megabytes)
        return config;
    bool ok = false;
    // The text is trimmed before it is read as a number. 512 becomes 512 << 20 = 536870912 bytes,
    // while 0, negatives and non-numbers are logged and dropped.
    const qint64 value = megabytes->trimmed().toLongLong(&ok);
    // Up to an exbibyte, so that the byte count fits.
    if (ok && value > 0 && value < (qint64(1) << 40))
        config.cacheCapBytes = value << 20;
    else
        debugLog(QStringLiteral("engine cache cap ignored: ") + prefs::engineCacheMegabytes
                 + QStringLiteral(" is not a whole number of MiB above 0"));
    return config;
}

QCoro::Task<std::unique_ptr<TorrentEngine>> initEngine(EngineConfig config)
{
    QString failure;
    std::unique_ptr<TorrentEngine> engine;
    try {
        engine = loadEngineModule();
        co_await engine->start();
        engine->configure(config);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // The failure text is set only in a catch branch. The reset drops an engine that loaded but
    // then failed to start or configure.
    if (!failure.isNull()) {
        debugLog(QStringLiteral("engine init failed (fallback): ") + failure);
        engine.reset();
    }
    co_return engine;
}

} // namespace velmor
