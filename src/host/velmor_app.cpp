#include "host/velmor_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QCoroSignal>

#include "catalog/catalog_server.h"
#include "catalog/config/service_config.h"
#include "catalog/service/catalog_service.h"
#include "catalog/store/open_catalog_store.h"
#include "catalog/demo/demo_catalog.h"
#include "engine/api/torrent_engine.h"
#include "host/engine_init.h"
#include "host/image_cache.h"
#include "host/startup_heap.h"
#include "host/startup_probe.h"
#include "platform/clipboard.h"
#include "platform/debug_log.h"
#include "platform/gio_url_launcher.h"
#include "platform/host_channel.h"
#include "platform/install_layout.h"
#include "platform/preference_store.h"
#include "services/favorites_service.h"
#include "services/search_api.h"
#include "services/velmor_updater.h"
#include "ui/dpad/gamepad_input.h"
#include "services/resume_store.h"
#include "ui/continue_watching.h"
#include "ui/home_screen_state.h"
#include "ui/variants_screen_factory.h"

namespace velmor {

VelmorApp::VelmorApp(HostOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_store(std::make_unique<PreferenceStore>())
    , m_resume(std::make_unique<ResumeStore>(m_store.get()))
    , m_launcher(std::make_unique<GioUrlLauncher>())
    , m_clipboard(std::make_unique<QtClipboard>())
    , m_host(std::make_unique<HostChannel>())
    , m_network(std::make_unique<QNetworkAccessManager>())
    , m_search(std::make_unique<SearchApi>())
    , m_favorites(std::make_unique<FavoritesService>())
    , m_updater(std::make_unique<VelmorUpdater>(*m_search, m_launcher.get()))
    , m_hub(std::make_unique<ServiceHub>(m_services))
{
    m_services.store = m_store.get();
    m_services.search = m_search.get();
    m_services.favorites = m_favorites.get();
    m_services.updater = m_updater.get();
    m_services.launcher = m_launcher.get();
    m_services.clipboard = m_clipboard.get();
    m_services.host = m_host.get();
    m_services.network = m_network.get();
    m_services.resume = m_resume.get();
    m_services.builtinPlayer = true;
    // The desktop host answers no channel call: leaving the app closes its window.
    m_host->setExitFallback([this] {
        if (auto* window = rootWindow())
            window->close();
        QCoreApplication::exit(0);
    });
}

// The members go in the reverse order of their declaration: the window first.
VelmorApp::~VelmorApp() = default;

QUrl VelmorApp::configuredServiceUrl(const HostOptions& options, const PreferenceStore& store)
{
    if (!options.serviceUrl.isEmpty())
        return QUrl(options.serviceUrl);
    const QString fromEnv = qEnvironmentVariable("VELMOR_SERVICE_URL");
    if (!fromEnv.isEmpty())
        return QUrl(fromEnv);
    try {
        if (auto stored = store.readString(prefs::serviceUrl); stored && !stored->isEmpty())
            return QUrl(*stored);
    } catch (const PreferenceTypeError&) {
        // A malformed stored address counts as none.
    }
    return {};
}

QQuickWindow* VelmorApp::rootWindow() const
{
    if (!m_qml || m_qml->rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow*>(m_qml->rootObjects().constFirst());
}

QUrl VelmorApp::startEmbeddedCatalog()
{
    catalog::CatalogServer::Options options;
    options.catalogPath = bundledDataPath(QStringLiteral("catalog.json")).toStdString();
    options.manifestPath = bundledDataPath(QStringLiteral("update.json")).toStdString();
    // Demo releases that really play, and posters. Their clips come with the app (or are
    // made off this thread when missing); the seeder starts once the first frame is out.
    auto demo = std::make_shared<demo::DemoCatalog>(demo::DemoCatalog::Options{
        bundledDataPath(QStringLiteral("demo.json")),
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/demo"),
        bundledDataPath(QStringLiteral("demo")),
        m_options.demoSeederPort});
    options.extras = demo;
    // The same port at every start keeps the poster addresses the same, so the image cache
    // and the posters of stored favorites stay good; when it is taken (a second start, or
    // another program), any free port does.
    QString failure;
    for (const int port : {m_options.catalogPort, 0}) {
        options.port = port;
        m_catalog = std::make_unique<catalog::CatalogServer>(options);
        try {
            m_catalog->start();
            break;
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
            m_catalog.reset();
        }
    }
    if (!m_catalog) {
        // The home screen then shows its load error with a retry button.
        debugLog(QStringLiteral("embedded catalog failed: ") + failure);
        return {};
    }
    demo->start();
    m_demo = std::move(demo);
    return QUrl(QString::fromStdString(m_catalog->baseUrl()));
}

QUrl VelmorApp::startConfiguredCatalog(const QString& configFile)
{
    catalog::ServiceConfig defaults;
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataDir);
    defaults.store = "sqlite:" + (dataDir + QStringLiteral("/catalog.db")).toStdString();
    catalog::ServiceConfig config;
    try {
        config = catalog::loadServiceConfig(configFile.toStdString(), defaults);
    } catch (const catalog::ConfigError& e) {
        // The home screen then shows its load error; the line says what to mend.
        debugLog(QStringLiteral("catalog configuration not usable: ") + QString::fromUtf8(e.what()));
        return {};
    }
    // The app's own copy of the service answers this machine only, whatever address and token
    // the file gives a home server.
    config.listenHost = "127.0.0.1";
    config.token = {};
    catalog::CatalogService::Options options;
    options.fallbackManifest = bundledDataPath(QStringLiteral("update.json")).toStdString();
    QString failure;
    try {
        std::shared_ptr<catalog::CatalogStore> store = catalog::openCatalogStore(config.store);
        for (const int port : {m_options.catalogPort, 0}) {
            options.port = port;
            m_configuredCatalog = std::make_unique<catalog::CatalogService>(config, store, options);
            try {
                m_configuredCatalog->start();
                break;
            } catch (const std::runtime_error& e) {
                failure = QString::fromUtf8(e.what());
                m_configuredCatalog.reset();
            }
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!m_configuredCatalog) {
        debugLog(QStringLiteral("catalog of ") + configFile + QStringLiteral(" failed: ") + failure);
        return {};
    }
    return QUrl(QString::fromStdString(m_configuredCatalog->baseUrl()));
}

QCoro::Task<bool> VelmorApp::start()
{
    // The window's QML types load on Qt's loader thread while this thread starts the
    // catalog and sends the home screen's first request.
    m_qml = std::make_unique<QQmlApplicationEngine>();
    m_qml->addImportPath(QStringLiteral("qrc:/"));
    installImageCache(*m_qml);
    QPointer<QQmlComponent> rootTypes =
        new QQmlComponent(m_qml.get(), m_rootDocument, QQmlComponent::Asynchronous, m_qml.get());

    QUrl service = configuredServiceUrl(m_options, *m_store);
    if (service.isEmpty()) {
        const QString userCatalog = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/velmor/catalog.json");
        service = QFileInfo::exists(userCatalog) ? startConfiguredCatalog(userCatalog) : startEmbeddedCatalog();
    }
    m_search->setBaseUrl(service);

    m_home = std::make_unique<HomeScreenState>(m_services);
    // A second Back on the home screen: the host is asked to end the app (nothing waits).
    connect(m_home.get(), &HomeScreenState::exitRequested, this, [this] { m_host->exitApp(); });
    // The first catalog request goes out now, so the service answers while the types load.
    m_home->initState();
    m_continue = std::make_unique<ContinueWatching>(*m_resume, m_home.get());
    m_variants = std::make_unique<VariantsScreenFactory>(m_services);
    m_qml->setInitialProperties({
        {QStringLiteral("width"), m_options.width},
        {QStringLiteral("height"), m_options.height},
        {QStringLiteral("visible"), false},
        {QStringLiteral("home"), QVariant::fromValue(static_cast<QObject*>(m_home.get()))},
        {QStringLiteral("variantsFactory"), QVariant::fromValue(static_cast<QObject*>(m_variants.get()))},
        {QStringLiteral("services"), QVariant::fromValue(static_cast<QObject*>(m_hub.get()))},
        {QStringLiteral("continueWatching"), QVariant::fromValue(static_cast<QObject*>(m_continue.get()))},
    });
    // The event loop runs while the types load: the request goes out, and answers that come
    // in meanwhile are taken in, so the window is made with its first tiles. The load below
    // finds the types in the loader's cache; a document that failed to load fails there.
    while (rootTypes && rootTypes->isLoading())
        co_await qCoro(rootTypes.data(), &QQmlComponent::statusChanged);
    // The engine starts while the window is made (its libtorrent session is made on a worker
    // thread). The window is shown only once the engine has started or failed, so no screen
    // can reach the engine before then.
    // The preference store's settings, with the diagnostics main read from the environment.
    EngineConfig engineConfig = readEngineConfig(*m_store);
    engineConfig.traceAlerts = m_engineConfig.traceAlerts;
    engineConfig.alertQueueSize = m_engineConfig.alertQueueSize;
    QCoro::Task<std::unique_ptr<TorrentEngine>> engineStart = initEngine(engineConfig);
    m_qml->load(m_rootDocument);
    delete rootTypes;

    m_engine = co_await std::move(engineStart);
    m_services.engine = m_engine.get();
    m_variants->setEngine(m_engine.get());
    QQuickWindow* window = rootWindow();
    if (!window)
        co_return false;
    window->setVisible(true);

    if (m_bench.frameLog)
        connect(window, &QQuickWindow::frameSwapped, this, &logFrame, Qt::DirectConnection);
    if (m_bench.startupProbe)
        reportFirstContentFrame();
    else if (!m_options.screenshotPath.isEmpty())
        takeScreenshotWhenLoaded();
    else
        startAfterFirstFrame();
    co_return true;
}

void VelmorApp::startAfterFirstFrame()
{
    auto* window = rootWindow();
    if (!window)
        return;
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        releaseStartupHeap();
        // The demo's libtorrent session: nothing on screen needs it before a Watch.
        if (m_demo)
            m_demo->startSeeding();
        // Gamepads drive the app through ordinary key events; without SDL nothing changes.
        // Nobody presses a button before the first frame, and SDL's start is not free.
        m_gamepad = std::make_unique<GamepadInput>();
        m_gamepad->start();
        QPointer<HomeScreenState> home = m_home.get();
        m_updater->checkOnStart({home.data(), [home](const QString& text) {
            if (home)
                home->snack(text);
        }});
    }, Qt::SingleShotConnection);
}

void VelmorApp::reportFirstContentFrame()
{
    auto* window = rootWindow();
    if (!window)
        return;
    auto awaitFrame = [this, window] {
        connect(window, &QQuickWindow::frameSwapped, this, [] {
            logFirstContentFrame();
            QCoreApplication::exit(0);
        }, Qt::SingleShotConnection);
        window->update();
    };
    if (m_home->hasFinishedLoad())
        awaitFrame();
    else
        connect(m_home.get(), &HomeScreenState::loadFinished, this, awaitFrame, Qt::SingleShotConnection);
}

int VelmorApp::exec()
{
    [](VelmorApp& app) -> QCoro::Task<> {
        if (co_await app.start())
            co_return;
        qCritical("The window could not be created");
        // Queued: when the start ends before the loop runs (nothing in it waited), an exit
        // asked for now would be lost and the process would run on without a window.
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    }(*this);
    return QCoreApplication::exec();
}

void VelmorApp::takeScreenshotWhenLoaded()
{
    auto capture = [this] {
        // A short pause lets the first frame with the records settle (text, layout).
        QTimer::singleShot(400, this, [this] {
            auto* window = rootWindow();
            const QImage image = window ? window->grabWindow() : QImage();
            const bool saved = !image.isNull() && image.save(m_options.screenshotPath);
            if (!saved)
                debugLog(QStringLiteral("screenshot failed: ") + m_options.screenshotPath);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    };
    if (m_home->hasFinishedLoad())
        capture();
    else
        connect(m_home.get(), &HomeScreenState::loadFinished, this, capture, Qt::SingleShotConnection);
}

} // namespace velmor
