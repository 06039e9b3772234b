#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>
#include <QCoroTask>

#include "catalog/config/service_config.h"
#include "catalog/sources/torznab_client.h"
#include "catalog/store/catalog_store.h"
#include "catalog/tmdb/tmdb_client.h"

class QNetworkAccessManager;

namespace velmor::catalog {

class TmdbEnricher;

// Fills the store from the configured sources: at start and every refresh_minutes the recent
// releases of each catalog category from every source, then TMDB details for the records that
// have none. A text search asks the sources live as well. A source that fails is logged with
// its name and reason and skipped; what it gave before stays in the store. Lives on one
// thread (its own event loop); only searchLiveAndWait() may be called from another.
class CatalogImporter : public QObject {
    Q_OBJECT
public:
    struct Options {
        int pageLimit = 100;                       // releases asked per category and source
        TorznabClient::Limits torznab;
        TmdbClient::Limits tmdb;
        std::size_t enrichPerRound = 500;
        std::chrono::minutes liveSearchFreshFor{10}; // the same text is not asked again sooner
        std::function<std::int64_t()> nowMs;       // the clock; the system's when empty
        // While another service process imports into a shared store, how often this one asks
        // whether it may take over.
        std::chrono::milliseconds leaseRetry = std::chrono::seconds(30);
    };

    CatalogImporter(ServiceConfig config, std::shared_ptr<CatalogStore> store, Options options, QObject* parent = nullptr);
    ~CatalogImporter() override;

    // Imports now and then every refresh_minutes. Call on the importer's thread.
    void start();
    // One import of every source, then the TMDB round. A round asked for while one runs is
    // not started twice.
    QCoro::Task<> importAll();
    // Asks every source for `text` and stores what they answer; TMDB follows in the background.
    QCoro::Task<> searchLive(std::string text);
    // From any thread: has the importer's thread ask the sources for `text` and waits for it at
    // most `limit`. Returns whether the sources answered in time.
    bool searchLiveAndWait(const std::string& text, std::chrono::milliseconds limit);
    // From any thread: asks the source of that name for its capabilities and waits at most
    // `limit`. Returns one line for the admin: what answered, or why not.
    std::string testSourceAndWait(const std::string& name, std::chrono::milliseconds limit);
    // From any thread: has the importer's thread import every source now (after a source was
    // added on the admin page).
    void importSoon();
    // From any thread: waits at most `limit` for the first import of every source to end.
    void waitForFirstImport(std::chrono::milliseconds limit);
    // Stops the schedule and ends the requests under way, before the importer's thread ends.
    void shutDown();

signals:
    void importFinished();
    void enrichFinished();

private:
    QCoro::Task<> importSource(std::shared_ptr<TorznabClient> client, std::int64_t nowMs);
    QCoro::Task<std::string> testSource(std::string name);
    // The configuration's sources and those added on the admin page; clients are made anew
    // only for a source that changed. Requests under way keep their client.
    void refreshSources();
    // The TMDB key: one set on the admin page wins over the configuration's.
    void refreshTmdb();
    QCoro::Task<> enrich();
    std::int64_t now() const;
    void ensureNetwork();

    ServiceConfig m_config;
    std::shared_ptr<CatalogStore> m_store;
    Options m_options;
    QNetworkAccessManager* m_network = nullptr;  // made on the importer's thread, a child
    std::vector<std::shared_ptr<TorznabClient>> m_sources;
    std::vector<ServiceConfig::Source> m_sourceConfigs;   // what m_sources were made from
    std::unique_ptr<TmdbClient> m_tmdb;
    std::string m_tmdbKey;   // the key m_tmdb was made with
    std::unique_ptr<TmdbEnricher> m_enricher;
    QTimer m_refresh;
    QTimer m_leaseRetry;
    bool m_waitingForLease = false;
    bool m_stopping = false;
    bool m_importing = false;
    bool m_enriching = false;
    bool m_enrichAgain = false;
    std::map<std::string, std::int64_t> m_liveSearches; // folded text -> when it was asked
    std::mutex m_firstImportLock;
    std::condition_variable m_firstImportEnded;
    bool m_firstImportDone = false;
};

} // namespace velmor::catalog
