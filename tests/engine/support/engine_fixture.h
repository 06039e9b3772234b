#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "engine/libtorrent_engine.h"
#include "engine/support/http_fetch.h"

namespace velmor::test {

// A started engine on the loopback interface, saving into a fresh folder, with the
// latest snapshot of each feed at hand.
class EngineFixture : public ::testing::Test {
public:
    // Peers on 127.0.0.1 only, saving into `dataDir` (empty: the engine's own folder).
    static EngineConfig loopbackConfig(const QString& dataDir)
    {
        EngineConfig config;
        config.dataDir = dataDir;
        config.loopbackOnly = true;
        config.enableDht = false;
        config.enableLsd = false;
        config.enableUpnp = false;
        return config;
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dataDir.isValid());
        m_engine.configure(engineConfig());
        QCoro::waitFor(m_engine.start());
        QObject::connect(&m_engine, &TorrentEngine::torrentFeed, &m_engine,
                         [this](const auto& torrents) { m_torrents = torrents; });
        QObject::connect(&m_engine, &TorrentEngine::streamFeed, &m_engine,
                         [this](const auto& streams) { m_streams = streams; });
    }

    // The engine's settings; a test changes them by overriding this.
    virtual EngineConfig engineConfig() const { return loopbackConfig(m_dataDir.path()); }

    // Adds the magnet link and waits for its file list.
    int addAndAwaitFiles(const QString& magnet)
    {
        const int id = m_engine.addLink(magnet);
        EXPECT_TRUE(waitUntil([&] { return !m_engine.listFiles(id).isEmpty(); })) << "no metadata";
        return id;
    }

    bool awaitTorrent(int id, const std::function<bool(const TorrentSnapshot&)>& condition)
    {
        return waitUntil([&] { return m_torrents.contains(id) && condition(m_torrents.value(id)); });
    }

    QTemporaryDir m_dataDir;
    LibtorrentEngine m_engine;
    QMap<int, TorrentSnapshot> m_torrents;
    QMap<int, StreamSnapshot> m_streams;
};

} // namespace velmor::test
