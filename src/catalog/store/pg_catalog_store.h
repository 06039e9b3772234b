#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalog/store/catalog_store.h"
#include "catalog/store/pg_connection.h"

namespace velmor::catalog {

// The catalog in a PostgreSQL database, for several service processes in front of one
// database server: the same records, search and cache as the SQLite store, a trigram index
// over the folded titles, the schema migrated on start. One writing connection per process
// (behind a lock) and a pool of reading connections; a connection the server dropped is
// replaced at the next call.
class PgCatalogStore final : public CatalogStore {
public:
    // Connects and migrates the schema. `conninfo` is a libpq connection URI
    // ("postgresql://user@host/db"). Throws StoreError.
    explicit PgCatalogStore(std::string conninfo);
    ~PgCatalogStore() override;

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
    std::vector<std::string> notices() const override { return {}; }
    std::vector<ManagedSource> managedSources() const override;
    bool addManagedSource(const ManagedSource& source) override;
    bool removeManagedSource(const std::string& name) override;
    std::optional<std::string> setting(const std::string& key) const override;
    void putSetting(const std::string& key, const std::string& value) override;
    bool holdImportLease() override;

private:
    class Reader;

    template <typename Work>
    auto write(const char* what, Work&& work);
    template <typename Work>
    auto read(Work&& work) const;

    std::string m_conninfo;
    std::mutex m_writeLock;
    std::unique_ptr<PgConnection> m_writer;
    std::mutex m_leaseLock;
    std::unique_ptr<PgConnection> m_lease;   // holds the import lock while this process imports
    mutable std::mutex m_readersLock;
    mutable std::vector<std::unique_ptr<PgConnection>> m_idleReaders;
};

} // namespace velmor::catalog
