// velmor-catalog: the catalog service of a configuration file (sources, TMDB, store), until
// SIGINT or SIGTERM.
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>

#include <pthread.h>

#include <QCoreApplication>

#include "catalog/config/service_config.h"
#include "catalog/service/catalog_service.h"
#include "catalog/store/open_catalog_store.h"

namespace {

constexpr std::string_view usage = "usage: velmor-catalog --config FILE\n";

} // namespace

int main(int argc, char** argv)
{
    std::string configPath;
    for (int i = 1; i < argc; ++i) {
        // A later --config replaces an earlier one; "--config" as the last argument has no value
        // and is reported as unknown.
        const std::string_view arg = argv[i];
        if (arg == "--config" && i + 1 < argc)
            configPath = argv[++i];
        else if (arg.starts_with("--config="))
            configPath = arg.substr(9);
        else {
            std::cerr << "velmor-catalog: unknown argument " << arg << '\n' << usage;
            return 2;
        }
    }
    if (configPath.empty()) {
        std::cerr << usage;
        return 2;
    }

    // Blocked before any thread exists, so every thread inherits the mask and the signals are
    // taken only by sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    velmor::catalog::ServiceConfig config;
    try {
        // Only ConfigError is reported here as an unusable configuration.
        config = velmor::catalog::loadServiceConfig(configPath);
    } catch (const velmor::catalog::ConfigError& e) {
        std::cerr << "velmor-catalog: configuration not usable: " << e.what() << '\n';
        return 1;
    }
    std::unique_ptr<velmor::catalog::CatalogService> service;
    try {
        // The store is opened while the service is built, so an exception from opening it is
        // reported by the same catch as a failed start.
        service = std::make_unique<velmor::catalog::CatalogService>(
            config, velmor::catalog::openCatalogStore(config.store), velmor::catalog::CatalogService::Options{});
        service->start();
    } catch (const std::exception& e) {
        std::cerr << "velmor-catalog: " << e.what() << '\n';
        return 1;
    }
    std::cout << "velmor-catalog: listening on " << service->baseUrl() << ", " << config.sources.size() << " sources"
              << std::endl;

    int signal = 0;
    // Waits for one SIGINT or SIGTERM; the first one stops the service and the process exits with
    // 0.
    sigwait(&stopSignals, &signal);
    service->stop();
    return 0;
}
