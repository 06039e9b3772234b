/*
 * Chooses and opens the catalog store that a configuration text names: PostgreSQL for a postgres
 * URI, SQLite for a sqlite: path.
 */
#include "catalog/store/open_catalog_store.h"

#include <filesystem>
#include <system_error>

#include "catalog/store/pg_catalog_store.h"
#include "catalog/store/sqlite_catalog_store.h"

namespace velmor::catalog {

std::unique_ptr<CatalogStore> openCatalogStore(const std::string& storeText)
{
    if (storeText.starts_with("postgresql://") || storeText.starts_with("postgres://"))
        return std::make_unique<PgCatalogStore>(storeText);
    constexpr std::string_view sqlite = "sqlite:";
    // A bare "sqlite:" with no file name is refused like any other unknown form.
    if (!storeText.starts_with(sqlite) || storeText.size() == sqlite.size())
        throw StoreError("catalog store \"" + storeText + "\": expected sqlite:FILE or postgresql://USER@HOST/DATABASE");
    const std::filesystem::path file = storeText.substr(sqlite.size());
    // A plain file name has no parent path, so nothing is made for it; an existing folder is no
    // error for create_directories.
    if (file.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (error)
            throw StoreError("catalog store " + file.string() + ": cannot make its folder: " + error.message());
    }
    return std::make_unique<SqliteCatalogStore>(SqliteCatalogStore::Options{file.string()});
}

} // namespace velmor::catalog
