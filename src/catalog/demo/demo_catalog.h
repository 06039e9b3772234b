#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <QString>

#include "catalog/catalog_extras.h"
#include "catalog/demo/demo_media.h"

namespace velmor {
class LoopbackSeeder;
}

namespace velmor::demo {

// The embedded catalog service's demo: releases whose clips are made with ffmpeg on first
// start (cached), seeded from a libtorrent session on 127.0.0.1 and offered as records that
// lead every answer, with magnet links carrying the seeder's address (x.pe). Every record,
// bundled or demo, gets a generated poster served by the same service.
class DemoCatalog : public catalog::CatalogExtras {
public:
    struct Options {
        QString recipesPath;   // data/demo.json
        QString cacheRoot;     // the clips go in a folder below it
    };

    explicit DemoCatalog(Options options);
    ~DemoCatalog() override;
    DemoCatalog(const DemoCatalog&) = delete;
    DemoCatalog& operator=(const DemoCatalog&) = delete;

    // Makes and seeds the media on a thread of its own; returns at once.
    void start();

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

    void prepare();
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
    std::unique_ptr<LoopbackSeeder> m_seeder;
    std::atomic<bool> m_stopping = false;
    std::thread m_worker;
};

} // namespace velmor::demo
