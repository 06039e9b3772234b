#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include "core/update_manifest.h"

namespace velmor {

class UrlLauncher;

// One offer of a newer version while its dialog is open: the dialog draws `versionName`,
// `busy` and `errorText`, and calls download() for "Скачать" and later() for "Позже".
// Each offer is new; its busy flag and error text go with it.
class UpdateOffer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString versionName READ versionName CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY closed)

public:
    static inline const QString noNetworkText = QStringLiteral("Нет сети или файл недоступен");

    UpdateOffer(UpdateManifest manifest, InstallerPlatform platform, UrlLauncher* launcher,
                QObject* parent = nullptr);

    QString versionName() const { return QString::fromStdString(m_manifest.versionName); }
    bool busy() const { return m_busy; }
    QString errorText() const { return m_errorText; }
    bool isOpen() const { return m_open; }

    // "Скачать": hands the installer's address to the URL launcher; a press while one is
    // running does nothing. The dialog closes when the launcher has answered.
    Q_INVOKABLE void download();
    QCoro::Task<> downloadOnTap();
    // "Позже", or the dialog going away.
    Q_INVOKABLE void close();

    // The address that "Скачать" may open. Only http and https addresses leave the app;
    // throws std::runtime_error (with the text the dialog shows after "Ошибка: ") otherwise.
    static QUrl checkedInstallerUrl(const UpdateManifest& manifest, InstallerPlatform platform);

signals:
    void stateChanged();
    void closed();

private:
    UpdateManifest m_manifest;
    InstallerPlatform m_platform;
    UrlLauncher* m_launcher;
    bool m_busy = false;
    bool m_open = true;
    QString m_errorText;
};

} // namespace velmor
