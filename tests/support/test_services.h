#pragma once
// The services the app makes for its screens, made by a test: a catalog search client for
// the address it names, favorites and preferences in a file of its own, an update check
// through its launcher. Nothing is shared with another set.

#include <QString>
#include <QUrl>

#include "platform/preference_store.h"
#include "services/favorites_service.h"
#include "services/search_api.h"
#include "services/velmor_updater.h"
#include "ui/app_services.h"

namespace velmor::test {

class TestServices {
public:
    explicit TestServices(const QString& storeFile, const QUrl& serviceUrl = {},
                          UrlLauncher* launcher = nullptr)
        : store(storeFile)
        , favorites(storeFile)
        , updater(search, launcher)
    {
        search.setBaseUrl(serviceUrl);
        m_all.store = &store;
        m_all.search = &search;
        m_all.favorites = &favorites;
        m_all.updater = &updater;
        m_all.launcher = launcher;
    }
    TestServices(const TestServices&) = delete;
    TestServices& operator=(const TestServices&) = delete;

    const AppServices& all() const { return m_all; }

    PreferenceStore store;
    SearchApi search;
    FavoritesService favorites;
    VelmorUpdater updater;

private:
    AppServices m_all;
};

} // namespace velmor::test
