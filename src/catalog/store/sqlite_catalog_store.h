#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalog/store/catalog_store.h"
#include "catalog/store/sqlite_connection.h"

namespace velmor::catalog {

// The catalog in one SQLite file: records with their releases, a trigram index over the
// folded titles, the metadata cache and the import status. One writing connection (behind a
// lock) and a pool of reading connections, so searches run in parallel with each other and
// with an import (WAL).
class SqliteCatalogStore final : public CatalogStore {
public:
    struct Options {
        std::string file;
        std::int64_t maxBytes = 0;   // > 0: the file may not grow beyond this (as a full disk)
    };

    // Opens or creates the file (see openStoreFile for a damaged one). Throws StoreError.
    explicit SqliteCatalogStore(Options options);
    ~SqliteCatalogStore() override;

    void upsertReleases(const std::vector<CatalogRelease>& releases, std::int64_t nowMs) override;
    void loadRecords(const nlohmann::ordered_json& records, const std::string& origin) override;
    std::string search(const StoreQuery& query) const override;
    std::size_t expire(std::int64_t nowMs) override;
    std::vector<RecordToEnrich> recordsWithoutDetails(std::size_t limit) const override;
    void setDetails(const std::string& groupKey, const RecordDetails& details) override;
    std::optional<CachedAnswer> cachedAnswer(const std::string& key) const override;
    void cacheAnswer(const std::string& key, const CachedAnswer& answer) override;
    void recordImport(const SourceStatus& status) override;
    std::vector<SourceStatus> importStatus() const override;
    std::vector<std::string> notices() const override;
    std::vector<ManagedSource> managedSources() const override;
    bool addManagedSource(const ManagedSource& source) override;
    bool removeManagedSource(const std::string& name) override;
    std::optional<std::string> setting(const std::string& key) const override;
    void putSetting(const std::string& key, const std::string& value) override;

private:
    class Reader;

    // Runs `work` on the writing connection inside one transaction; a SQLite failure rolls it
    // back, is logged with `what` and becomes a StoreError.
    template <typename Work>
    auto write(const char* what, Work&& work);
    // Runs `work` on a pooled reading connection; a failure becomes a StoreError.
    template <typename Work>
    auto read(Work&& work) const;

    Options m_options;
    std::vector<std::string> m_notices;
    std::mutex m_writeLock;
    std::unique_ptr<SqliteConnection> m_writer;
    mutable std::mutex m_readersLock;
    mutable std::vector<std::unique_ptr<SqliteConnection>> m_idleReaders;
};

} // namespace velmor::catalog
