/*
 * Builds the variants screen state for a record given as JSON text. Each state gets its own copy
 * of the dependencies, which are taken once from the app's services. setEngine changes the engine
 * only for states created after the call.
 */
#include "ui/variants_screen_factory.h"

#include <QQmlEngine>

#include "platform/debug_log.h"

namespace velmor {

namespace {

// Copies each service pointer as it is; timings and clock keep the defaults of VariantsDeps.
VariantsDeps variantsDeps(const AppServices& services)
{
    VariantsDeps deps;
    deps.store = services.store;
    deps.engine = services.engine;
    deps.launcher = services.launcher;
    deps.clipboard = services.clipboard;
    deps.host = services.host;
    deps.network = services.network;
    deps.builtinPlayer = services.builtinPlayer;
    deps.resume = services.resume;
    return deps;
}

} // namespace

VariantsScreenFactory::VariantsScreenFactory(const AppServices& services, QObject* parent)
    : QObject(parent)
    , m_deps(variantsDeps(services))
{
}

VariantsScreenState* VariantsScreenFactory::create(const QString& recordJson)
{
    Torrent record;
    try {
        // Both a parse error and a conversion error land in the catch, which logs the error and
        // returns null.
        record = Torrent::fromJson(nlohmann::json::parse(recordJson.toStdString()));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("variants screen: unreadable record: ") + QString::fromUtf8(e.what()));
        return nullptr;
    }
    auto* state = new VariantsScreenState(std::move(record), m_deps);
    // The screen's view disposes of it; the QML collector must not.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    return state;
}

} // namespace velmor
