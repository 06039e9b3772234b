/*
 * Checks for a newer app version. fetchManifest gets the manifest with a network client of its
 * own, a byte cap and three timers. checkOnStart and checkNow then compare its build number with
 * the installed one, and hand a newer one to the views as an UpdateOffer through m_offers.
 * checkOnStart only logs failures, while checkNow reports every outcome by toast. A QPointer to
 * the member m_offers lets each coroutine see, after an await, whether the updater still exists.
 */
#include "services/velmor_updater.h"

#include <memory>

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include "core/product_version.h"
#include "platform/debug_log.h"
#include "platform/package_info.h"
#include "services/body_limit.h"
#include "services/search_api.h"
#include "services/update_offer.h"

namespace velmor {
namespace {

// Toasts do not depend on the screen: the messenger outlives it.
void toast(const UpdateContext& context, const QString& text)
{
    if (context.toast)
        context.toast(text);
}

} // namespace

VelmorUpdater::VelmorUpdater(const SearchApi& search, UrlLauncher* launcher)
    : m_search(search)
    , m_launcher(launcher)
{
}

void VelmorUpdater::setInstalledVersion(const QString& version, const QString& buildNumber)
{
    m_installed = std::make_pair(version, buildNumber);
}

QString VelmorUpdater::installedVersion() const
{
    // Package information is used unless setInstalledVersion has given a version.
    return m_installed ? m_installed->first : PackageInfo::version();
}

std::int64_t VelmorUpdater::installedBuild() const
{
    return buildNumberValue((m_installed ? m_installed->second : PackageInfo::buildNumber()).toStdString());
}

InstallerPlatform VelmorUpdater::platform()
{
#ifdef Q_OS_WIN
    return InstallerPlatform::Windows;
#else
    return InstallerPlatform::Linux;
#endif
}

QUrl VelmorUpdater::manifestUrl() const
{
    QUrl url = m_search.baseUrl();
    QString path = url.path();
    // A base path "/x/" gives "/x/api/vm-support/update.json", not "/x//api/…".
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/vm-support/update.json"));
    return url;
}

QCoro::Task<std::optional<UpdateManifest>> VelmorUpdater::fetchManifest()
{
    // A client of its own for this one request; the reply, its child, goes with it.
    std::unique_ptr<QNetworkAccessManager, DeleteLater> client(new QNetworkAccessManager);
    QNetworkRequest request(manifestUrl());
    m_search.authorize(request);
    QNetworkReply* reply = client->get(request);
    const BodyLimit* bodyLimit = BodyLimit::attach(reply, BodyLimit::kManifestBytes);

    // Three limits: sending, receiving once sent, and the whole request.
    const UpdateLimits limits = m_limits;
    QString expired;
    QTimer sendLimit, receiveLimit, totalLimit;
    for (QTimer* timer : {&sendLimit, &receiveLimit, &totalLimit})
        timer->setSingleShot(true);
    // Only the first limit that expires is named; each one aborts the reply, which then finishes
    // and ends the await.
    auto expire = [&expired, r = reply](const char* what) {
        if (expired.isEmpty())
            expired = QString::fromLatin1(what);
        r->abort();
    };
    QObject::connect(&sendLimit, &QTimer::timeout, [&] { expire("sending the request"); });
    QObject::connect(&receiveLimit, &QTimer::timeout, [&] { expire("receiving the answer"); });
    QObject::connect(&totalLimit, &QTimer::timeout, [&] { expire("the whole request"); });
    // With sendLimit as context, the receive limit starts only once the request is out. With the
    // defaults, a request sent at 9 s may answer until 19 s, but the total limit still aborts it
    // at 15 s.
    QObject::connect(reply, &QNetworkReply::requestSent, &sendLimit, [&] {
        sendLimit.stop();
        receiveLimit.start(limits.receive);
    });
    sendLimit.start(limits.send);
    totalLimit.start(limits.total);

    co_await qCoro(reply).waitForFinished();
    for (QTimer* timer : {&sendLimit, &receiveLimit, &totalLimit})
        timer->stop();

    // The cap is tested before the timers, so a body cut for size is reported as such even if a
    // limit also expired.
    if (bodyLimit->exceeded())
        throw UpdateCheckError(bodyLimit->errorText().toStdString());
    if (!expired.isEmpty())
        throw UpdateCheckError("time limit exceeded: " + expired.toStdString());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP answer came (refused, failed or aborted), so the network error text
    // is the reason.
    if (!status.isValid())
        throw UpdateCheckError(reply->errorString().toStdString());
    if (status.toInt() >= 500)
        throw UpdateCheckError("HTTP " + std::to_string(status.toInt()));
    // Any other status is an answer: its body decides.
    const QByteArray type = reply->rawHeader("Content-Type");
    const QByteArray body = reply->readAll();
    co_return manifestFromAnswer(std::string_view(type.constData(), type.size()),
                                 std::string_view(body.constData(), body.size()));
}

QCoro::Task<> VelmorUpdater::showUpdateDialog(UpdateContext context, UpdateManifest manifest)
{
    // The context is not read here; the callers check the screen before calling.
    Q_UNUSED(context);
    // Deleted later: the dialog may still read it while it goes away.
    auto* offer = new UpdateOffer(std::move(manifest), platform(), m_search.baseUrl(), m_launcher);
    // The offer is deleted later when this coroutine ends, even if the coroutine is destroyed
    // while waiting.
    std::unique_ptr<UpdateOffer, void (*)(UpdateOffer*)> owner(offer, [](UpdateOffer* o) { o->deleteLater(); });
    emit m_offers.offered(offer);
    // A view may close the offer inside the offered slot; waiting for closed then would never end.
    if (offer->isOpen())
        co_await qCoro(offer, &UpdateOffer::closed);
}

QCoro::Task<> VelmorUpdater::checkOnStart(UpdateContext context)
{
    const QPointer<UpdateOffers> updaterAlive(&m_offers);
    try {
        co_await QCoro::sleepFor(m_limits.startDelay);
        if (!updaterAlive || !context.screen)
            co_return;
        const auto manifest = co_await fetchManifest();
        // A versionCode below 1 counts as no offer, silently.
        if (!updaterAlive || !manifest || manifest->versionCode < 1)
            co_return;
        if (!isNewerBuild(manifest->versionCode, installedBuild()))
            co_return;
        // Checked again because the screen may have gone during the fetch.
        if (!context.screen)
            co_return;
        co_await showUpdateDialog(context, *manifest);
    } catch (...) {
        // Any failure, network or manifest types alike, is only logged: the start check stays
        // silent.
        debugLog(skippedLine);
    }
}

QCoro::Task<> VelmorUpdater::checkNow(UpdateContext context)
{
    // Shown before the first await, so the press gets an immediate answer.
    toast(context, checkingText);
    const QPointer<UpdateOffers> updaterAlive(&m_offers);
    try {
        const auto manifest = co_await fetchManifest();
        if (!updaterAlive)
            co_return;
        // Nullopt means the answer was not a JSON object, so the server is blamed.
        if (!manifest) {
            toast(context, serverText);
            co_return;
        }
        if (!isNewerBuild(manifest->versionCode, installedBuild())) {
            toast(context, QStringLiteral("У вас последняя версия (") + installedVersion() + QLatin1Char(')'));
            co_return;
        }
        if (!context.screen)
            co_return;
        co_await showUpdateDialog(context, *manifest);
    } catch (...) {
        // Every exception, including ManifestTypeError, gets the offline text.
        toast(context, offlineText);
    }
}

} // namespace velmor
