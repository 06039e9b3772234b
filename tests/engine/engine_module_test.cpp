/*
 * Loads the engine through loadEngineModule with the default module lookup, then checks that it
 * starts and answers basic calls.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "engine/api/engine_loader.h"

namespace velmor {
namespace {

TEST(EngineModule, LoadsThroughTheLoaderAndWorks)
{
    // The variable must be unset so that the default lookup is what gets tested.
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("VELMOR_ENGINE_MODULE"));
    std::unique_ptr<TorrentEngine> engine = loadEngineModule();
    ASSERT_NE(engine, nullptr);

    QTemporaryDir dataDir;
    EngineConfig config;
    config.dataDir = dataDir.path();
    config.loopbackOnly = true;
    engine->configure(config);
    QCoro::waitFor(engine->start());
    EXPECT_THROW(engine->addLink(QStringLiteral("magnet:?dn=no-hash")), EngineError);
    // The link refused above used no id, so the first accepted torrent gets 0; without metadata it
    // lists no files.
    EXPECT_EQ(engine->addLink(QStringLiteral("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567")), 0);
    EXPECT_TRUE(engine->listFiles(0).isEmpty());
}

} // namespace
} // namespace velmor
