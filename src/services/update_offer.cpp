#include "services/update_offer.h"

#include <stdexcept>

#include <QPointer>
#include <QUrl>

#include "platform/url_launcher.h"

namespace velmor {

UpdateOffer::UpdateOffer(UpdateManifest manifest, InstallerPlatform platform, UrlLauncher* launcher,
                         QObject* parent)
    : QObject(parent)
    , m_manifest(std::move(manifest))
    , m_platform(platform)
    , m_launcher(launcher)
{
}

QUrl UpdateOffer::checkedInstallerUrl(const UpdateManifest& manifest, InstallerPlatform platform)
{
    const QString text = QString::fromStdString(installerUrl(manifest, platform)).trimmed();
    if (text.isEmpty())
        throw std::runtime_error("адрес загрузки не указан");
    // The address comes from the network: nothing but a web address is handed on, so a
    // manifest cannot make the launcher open a local file or run a handler of its choice.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        || url.host().isEmpty())
        throw std::runtime_error("недопустимый адрес загрузки");
    return url;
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
        const QUrl url = checkedInstallerUrl(m_manifest, m_platform);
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
