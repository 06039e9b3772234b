#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include "core/update_manifest.h"

namespace velmor {

class UrlLauncher;

// One offer of a newer version while its dialog is open: the dialog draws `versionName`,
// the host "Скачать" will open, `busy` and `errorText`, and calls download() for "Скачать"
// and close() for "Позже".
// Each offer is new; its busy flag and error text go with it.
class UpdateOffer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString versionName READ versionName CONSTANT)
    Q_PROPERTY(QString installerHost READ installerHost CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY closed)

public:
    static inline const QString noNetworkText = QStringLiteral("Нет сети или файл недоступен");

    // `serviceUrl`: the catalog service that served the manifest.
    UpdateOffer(UpdateManifest manifest, InstallerPlatform platform, QUrl serviceUrl,
                UrlLauncher* launcher, QObject* parent = nullptr);

    QString versionName() const { return QString::fromStdString(m_manifest.versionName); }
    // The host of the address "Скачать" opens; "" when the address would be refused.
    QString installerHost() const;
    bool busy() const { return m_busy; }
    QString errorText() const { return m_errorText; }
    bool isOpen() const { return m_open; }

    // "Скачать": hands the installer's address to the URL launcher; a press while one is
    // running does nothing. The dialog closes when the launcher has answered.
    Q_INVOKABLE void download();
    QCoro::Task<> downloadOnTap();
    // "Позже", or the dialog going away.
    Q_INVOKABLE void close();

    // The address that "Скачать" may open: https on the service's host or one of its
    // subdomains (http too while the service is on a loopback address). Throws
    // std::runtime_error (with the text the dialog shows after "Ошибка: ") otherwise.
    static QUrl checkedInstallerUrl(const UpdateManifest& manifest, InstallerPlatform platform,
                                    const QUrl& serviceUrl);

signals:
    void stateChanged();
    void closed();

private:
    UpdateManifest m_manifest;
    InstallerPlatform m_platform;
    QUrl m_serviceUrl;
    UrlLauncher* m_launcher;
    bool m_busy = false;
    bool m_open = true;
    QString m_errorText;
};

} // namespace velmor
