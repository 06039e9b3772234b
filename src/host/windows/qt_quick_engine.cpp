#include "host/windows/qt_quick_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>

#ifdef _WIN32
#include <windows.h>
#include <shellscalingapi.h>
#endif

namespace velmor::host {
namespace {

// The app's own QML when the project names no entry point.
const QUrl defaultEntryPoint(QStringLiteral("qrc:/Velmor/Main.qml"));

// Project paths are relative to the executable's folder, whatever the current directory.
QString besideExecutable(const std::string& relative)
{
    QString path = QString::fromStdString(relative);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(QCoreApplication::applicationDirPath()).filePath(path);
}

// What a plug-in gets: the QML engine to register its types and objects with.
class QtQuickRegistrar : public PluginRegistrar {
public:
    QtQuickRegistrar(std::string name, QQmlEngine* engine)
        : m_name(std::move(name))
        , m_engine(engine)
    {
    }
    std::string_view name() const override { return m_name; }
    QQmlEngine* engine() const { return m_engine; }

private:
    std::string m_name;
    QQmlEngine* m_engine;
};

class QtQuickViewController : public ViewController {
public:
    QtQuickViewController(int width, int height, const EngineProject& project)
        : m_view(std::make_unique<QQuickView>())
    {
        QQmlEngine* engine = m_view->engine();
        engine->addImportPath(besideExecutable(project.assetsPath));
        // The app's compiled code is the plug-in of its QML module, looked up beside it.
        if (!project.appLibraryPath.empty())
            engine->addPluginPath(QFileInfo(besideExecutable(project.appLibraryPath)).absolutePath());

        QStringList arguments;
        for (const std::string& arg : project.entryPointArguments)
            arguments << QString::fromStdString(arg);
        engine->rootContext()->setContextProperty(QStringLiteral("entryPointArguments"), arguments);

        // Frames are swapped on the render thread; the callback runs on the main thread.
        QObject::connect(m_view.get(), &QQuickWindow::frameSwapped, m_view.get(),
                         [this] { frameDrawn(); }, Qt::QueuedConnection);

        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(width, height);
        m_view->setSource(project.entryPoint.empty() ? defaultEntryPoint
                                                     : QUrl(QString::fromStdString(project.entryPoint)));
        if (m_view->status() != QQuickView::Ready || !m_view->rootObject())
            return;
        m_running = true;
        m_view->show();
    }

    bool hasEngine() const override { return m_running; }

    NativeWindow viewWindow() const override
    {
        return m_running ? reinterpret_cast<NativeWindow>(m_view->winId()) : nullptr;
    }

    // Qt's window receives its own messages; the top-level window's stay with the host.
    std::optional<std::intptr_t> handleTopLevelMessage(const NativeMessage&) override { return std::nullopt; }

    void setNextFrameCallback(std::function<void()> callback) override { m_nextFrame = std::move(callback); }

    void forceRedraw() override { m_view->update(); }

    // Setting the application font again makes every text item lay out with the fonts the
    // system has now.
    void reloadSystemFonts() override { QGuiApplication::setFont(QGuiApplication::font()); }

    PluginRegistrar* pluginRegistrar(std::string_view pluginName) override
    {
        m_registrars.push_back(std::make_unique<QtQuickRegistrar>(std::string(pluginName), m_view->engine()));
        return m_registrars.back().get();
    }

private:
    void frameDrawn()
    {
        if (!m_nextFrame)
            return;
        auto callback = std::move(m_nextFrame);
        m_nextFrame = nullptr;
        callback();
    }

    std::unique_ptr<QQuickView> m_view;
    bool m_running = false;
    std::function<void()> m_nextFrame;
    std::vector<std::unique_ptr<QtQuickRegistrar>> m_registrars;
};

} // namespace

std::unique_ptr<ViewController> QtQuickEngine::createViewController(int width, int height,
                                                                   const EngineProject& project)
{
    auto controller = std::make_unique<QtQuickViewController>(width, height, project);
    if (!controller->hasEngine())
        return nullptr;
    return controller;
}

unsigned QtQuickEngine::monitorDpi(NativeMonitor monitor)
{
#ifdef _WIN32
    UINT dpiX = 96;
    UINT dpiY = 96;
    if (SUCCEEDED(GetDpiForMonitor(static_cast<HMONITOR>(monitor), MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        return dpiX;
    return 96;
#else
    (void)monitor;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<unsigned>(96 * screen->devicePixelRatio()) : 96;
#endif
}

// Qt writes through the C runtime's streams, which the host has already reopened.
void QtQuickEngine::resyncOutputStreams()
{
}

std::unique_ptr<UiEngine> createUiEngine()
{
    return std::make_unique<QtQuickEngine>();
}

} // namespace velmor::host
