#include "services/update_offer.h"

#include <stdexcept>

#include <QHostAddress>
#include <QPointer>
#include <QUrl>

#include "platform/url_launcher.h"

namespace velmor {

UpdateOffer::UpdateOffer(UpdateManifest manifest, InstallerPlatform platform, QUrl serviceUrl,
                         UrlLauncher* launcher, QObject* parent)
    : QObject(parent)
    , m_manifest(std::move(manifest))
    , m_platform(platform)
    , m_serviceUrl(std::move(serviceUrl))
    , m_launcher(launcher)
{
}

namespace {

// A host as compared (lower case, ASCII punycode form) or shown, without the root's
// trailing dot.
QString comparableHost(const QUrl& url, QUrl::ComponentFormattingOptions form = QUrl::FullyEncoded)
{
    QString host = url.host(form).toLower();
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return host;
}

bool isLoopbackHost(const QString& host)
{
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

// The service's own host, or one of its subdomains when the service is known by name (an
// address has none).
bool isServiceHost(const QString& host, const QString& serviceHost)
{
    if (host == serviceHost)
        return true;
    if (QHostAddress(serviceHost).protocol() != QAbstractSocket::UnknownNetworkLayerProtocol)
        return false;
    return host.endsWith(QLatin1Char('.') + serviceHost);
}

} // namespace

QUrl UpdateOffer::checkedInstallerUrl(const UpdateManifest& manifest, InstallerPlatform platform,
                                      const QUrl& serviceUrl)
{
    const QString text = QString::fromStdString(installerUrl(manifest, platform)).trimmed();
    if (text.isEmpty())
        throw std::runtime_error("адрес загрузки не указан");
    // The address comes from the network. Only a web address on the service's own site
    // leaves the app, over https; plain http only while the service itself is on this
    // machine. Hosts are compared as parsed, so "https://service@elsewhere/" is elsewhere.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString host = comparableHost(url);
    const QString serviceHost = comparableHost(serviceUrl);
    const bool secure = scheme == QLatin1String("https");
    const bool localPlain = scheme == QLatin1String("http") && isLoopbackHost(serviceHost);
    if (!url.isValid() || !(secure || localPlain) || host.isEmpty() || serviceHost.isEmpty()
        || !isServiceHost(host, serviceHost))
        throw std::runtime_error("недопустимый адрес загрузки");
    return url;
}

QString UpdateOffer::installerHost() const
{
    try {
        return comparableHost(checkedInstallerUrl(m_manifest, m_platform, m_serviceUrl), QUrl::PrettyDecoded);
    } catch (const std::exception&) {
        return {};
    }
}

void UpdateOffer::download()
{
    downloadOnTap();
}

QCoro::Task<> UpdateOffer::downloadOnTap()
{
    if (m_busy || !m_open)
        co_return;
    m_busy = true;
    m_errorText.clear();
    emit stateChanged();

    QPointer<UpdateOffer> self(this);
    QString failure;
    try {
        const QUrl url = checkedInstallerUrl(m_manifest, m_platform, m_serviceUrl);
        if (!m_launcher)
            throw std::runtime_error("нет приложения, которое открыло бы адрес");
        // Whether an app took the address is not looked at: the dialog has done its part.
        co_await m_launcher->openExternal(url, QString(), QString());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        if (failure.isEmpty())
            failure = QStringLiteral("неизвестная ошибка");
    }
    if (!self || !m_open)
        co_return;
    if (failure.isEmpty()) {
        close();   // busy stays set: the dialog is gone
        co_return;
    }
    m_errorText = failure.contains(QLatin1String("Socket")) ? noNetworkText
                                                            : QStringLiteral("Ошибка: ") + failure;
    m_busy = false;
    emit stateChanged();
}

void UpdateOffer::close()
{
    if (!m_open)
        return;
    m_open = false;
    emit closed();
}

} // namespace velmor
