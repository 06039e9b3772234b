#pragma once

#include <memory>

#include "catalog/admin/admin_backend.h"
#include "catalog/config/service_config.h"

namespace velmor::catalog {

class CatalogImporter;

// What the admin page manages in a running service: the configuration's sources (shown), the
// sources and the TMDB key kept in the store (shared by every process on that store), the
// source test and the search, through the importer of this process.
class ServiceAdmin final : public AdminBackend {
public:
    ServiceAdmin(const ServiceConfig& config, std::shared_ptr<CatalogStore> store, CatalogImporter& importer);

    std::vector<AdminSource> sources() const override;
    std::string addSource(const std::string& name, const std::string& torznab, const std::string& apikey) override;
    std::string removeSource(const std::string& name) override;
    std::string testSource(const std::string& name) override;
    bool tmdbKeySet() const override;
    std::string setTmdbKey(const std::string& key) override;
    std::string search(const std::string& text) const override;

private:
    const ServiceConfig& m_config;
    std::shared_ptr<CatalogStore> m_store;
    CatalogImporter& m_importer;
};

} // namespace velmor::catalog
