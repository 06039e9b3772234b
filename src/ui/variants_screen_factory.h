#pragma once

#include <QObject>
#include <QString>

#include "ui/app_services.h"
#include "ui/variants_screen_state.h"

namespace velmor {

// Makes the state of each variants screen the views push, handing it the app's preference
// store, engine (null when it did not start), URL launcher, clipboard, host channel,
// TorrServer client network and resume store.
class VariantsScreenFactory : public QObject {
    Q_OBJECT
public:
    explicit VariantsScreenFactory(const AppServices& services, QObject* parent = nullptr);

    // A state for the record given as its stored JSON text; null when the text is not a
    // readable record. The caller's view calls dispose() on it when the screen goes.
    Q_INVOKABLE velmor::VariantsScreenState* create(const QString& recordJson);

    const VariantsDeps& deps() const { return m_deps; }
    // The engine, once its start has ended (null: it did not start).
    void setEngine(TorrentEngine* engine) { m_deps.engine = engine; }

private:
    VariantsDeps m_deps;
};

} // namespace velmor
