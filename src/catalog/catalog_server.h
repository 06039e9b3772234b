#pragma once

#include <functional>
#include <memory>
#include <string>

#include "catalog/admin/admin_http.h"
#include "catalog/catalog_extras.h"
#include "catalog/config/secret_text.h"
#include "catalog/store/catalog_store.h"

namespace velmor::catalog {

// The catalog search service on cpp-httplib, serving a catalog JSON file or a store:
//   GET /api/vm/search?q=&sort=&category=   -> {"results":[...]}
//   GET /api/vm-support/update.json          -> the manifest file, application/json
//   GET /posters/NAME                        -> image/png, when extras draw posters
//   GET /healthz                             -> the health hook's JSON, when set
//   GET, POST /admin...                      -> the admin page, when set
// With a token every request must carry "Authorization: Bearer TOKEN" (else 401).
// Runs on its own threads; start() returns once the socket listens.
class CatalogServer {
public:
    struct Options {
        std::string catalogPath;    // JSON file: {"results":[...]} or a bare array of records
        std::string manifestPath;   // update manifest; empty: 404 for update.json
        std::string host = "127.0.0.1";
        int port = 0;               // 0: a free port
        std::shared_ptr<CatalogExtras> extras;  // the embedded app's demo releases and posters
        SecretText token;           // empty: no Authorization asked
        // Called on a worker thread before each search is answered, with its text (the first
        // import is awaited, the sources are asked live; the hook bounds its own wait).
        std::function<void(const std::string& text)> beforeSearch;
        std::function<std::string()> health; // the body of GET /healthz; unset: 404
        // The admin page under /admin (its own login; the bearer token is not asked there);
        // unset: 404.
        std::function<AdminResponse(const AdminRequest&)> admin;
        // When set, searches are answered from the store and catalogPath is not read.
        std::shared_ptr<const CatalogStore> store;
    };

    explicit CatalogServer(Options options);
    ~CatalogServer();
    CatalogServer(const CatalogServer&) = delete;
    CatalogServer& operator=(const CatalogServer&) = delete;

    // Loads the catalog and starts listening. Throws std::runtime_error with the reason.
    void start();
    void stop();
    int port() const;
    std::string baseUrl() const;    // "http://127.0.0.1:PORT"

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace velmor::catalog
