#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "core/update_manifest.h"

namespace velmor {

class SearchApi;
class UpdateOffer;
class UrlLauncher;

// A manifest request that failed: network, time limit, status 500 or above, no status,
// a body over the size cap.
class UpdateCheckError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Who asked for a check: the screen (gone = no longer shown) and the messenger that tells
// the outcome, which must outlive the screen.
struct UpdateContext {
    QPointer<QObject> screen;
    std::function<void(const QString&)> toast;
};

// Waits and time limits of the check.
struct UpdateLimits {
    std::chrono::milliseconds startDelay{4000};   // after the home screen's first frame
    std::chrono::milliseconds send{10'000};       // until the request is sent
    std::chrono::milliseconds receive{10'000};    // from then until the answer has arrived
    std::chrono::milliseconds total{15'000};      // the whole request, connection included
};

// Where the views learn of offers to show: one signal per offer; the offer tells when its
// dialog has closed.
class UpdateOffers : public QObject {
    Q_OBJECT
signals:
    void offered(velmor::UpdateOffer* offer);
};

// Offers a newer version of the app: fetches the update manifest from the catalog service,
// compares its build number with the running app's and, when it is higher, shows the offer.
// One per app; a check still running when it goes ends quietly.
class VelmorUpdater {
public:
    static inline const QString skippedLine = QStringLiteral("VM-UPDATER: check skipped (non-fatal)");
    static inline const QString checkingText = QStringLiteral("Проверяю обновления…");
    static inline const QString serverText = QStringLiteral("Не удалось проверить обновления (сервер)");
    static inline const QString offlineText = QStringLiteral("Нет сети — проверить обновления не удалось");

    // `search`: the catalog service the manifest comes from (its address and token);
    // `launcher` opens the installer's address. Both outlive the updater.
    explicit VelmorUpdater(const SearchApi& search, UrlLauncher* launcher = nullptr);
    VelmorUpdater(const VelmorUpdater&) = delete;
    VelmorUpdater& operator=(const VelmorUpdater&) = delete;

    // Once per app start, after the home screen's first frame; silent unless it offers.
    QCoro::Task<> checkOnStart(UpdateContext context);
    // "Проверить обновления": every outcome is told by a toast.
    QCoro::Task<> checkNow(UpdateContext context);
    // Shows the offer and completes when its dialog has closed.
    QCoro::Task<> showUpdateDialog(UpdateContext context, UpdateManifest manifest);

    // GET {base}/api/vm-support/update.json: the manifest, or nullopt when the answer is
    // not a JSON object. Throws UpdateCheckError or ManifestTypeError.
    QCoro::Task<std::optional<UpdateManifest>> fetchManifest();
    QUrl manifestUrl() const;

    // Where this updater's offers are announced to the views.
    UpdateOffers* offers() { return &m_offers; }

    // The limits (shortened by tests), the launcher and the installed version (package
    // information unless set).
    void setLimits(const UpdateLimits& limits) { m_limits = limits; }
    UpdateLimits limits() const { return m_limits; }
    void setUrlLauncher(UrlLauncher* launcher) { m_launcher = launcher; }
    void setInstalledVersion(const QString& version, const QString& buildNumber);
    void resetInstalledVersion() { m_installed.reset(); }
    static InstallerPlatform platform();

private:
    QString installedVersion() const;
    std::int64_t installedBuild() const;

    const SearchApi& m_search;
    UrlLauncher* m_launcher;
    UpdateLimits m_limits;
    std::optional<std::pair<QString, QString>> m_installed;   // version text, build number
    // Also tells a running check whether the updater is still there.
    UpdateOffers m_offers;
};

} // namespace velmor
