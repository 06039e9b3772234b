/*
 * Runs the catalog service: start() builds the HTTP server's options, the optional admin backend
 * and the importer, moves the importer to its own thread and only then starts listening and
 * importing. The server reaches the importer through two callbacks, health() and beforeSearch,
 * which may run on server threads while the importer lives on its own thread. stop() undoes
 * start() in the order that keeps those callbacks from touching a deleted importer, and is safe to
 * call twice, as the destructor does.
 */
#include "catalog/service/catalog_service.h"

#include <QDateTime>
#include <QThread>

#include "catalog/admin/admin_site.h"
#include "catalog/catalog_server.h"
#include "catalog/service/service_admin.h"

namespace velmor::catalog {
namespace {

std::string trimmed(const std::string& text)
{
    // A text of only blanks gives npos and so an empty result; "  ab \n" gives first 2, last 3,
    // hence "ab".
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string isoTime(std::int64_t ms)
{
    // Zero or a negative time, as for a source never imported, becomes an empty string rather than
    // the epoch.
    return ms <= 0 ? std::string() : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate).toStdString();
}

} // namespace

CatalogService::CatalogService(ServiceConfig config, std::shared_ptr<CatalogStore> store, Options options)
    : m_config(std::move(config)), m_store(std::move(store)), m_options(std::move(options))
{
}

CatalogService::~CatalogService()
{
    stop();
}

void CatalogService::start()
{
    CatalogServer::Options server;
    server.store = m_store;
    server.host = m_config.listenHost;
    // -1 keeps the configuration's port; 0 is handed on to the server as asked.
    server.port = m_options.port >= 0 ? m_options.port : m_config.listenPort;
    server.token = m_config.token;
    server.manifestPath = m_config.updateManifest.empty() ? m_options.fallbackManifest : m_config.updateManifest.string();
    server.health = [this] { return health(); };
    server.beforeSearch = [this](const std::string& text) {
        // Only the configuration's sources are checked here; with none, a search answers from the
        // store at once.
        if (m_config.sources.empty())
            return;
        // A fresh store is empty until the first import: the app's first page waits for it.
        const auto started = std::chrono::steady_clock::now();
        m_importer->waitForFirstImport(m_options.firstImportWait);
        const std::string query = trimmed(text);
        // The live search gets what is left of liveSearchWait: with the defaults, a first-import
        // wait of 3 s leaves 5 s, and one of 8 s or more skips the live search.
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        if (!query.empty() && spent < m_options.liveSearchWait)
            m_importer->searchLiveAndWait(query, m_options.liveSearchWait - spent);
    };

    // Made without a parent so that moveToThread can take it; the admin backend below keeps a
    // reference to it.
    m_importer = new CatalogImporter(m_config, m_store, m_options.importer);
    if (!m_config.adminPassword.empty()) {
        m_admin = std::make_unique<ServiceAdmin>(m_config, m_store, *m_importer);
        m_adminSite = std::make_unique<AdminSite>(m_config.adminPassword, *m_admin,
                                                  [] { return QDateTime::currentMSecsSinceEpoch(); });
        server.admin = [site = m_adminSite.get()](const AdminRequest& request) { return site->handle(request); };
    }
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("catalog import"));
    m_importer->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_importer, &QObject::deleteLater);

    m_server = std::make_unique<CatalogServer>(std::move(server));
    // If this throws, the thread was never started, and stop() then deletes the importer directly.
    m_server->start();   // throws when the address cannot be had; nothing is running yet
    m_thread->start();
    // Queued so that CatalogImporter::start runs on the import thread once its event loop is up.
    QMetaObject::invokeMethod(m_importer, &CatalogImporter::start, Qt::QueuedConnection);
}

void CatalogService::stop()
{
    // The server goes first so that no beforeSearch or admin call can still reach the importer.
    if (m_server)
        m_server->stop();   // no worker waits on the importer any more
    m_server.reset();
    if (m_thread) {
        if (m_thread->isRunning()) {
            // Blocks until shutDown has run on the import thread; quit and wait then end that
            // thread, and the finished connection deletes the importer there.
            QMetaObject::invokeMethod(m_importer, &CatalogImporter::shutDown, Qt::BlockingQueuedConnection);
            m_thread->quit();
            m_thread->wait();
        } else {
            delete m_importer;
        }
        m_thread.reset();
    }
    m_importer = nullptr;
    m_adminSite.reset();
    m_admin.reset();
}

std::string CatalogService::baseUrl() const
{
    return m_server ? m_server->baseUrl() : std::string();
}

std::string CatalogService::health() const
{
    nlohmann::ordered_json sources = nlohmann::ordered_json::array();
    std::vector<SourceStatus> known;
    try {
        // A store error leaves every source with zero counts and no error text.
        known = m_store->importStatus();
    } catch (const StoreError&) {
        // The sources are listed without their imports; the notice says why.
    }
    for (const ServiceConfig::Source& source : m_config.sources) {
        SourceStatus status{source.name, 0, 0, {}};
        // A later status with the same name overrides an earlier one; configured sources without a
        // status keep the zeros.
        for (const SourceStatus& s : known) {
            if (s.source == source.name)
                status = s;
        }
        sources.push_back({{"name", source.name},
                           {"last_import", isoTime(status.lastImportMs)},
                           {"last_import_ms", status.lastImportMs},
                           {"releases", status.releaseCount},
                           {"error", status.error}});
    }
    nlohmann::ordered_json body{{"sources", sources}, {"store", m_store->notices()}};
    return body.dump();
}

} // namespace velmor::catalog
