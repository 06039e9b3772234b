/*
 * Runs the catalog's imports on one Qt thread. A repeating timer, a lease-retry timer and start
 * all lead to importAll. importAll takes the store's import lease, refreshes the Torznab and TMDB
 * clients from config and the store, imports every source concurrently, expires stale releases,
 * releases anyone waiting for the first import, then runs TMDB enrichment rounds. Live searches
 * send text queries to the sources and store what comes back. The *AndWait methods queue work onto
 * the importer's thread and block the calling thread on a future. The flags m_importing,
 * m_enriching and m_stopping prevent overlapping runs; m_firstImportDone is guarded by a mutex
 * because other threads wait on it.
 */
#include "catalog/service/catalog_importer.h"

#include <future>
#include <set>

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include "catalog/import/source_import.h"
#include "catalog/sources/torznab_error.h"
#include "catalog/text_fold.h"
#include "catalog/tmdb/tmdb_enricher.h"

namespace velmor::catalog {
namespace {

// The Torznab categories asked at each import, one request each: films, TV, anime, consoles,
// PC (its games subcategory included), audio. The catalog category of each release follows
// from its own categories and name.
const std::vector<std::vector<int>> importedCategories{{2000}, {5000}, {5070}, {1000}, {4000}, {3000}};
// A live search sends all of these in one request per source; 5070 is not among them.
const std::vector<int> searchedCategories{2000, 5000, 1000, 4000, 3000};

void logLine(const std::string& line)
{
    qInfo("[catalog] %s", line.c_str());
}

} // namespace

// Both timers are owned by the importer. The refresh timer repeats every refreshMinutes; the lease
// timer fires once. Each leads to importAll, which returns at once if an import is already
// running.
CatalogImporter::CatalogImporter(ServiceConfig config, std::shared_ptr<CatalogStore> store, Options options, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_store(std::move(store)), m_options(std::move(options)), m_refresh(this),
      m_leaseRetry(this)
{
    m_refresh.setInterval(std::chrono::minutes(m_config.refreshMinutes));
    connect(&m_refresh, &QTimer::timeout, this, [this] { importAll(); });
    m_leaseRetry.setSingleShot(true);
    m_leaseRetry.setInterval(m_options.leaseRetry);
    connect(&m_leaseRetry, &QTimer::timeout, this, [this] { importAll(); });
}

CatalogImporter::~CatalogImporter() = default;

// When the nowMs option is set it replaces the wall clock for every timestamp taken here: import
// start, expiry and live-search freshness.
std::int64_t CatalogImporter::now() const
{
    return m_options.nowMs ? m_options.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

// Done once, on first use by any entry point. Both kinds of client take a reference to the network
// manager, so they are built right after it.
void CatalogImporter::ensureNetwork()
{
    if (m_network)
        return;
    // Made here, on the importer's thread, which is where its replies are read.
    m_network = new QNetworkAccessManager(this);
    refreshSources();
    refreshTmdb();
}

void CatalogImporter::refreshSources()
{
    // Config sources come first, then those added on the admin page. If the store cannot be read,
    // the existing clients stay unchanged.
    std::vector<ServiceConfig::Source> configs = m_config.sources;
    try {
        for (const ManagedSource& added : m_store->managedSources())
            configs.push_back({added.name, added.torznab, SecretText(added.apikey)});
    } catch (const StoreError& e) {
        logLine(std::string("sources added on the admin page not read: ") + e.what());
        return;
    }
    std::vector<std::shared_ptr<TorznabClient>> clients;
    for (const ServiceConfig::Source& source : configs) {
        std::shared_ptr<TorznabClient> client;
        // A client whose name, URL and key are all unchanged is kept with its state; anything else
        // gets a new client.
        for (std::size_t i = 0; i < m_sourceConfigs.size(); ++i) {
            const ServiceConfig::Source& old = m_sourceConfigs[i];
            if (old.name == source.name && old.torznab == source.torznab && old.apikey == source.apikey)
                client = m_sources[i];
        }
        clients.push_back(client ? client : std::make_shared<TorznabClient>(*m_network, source, m_options.torznab));
    }
    // Clients and configs are replaced together, so index i refers to the same source in both.
    m_sources = std::move(clients);
    m_sourceConfigs = std::move(configs);
}

void CatalogImporter::refreshTmdb()
{
    // The config key is used unless the store holds one; a store error keeps the config key.
    std::string key = m_config.tmdb.apikey.reveal();
    try {
        if (const auto stored = m_store->setting("tmdb_apikey"))
            key = *stored;
    } catch (const StoreError& e) {
        logLine(std::string("TMDB key of the admin page not read: ") + e.what());
    }
    if (m_tmdb && (key == m_tmdbKey || m_enriching))
        return;   // unchanged, or a round is using the client: the next round takes the new key
    ServiceConfig::Tmdb tmdb = m_config.tmdb;
    tmdb.apikey = SecretText(key);
    // The enricher holds a reference to the TMDB client, so it is dropped before the client is
    // replaced.
    m_enricher.reset();
    m_tmdb = std::make_unique<TmdbClient>(*m_network, tmdb, m_options.tmdb);
    m_enricher = std::make_unique<TmdbEnricher>(*m_tmdb, *m_store, m_config.tmdb.language);
    m_tmdbKey = key;
}

// Any notices from the store are logged once, then the timer starts and the first import begins
// immediately.
void CatalogImporter::start()
{
    ensureNetwork();
    for (const std::string& notice : m_store->notices())
        logLine(notice);
    m_refresh.start();
    importAll();
}

// Called from other threads. Returns after the first import, a lost lease, shutDown or the time
// limit, whichever comes first.
void CatalogImporter::waitForFirstImport(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_firstImportLock);
    m_firstImportEnded.wait_for(lock, limit, [this] { return m_firstImportDone; });
}

void CatalogImporter::shutDown()
{
    // Set before the replies are aborted, so every task resumed by an abort already sees it.
    m_stopping = true;
    {
        std::lock_guard lock(m_firstImportLock);
        m_firstImportDone = true;   // nobody waits for an import that will not come
    }
    m_firstImportEnded.notify_all();
    m_refresh.stop();
    m_leaseRetry.stop();
    // Each request under way ends now as failed; the tasks waiting on it see m_stopping and
    // write nothing more.
    if (m_network) {
        // Each abort makes its reply finish with an error, which resumes the coroutine waiting on
        // it.
        for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>())
            reply->abort();
    }
}

QCoro::Task<> CatalogImporter::importAll()
{
    ensureNetwork();
    // Re-entry guard: calls from the timers or importSoon made during an import do nothing.
    if (m_importing || m_stopping)
        co_return;
    if (!m_store->holdImportLease()) {
        // Another service process imports into this store; this one answers searches from it
        // and takes over once that process has gone.
        if (!m_waitingForLease)
            logLine("another service process imports into this store; this one serves searches");
        // Each failed attempt starts the single-shot retry again, so this process keeps trying
        // until the lease is free.
        m_waitingForLease = true;
        {
            std::lock_guard lock(m_firstImportLock);
            m_firstImportDone = true;   // searches need not wait for an import this process won't run
        }
        m_firstImportEnded.notify_all();
        m_leaseRetry.start();
        co_return;
    }
    if (m_waitingForLease)
        logLine("this service process now imports into the store");
    m_waitingForLease = false;
    // Set before the first suspension, so no other call can start a second import while this one
    // waits.
    m_importing = true;
    refreshSources();
    refreshTmdb();
    // One start time shared by all sources, passed to every upsert of this round.
    const std::int64_t started = now();
    // Every source at once: a slow one holds up only itself.
    std::vector<QCoro::Task<>> running;
    // All tasks are created before the first is awaited, so the requests to different sources
    // overlap.
    for (const auto& client : m_sources)
        running.push_back(importSource(client, started));
    for (QCoro::Task<>& task : running)
        co_await task;
    // On shutdown it returns here, skipping expiry, the first-import notice and enrichment.
    if (m_stopping)
        co_return;
    try {
        if (const std::size_t gone = m_store->expire(now()); gone > 0)
            logLine(std::to_string(gone) + " releases without seeders for 30 days removed");
    } catch (const StoreError& e) {
        logLine(std::string("expiry failed: ") + e.what());
    }
    m_importing = false;
    {
        std::lock_guard lock(m_firstImportLock);
        m_firstImportDone = true;
    }
    m_firstImportEnded.notify_all();
    emit importFinished();
    // Runs only after waiters are released and importFinished has been emitted, so enrichment
    // never delays them.
    co_await enrich();
}

QCoro::Task<> CatalogImporter::importSource(std::shared_ptr<TorznabClient> source, std::int64_t nowMs)
{
    TorznabClient& client = *source;
    SourceStatus status{client.name(), 0, 0, {}};
    std::size_t skipped = 0;
    // Keyed by magnet; releaseCount is the number of distinct magnets over all categories so far.
    std::set<std::string> seen;   // a release listed in two categories counts once
    try {
        for (const std::vector<int>& categories : importedCategories) {
            TorznabQuery query;
            query.categories = categories;
            query.limit = m_options.pageLimit;
            const SourceImport page = co_await importPage(client, query, nowMs);
            // Each page is stored before the next request, so a later failure keeps the pages
            // already stored.
            m_store->upsertReleases(page.releases, nowMs);
            for (const CatalogRelease& release : page.releases)
                seen.insert(release.variant.magnet);
            status.releaseCount = static_cast<std::int64_t>(seen.size());
            skipped += page.skipped.size();
        }
    } catch (const TorznabError& e) {
        status.error = e.what();     // names the source already
    } catch (const std::exception& e) {
        // The store (StoreError) or anything else: the other sources and categories go on.
        status.error = "source \"" + client.name() + "\": " + e.what();
    }
    // After shutDown nothing is logged or recorded for this source.
    if (m_stopping)
        co_return;
    status.lastImportMs = now();
    if (status.error.empty())
        logLine("source \"" + client.name() + "\": " + std::to_string(status.releaseCount) + " releases imported, "
                + std::to_string(skipped) + " items left out");
    else
        logLine("import skipped: " + status.error);
    // A failure to store the status is only logged.
    try {
        m_store->recordImport(status);
    } catch (const StoreError& e) {
        logLine(std::string("import status not stored: ") + e.what());
    }
}

QCoro::Task<> CatalogImporter::enrich()
{
    // One round at a time; a request in the middle of one makes another follow it.
    if (m_stopping)
        co_return;
    // A call during a round only asks for one more round. Example: a live search ending mid-round
    // sets the flag, and the loop runs once more.
    if (m_enriching) {
        m_enrichAgain = true;
        co_return;
    }
    m_enriching = true;
    do {
        m_enrichAgain = false;
        // At most enrichPerRound titles are handled per round.
        const TmdbEnricher::Round round = co_await m_enricher->enrichPending(m_options.enrichPerRound, now());
        if (!round.error.empty())
            logLine("details from TMDB stopped: " + round.error);
        else if (round.looked > 0)
            logLine("details from TMDB for " + std::to_string(round.looked) + " titles ("
                    + std::to_string(round.asked) + " asked)");
    } while (m_enrichAgain && !m_stopping);
    m_enriching = false;
    emit enrichFinished();
}

QCoro::Task<> CatalogImporter::searchLive(std::string text)
{
    ensureNetwork();
    if (m_stopping)
        co_return;
    // While another process holds the lease, live searches return without querying any source.
    if (m_waitingForLease)
        co_return;   // the importing process asks the sources; this one answers from the store
    // Folding the case lets "Дюна" and "дюна" share one freshness entry.
    const std::string folded = foldCase(text);
    const std::int64_t started = now();
    if (const auto it = m_liveSearches.find(folded);
        it != m_liveSearches.end() && started - it->second < std::chrono::milliseconds(m_options.liveSearchFreshFor).count())
        co_return;
    m_liveSearches[folded] = started;
    // The map is emptied all at once past 10,000 entries, which keeps its size bounded.
    if (m_liveSearches.size() > 10'000)
        m_liveSearches.clear();

    // Each source's task catches its own errors, so one failing source does not stop the others.
    auto searchOne = [this, text, started](std::shared_ptr<TorznabClient> source) -> QCoro::Task<> {
        TorznabClient& client = *source;
        try {
            TorznabQuery query;
            query.text = text;
            query.categories = searchedCategories;
            query.limit = m_options.pageLimit;
            const SourceImport page = co_await importPage(client, query, started);
            m_store->upsertReleases(page.releases, started);
        } catch (const TorznabError& e) {
            logLine(std::string("live search skipped: ") + e.what());
        } catch (const std::exception& e) {
            logLine(std::string("live search not stored: ") + e.what());
        }
    };
    std::vector<QCoro::Task<>> running;
    for (const auto& client : m_sources)
        running.push_back(searchOne(client));
    for (QCoro::Task<>& task : running)
        co_await task;
    // Details follow without holding up the answer.
    enrich();
}

// For other threads. The search is queued onto the importer's thread; the QPointer check covers an
// importer destroyed before the call runs. The promise is shared so it lives as long as either
// side needs it. Returns false on timeout while the search itself carries on.
bool CatalogImporter::searchLiveAndWait(const std::string& text, std::chrono::milliseconds limit)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    QPointer<CatalogImporter> self = this;
    QMetaObject::invokeMethod(this, [self, text, done] {
        if (!self) {
            done->set_value();
            return;
        }
        [](CatalogImporter* importer, std::string t, std::shared_ptr<std::promise<void>> d) -> QCoro::Task<> {
            co_await importer->searchLive(std::move(t));
            d->set_value();
        }(self.data(), text, done);
    }, Qt::QueuedConnection);
    return finished.wait_for(limit) == std::future_status::ready;
}

QCoro::Task<std::string> CatalogImporter::testSource(std::string name)
{
    ensureNetwork();
    // Sources are refreshed first, so a source just added on the admin page can be tested. If
    // several sources share a name, the last one is used.
    refreshSources();
    std::shared_ptr<TorznabClient> client;
    for (const auto& source : m_sources)
        if (source->name() == name)
            client = source;
    if (!client)
        co_return "нет такого источника";
    try {
        const TorznabCaps caps = co_await client->caps();
        co_return "отвечает" + (caps.serverTitle.empty() ? std::string() : " (" + caps.serverTitle + ")") + ", "
            + std::to_string(caps.categories.size()) + " категорий";
    } catch (const std::exception& e) {
        co_return std::string("не отвечает: ") + e.what();
    }
}

// Same queuing as searchLiveAndWait. On timeout the limit is reported in whole seconds, so 15000
// ms gives "15 с".
std::string CatalogImporter::testSourceAndWait(const std::string& name, std::chrono::milliseconds limit)
{
    auto answer = std::make_shared<std::promise<std::string>>();
    std::future<std::string> result = answer->get_future();
    QPointer<CatalogImporter> self = this;
    QMetaObject::invokeMethod(this, [self, name, answer] {
        if (!self) {
            answer->set_value("служба останавливается");
            return;
        }
        [](CatalogImporter* importer, std::string n, std::shared_ptr<std::promise<std::string>> a) -> QCoro::Task<> {
            a->set_value(co_await importer->testSource(std::move(n)));
        }(self.data(), name, answer);
    }, Qt::QueuedConnection);
    if (result.wait_for(limit) != std::future_status::ready)
        return "не ответил за " + std::to_string(limit.count() / 1000) + " с";
    return result.get();
}

// Queued, so it may be called from any thread; importAll then runs on the importer's own thread.
void CatalogImporter::importSoon()
{
    QMetaObject::invokeMethod(this, [this] { importAll(); }, Qt::QueuedConnection);
}

} // namespace velmor::catalog
