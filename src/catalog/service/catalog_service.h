#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "catalog/config/service_config.h"
#include "catalog/service/catalog_importer.h"
#include "catalog/store/catalog_store.h"

class QThread;

namespace velmor::catalog {

class AdminSite;
class CatalogServer;
class ServiceAdmin;

// The catalog service built from a configuration: the store, the HTTP server that answers
// from it, and the importer on a thread of its own that fills it from the sources and TMDB.
// The velmor-catalog program and the app (when the user has a catalog configuration) run
// the same object.
class CatalogService {
public:
    struct Options {
        CatalogImporter::Options importer;
        // How long a text search waits for the sources before it answers from the store.
        std::chrono::milliseconds liveSearchWait = std::chrono::seconds(8);
        // How long a search waits for the first import of a start (the sources, not TMDB).
        std::chrono::milliseconds firstImportWait = std::chrono::seconds(20);
        int port = -1;                 // -1: the configuration's; 0: any free port
        std::string fallbackManifest;  // served when the configuration names none
    };

    CatalogService(ServiceConfig config, std::shared_ptr<CatalogStore> store, Options options);
    ~CatalogService();
    CatalogService(const CatalogService&) = delete;
    CatalogService& operator=(const CatalogService&) = delete;

    // Listens, then starts importing. Throws std::runtime_error when the address is taken.
    void start();
    void stop();
    std::string baseUrl() const;
    CatalogStore& store() { return *m_store; }
    // Lives on the import thread; for tests that wait on its signals.
    CatalogImporter& importer() { return *m_importer; }

    // The body of GET /healthz: every configured source with its last import, and the
    // store's notices.
    std::string health() const;

private:
    ServiceConfig m_config;
    std::shared_ptr<CatalogStore> m_store;
    Options m_options;
    std::unique_ptr<ServiceAdmin> m_admin;
    std::unique_ptr<AdminSite> m_adminSite;
    std::unique_ptr<CatalogServer> m_server;
    std::unique_ptr<QThread> m_thread;
    CatalogImporter* m_importer = nullptr;  // deleted on its thread as that ends
};

} // namespace velmor::catalog
