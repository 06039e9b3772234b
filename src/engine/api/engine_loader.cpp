/*
 * Finds the engine module on disk, loads it with QLibrary and calls its exported factory to get
 * the TorrentEngine.
 */
#include "engine/api/engine_loader.h"

#include <QFileInfo>
#include <QLibrary>

#include "platform/install_layout.h"

namespace velmor {

QString engineModulePath()
{
    // An empty value counts as unset, so the module beside the executable is used.
    const QString fromEnv = qEnvironmentVariable("VELMOR_ENGINE_MODULE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return moduleFilePath(QStringLiteral("libvelmor_engine.so"));
}

std::unique_ptr<TorrentEngine> loadEngineModule()
{
    const QString path = engineModulePath();
    // The existence check comes first so the error names the path tried rather than the loader's
    // message.
    if (!QFileInfo::exists(path))
        throw EngineError("engine module not found: " + path.toStdString());
    // The library stays loaded for the life of the process: the engine's code lives in it.
    auto* library = new QLibrary(path);
    if (!library->load()) {
        const QString reason = library->errorString();
        delete library;
        throw EngineError(reason.toStdString());
    }
    auto create = reinterpret_cast<CreateEngineFn>(library->resolve(createEngineSymbol));
    if (create == nullptr)
        throw EngineError(library->errorString().toStdString());
    // The caller takes ownership of the engine through the returned unique_ptr.
    TorrentEngine* engine = create();
    if (engine == nullptr)
        throw EngineError("the engine module created no engine");
    return std::unique_ptr<TorrentEngine>(engine);
}

} // namespace velmor
