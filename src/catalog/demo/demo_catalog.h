#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <libtorrent/fwd.hpp>

#include <QString>

#include "catalog/catalog_extras.h"
#include "catalog/demo/demo_media.h"

namespace velmor {
class LoopbackSeeder;
}

namespace velmor::demo {

// The embedded catalog service's demo: releases whose clips come with the app (made with
// ffmpeg at build time) or, when they are missing, are made on first start and cached; they
// are seeded from a libtorrent session on 127.0.0.1 and offered as records that lead every
// answer, with magnet links carrying the seeder's address (x.pe). The records are ready as
// soon as the clips and their torrents are at hand; the seeder starts only when asked to
// (once the app's first frame is out), on a port chosen beforehand. Every record, bundled or
// demo, gets a generated poster served by the same service.
class DemoCatalog : public catalog::CatalogExtras {
public:
    struct Options {
        QString recipesPath;   // data/demo.json
        QString cacheRoot;     // clips made at run time go in a folder below it
        QString bundledRoot;   // clips made at build time, used when they match the recipes
        int seederPort = 0;    // where the seeder listens when that port is free; 0: any
    };

    explicit DemoCatalog(Options options);
    ~DemoCatalog() override;
    DemoCatalog(const DemoCatalog&) = delete;
    DemoCatalog& operator=(const DemoCatalog&) = delete;

    // Finds or makes the media and their records on a thread of its own; returns at once.
    void start();
    // Lets that thread seed the media once they are ready (at once when they are).
    void startSeeding();

    void adjustRecords(nlohmann::ordered_json& records, const std::string& baseUrl) override;
    std::optional<std::vector<nlohmann::ordered_json>> leadingRecords(std::chrono::milliseconds limit) override;
    std::optional<std::string> poster(const std::string& name) override;

    // The folder holding the media, once made (empty before or on failure).
    QString mediaFolder() const;

private:
    enum class Stage { Pending, Ready, Failed };
    struct PosterLook {
        QString title;
        QString colour;
        QString pattern;
    };

    // The worker: prepare, then seed once that is wanted.
    void run();
    // Finds or makes the media and their torrents, picks the seeder's port and publishes the
    // records. Throws std::runtime_error.
    void prepare();
    // Starts the seeder on that port and shares every variant. Throws std::runtime_error.
    void seed();
    nlohmann::ordered_json demoRecord(std::size_t index) const;

    Options m_options;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    Stage m_stage = Stage::Pending;
    std::vector<DemoRelease> m_releases;
    std::vector<std::vector<std::string>> m_magnets;    // per release, per variant
    std::vector<std::vector<qint64>> m_sizes;           // bytes, per release, per variant
    QString m_mediaFolder;
    std::string m_baseUrl;
    std::map<std::string, PosterLook> m_posterLooks;    // poster name -> what it shows
    std::map<std::string, std::string> m_posters;       // poster name -> PNG, drawn on first request
    // The worker's own: each variant's torrent, per release, and the seeder's port.
    std::vector<std::vector<std::shared_ptr<const lt::torrent_info>>> m_torrents;
    int m_port = 0;
    std::unique_ptr<LoopbackSeeder> m_seeder;
    bool m_seedingWanted = false;
    std::atomic<bool> m_stopping = false;   // also read by ensureMedia between two clips
    std::thread m_worker;
};

} // namespace velmor::demo
