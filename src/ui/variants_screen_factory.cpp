#include "ui/variants_screen_factory.h"

#include <QQmlEngine>

#include "platform/debug_log.h"

namespace velmor {

VariantsScreenFactory::VariantsScreenFactory(VariantsDeps deps, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
}

VariantsScreenState* VariantsScreenFactory::create(const QString& recordJson)
{
    Torrent record;
    try {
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
