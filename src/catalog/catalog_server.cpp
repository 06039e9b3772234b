#include "catalog/catalog_server.h"

#include <stdexcept>

namespace velmor::catalog {

struct CatalogServer::Impl {
    Options options;
};

CatalogServer::CatalogServer(Options options) : m_impl(std::make_unique<Impl>(Impl{std::move(options)})) {}
CatalogServer::~CatalogServer() = default;
void CatalogServer::start() { throw std::runtime_error("catalog service not built yet"); }
void CatalogServer::stop() {}
int CatalogServer::port() const { return 0; }
std::string CatalogServer::baseUrl() const { return {}; }

} // namespace velmor::catalog
