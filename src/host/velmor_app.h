#pragma once

#include <memory>

#include <QCoroTask>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;

#include "engine/api/torrent_engine.h"
#include "host/host_options.h"
#include "ui/app_services.h"

class QQmlApplicationEngine;
class QQuickWindow;

namespace velmor {

class Clipboard;
class ContinueWatching;
class FavoritesService;
class GamepadInput;
class HostChannel;
class HomeScreenState;
class PreferenceStore;
class ResumeStore;
class SearchApi;
class ServiceHub;
class UrlLauncher;
class VariantsScreenFactory;
class VelmorUpdater;
namespace catalog { class CatalogServer; class CatalogService; }
namespace demo { class DemoCatalog; }

// The running application: preference store, catalog service address (starting the embedded
// service when none is configured), torrent engine, the bridges to other apps (URL launcher,
// clipboard, host channel), the services the screens use (search, favorites, update check),
// home screen state and the window. Each app has its own: two in one process share nothing.
class VelmorApp : public QObject {
    Q_OBJECT
public:
    explicit VelmorApp(HostOptions options, QObject* parent = nullptr);
    ~VelmorApp() override;

    // Starts everything in order; the window appears after the engine start has ended.
    // Returns false when the window could not be created.
    QCoro::Task<bool> start();
    // Starts and runs the event loop until the window is closed. Returns the process's exit
    // code: 0 after the window was closed, 1 when it could not be created.
    int exec();

    // The window's QML document (tests give a broken one); set before start().
    void setRootDocument(const QUrl& url) { m_rootDocument = url; }
    // The engine's settings (default ones unless set) and the benchmarks' switches (all off
    // unless set), both read by main from the environment; set before start().
    void setEngineConfig(const EngineConfig& config) { m_engineConfig = config; }
    void setBenchSwitches(const BenchSwitches& switches) { m_bench = switches; }

    HomeScreenState* home() const { return m_home.get(); }
    ContinueWatching* continueWatching() const { return m_continue.get(); }
    TorrentEngine* engine() const { return m_engine.get(); }
    QQmlApplicationEngine* qmlEngine() const { return m_qml.get(); }
    UrlLauncher* launcher() const { return m_launcher.get(); }
    Clipboard* clipboard() const { return m_clipboard.get(); }
    HostChannel* hostChannel() const { return m_host.get(); }
    VariantsScreenFactory* variantsFactory() const { return m_variants.get(); }
    SearchApi* search() const { return m_search.get(); }
    FavoritesService* favorites() const { return m_favorites.get(); }
    // Its limits may be set before start().
    VelmorUpdater* updater() const { return m_updater.get(); }
    const AppServices& services() const { return m_services; }

    // --service=, else $VELMOR_SERVICE_URL, else the stored address; empty: none configured.
    static QUrl configuredServiceUrl(const HostOptions& options, const PreferenceStore& store);

private:
    // The window of the root document; null before it is loaded or when it failed.
    QQuickWindow* rootWindow() const;
    QUrl startEmbeddedCatalog();
    // The user's catalog configuration ($XDG_CONFIG_HOME/velmor/catalog.json) served on this
    // machine: its sources and TMDB instead of the bundled catalog. Empty when it cannot start.
    QUrl startConfiguredCatalog(const QString& configFile);
    void takeScreenshotWhenLoaded();
    // The demo's seeder, the gamepad and the silent update check start once the first frame
    // is out.
    void startAfterFirstFrame();
    // With the startup probe on (bench/startup): the first frame that shows records is
    // logged with the monotonic clock's time, and the app exits.
    void reportFirstContentFrame();

    HostOptions m_options;
    EngineConfig m_engineConfig;
    BenchSwitches m_bench;
    QUrl m_rootDocument{QStringLiteral("qrc:/Velmor/Main.qml")};
    // Declared in the order of their use: each goes before what it relies on (the window's
    // views point at the screen states, which use the services below them).
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<ResumeStore> m_resume;
    std::unique_ptr<catalog::CatalogServer> m_catalog;
    std::unique_ptr<catalog::CatalogService> m_configuredCatalog;
    std::shared_ptr<demo::DemoCatalog> m_demo;   // shared with the catalog service
    std::unique_ptr<UrlLauncher> m_launcher;
    std::unique_ptr<Clipboard> m_clipboard;
    std::unique_ptr<HostChannel> m_host;
    // Asks the TorrServer the user names (Watch on the desktop).
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<TorrentEngine> m_engine;
    std::unique_ptr<SearchApi> m_search;
    std::unique_ptr<FavoritesService> m_favorites;
    std::unique_ptr<VelmorUpdater> m_updater;
    AppServices m_services;
    std::unique_ptr<ServiceHub> m_hub;
    std::unique_ptr<HomeScreenState> m_home;
    std::unique_ptr<ContinueWatching> m_continue;
    std::unique_ptr<VariantsScreenFactory> m_variants;
    std::unique_ptr<QQmlApplicationEngine> m_qml;
    std::unique_ptr<GamepadInput> m_gamepad;
};

} // namespace velmor
