/*
 * Checks how readEngineConfig turns the stored engine cache preference into a byte cap. Each case
 * writes a value, or nothing, into a fresh preference store in a temporary folder, reads the
 * config, and counts the "engine cache cap ignored" lines logged.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "host/engine_init.h"
#include "platform/preference_store.h"
#include "support/log_capture.h"

namespace velmor {
namespace {

// The size cap of the engine's data folder from `pref_engine_cache_mb`.
TEST(EngineInit, CacheCapFromThePreference)
{
    // One case: the stored text or none, the expected cap, and whether exactly one rejection line
    // is logged.
    struct Row {
        std::optional<QString> stored;
        qint64 capBytes;   // 0: the engine's default
        bool logged;
    };
    const Row rows[] = {
        {std::nullopt, 0, false},
        {"2048", qint64(2048) << 20, false},
        {" 3 ", qint64(3) << 20, false},
        {"0", 0, true},
        {"-5", 0, true},
        {"1.5", 0, true},
        {"10G", 0, true},
        {"", 0, true},
        {"99999999999999999999", 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored.value_or("(absent)").toStdString());
        QTemporaryDir dir;
        PreferenceStore store(dir.filePath("settings.ini"));
        if (row.stored)
            store.writeString(prefs::engineCacheMegabytes, *row.stored);
        test::LogCapture log;
        // Megabytes become bytes by a shift of 20, so "2048" gives 2048 × 1048576. Surrounding
        // spaces are accepted; zero, negative, fractional, suffixed, empty and overflowing texts
        // all leave 0 and log once.
        EXPECT_EQ(readEngineConfig(store).cacheCapBytes, row.capBytes);
        EXPECT_EQ(log.linesStartingWith("engine cache cap ignored").size(), row.logged ? 1 : 0);
    }
}

TEST(EngineInit, ACapOfAnotherTypeKeepsTheDefault)
{
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath("settings.ini"));
    // A boolean under the same key is rejected like bad text.
    store.writeBool(prefs::engineCacheMegabytes, true);
    test::LogCapture log;
    EXPECT_EQ(readEngineConfig(store).cacheCapBytes, 0);
    EXPECT_EQ(log.linesStartingWith("engine cache cap ignored").size(), 1);
}

} // namespace
} // namespace velmor
