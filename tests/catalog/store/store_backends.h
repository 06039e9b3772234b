#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/store/catalog_store.h"
#include "catalog/store/pg_catalog_store.h"
#include "catalog/store/sqlite_catalog_store.h"
#include "catalog/store/test_postgres.h"

namespace velmor::catalog::testing {

// A folder of its own for one test, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmor-store-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Every store backend the behaviour tests run against; a new backend adds a line here.
// `open` may be called again on the same folder to read what an earlier store left.
struct StoreBackend {
    std::string name;
    std::function<std::unique_ptr<CatalogStore>(const std::filesystem::path& folder)> open;
};

inline std::vector<StoreBackend> storeBackends()
{
    return {
        {"sqlite",
         [](const std::filesystem::path& folder) -> std::unique_ptr<CatalogStore> {
             return std::make_unique<SqliteCatalogStore>(SqliteCatalogStore::Options{(folder / "catalog.db").string()});
         }},
        {"postgresql",
         [](const std::filesystem::path& folder) -> std::unique_ptr<CatalogStore> {
             return std::make_unique<PgCatalogStore>(postgresStoreFor(folder));
         }},
    };
}

inline std::string backendName(const ::testing::TestParamInfo<StoreBackend>& info)
{
    return info.param.name;
}

} // namespace velmor::catalog::testing
