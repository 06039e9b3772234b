#pragma once

#include <memory>
#include <string>

#include "catalog/store/catalog_store.h"

namespace velmor::catalog {

// The store a configuration's "store" text names: "sqlite:FILE" (its folder is made when
// missing) or a PostgreSQL connection URI, "postgresql://USER@HOST/DB" (or "postgres://"). Throws StoreError naming the text for another kind or a store that cannot open.
std::unique_ptr<CatalogStore> openCatalogStore(const std::string& storeText);

} // namespace velmor::catalog
