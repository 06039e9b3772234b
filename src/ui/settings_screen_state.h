#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>

#include "ui/app_services.h"
#include "ui/home_screen_state.h"

namespace velmor {

class PreferenceStore;
class TorrServerProbe;

// State of the settings screen. It starts from what the home screen hands in (its enabled
// categories and sort key), reads the two actions and the engine from the preference store,
// saves all five of its keys after every change and then reports the categories and the
// sort key through `changed`, the home screen's change handler.
//
// From QML: SettingsScreenState { services: ...; initialEnabled: ...; initialSort: ...;
// messenger: home; onChanged: ... }; the initial values are taken once, when the object is
// complete. The update check goes through the services' updater. The
// messenger (the home screen, which lives as long as the app) tells the outcome of an
// update check that ends after this screen has closed.
class SettingsScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QStringList initialEnabled MEMBER m_initialEnabled)
    Q_PROPERTY(QString initialSort MEMBER m_initialSort)
    Q_PROPERTY(velmor::HomeScreenState* messenger READ messenger WRITE setMessenger)
    Q_PROPERTY(velmor::ServiceHub* services READ services WRITE setServices)
    Q_PROPERTY(QStringList enabled READ enabled NOTIFY stateChanged)
    Q_PROPERTY(QString sort READ sort NOTIFY stateChanged)
    Q_PROPERTY(QString watchAction READ watchAction NOTIFY stateChanged)
    Q_PROPERTY(QString downloadAction READ downloadAction NOTIFY stateChanged)
    Q_PROPERTY(QString engine READ engine NOTIFY stateChanged)
    Q_PROPERTY(QString version READ version NOTIFY stateChanged)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY stateChanged)
    Q_PROPERTY(bool categoriesExpanded READ categoriesExpanded NOTIFY stateChanged)
    // "Адрес TorrServer": the address as stored (or the default), what its /echo said, and
    // the engine Watch takes while no engine is chosen.
    Q_PROPERTY(QString torrServerAddress READ torrServerAddress NOTIFY stateChanged)
    Q_PROPERTY(QString torrServerStatus READ torrServerStatus NOTIFY stateChanged)
    Q_PROPERTY(QString defaultEngineLine READ defaultEngineLine NOTIFY stateChanged)
    // The choice tables, in their order on screen: [{ key, label }].
    Q_PROPERTY(QStringList categoryNames READ categoryNames CONSTANT)
    Q_PROPERTY(QVariantList sortOptions READ sortOptions CONSTANT)
    Q_PROPERTY(QVariantList engineOptions READ engineOptions CONSTANT)
    Q_PROPERTY(QVariantList playerOptions READ playerOptions CONSTANT)
    Q_PROPERTY(QVariantList downloaderOptions READ downloaderOptions CONSTANT)

public:
    static inline const QString resetToast = QStringLiteral(
        "Настройки сброшены.\nСистемный выбор Android сбросьте вручную: "
        "Приложения → VELMOR → Открыть по умолчанию → Сбросить.");

    // For QML: the user's store; the initial values come as properties.
    explicit SettingsScreenState(QObject* parent = nullptr);
    // Opens at once over the given store.
    SettingsScreenState(const QStringList& initialEnabled, const QString& initialSort,
                        std::unique_ptr<PreferenceStore> store, QObject* parent = nullptr);
    ~SettingsScreenState() override;

    void classBegin() override {}
    void componentComplete() override;

    HomeScreenState* messenger() const { return m_messenger; }
    void setMessenger(HomeScreenState* messenger) { m_messenger = messenger; }
    ServiceHub* services() const { return m_services; }
    void setServices(ServiceHub* services) { m_services = services; }

    QStringList enabled() const { return m_enabled; }
    QString sort() const { return m_sort; }
    QString watchAction() const { return m_watchAction; }
    QString downloadAction() const { return m_downloadAction; }
    QString engine() const { return m_engine; }
    QString version() const { return m_version; }
    QString versionLine() const;
    bool categoriesExpanded() const { return m_categoriesExpanded; }
    QString torrServerAddress() const { return m_torrServerAddress; }
    QString torrServerStatus() const;
    QString defaultEngineLine() const;
    // Whether the user has chosen an engine (one is stored); without one, Watch decides.
    bool engineChosen() const { return m_engineChosen; }

    static QStringList categoryNames();
    static QVariantList sortOptions();
    static QVariantList engineOptions();
    static QVariantList playerOptions();
    static QVariantList downloaderOptions();

    // The category header: shows or hides the checklist; nothing is saved.
    Q_INVOKABLE void toggleCategoriesExpanded();
    // D-pad select on a check row: off if on, else on and appended at the end.
    Q_INVOKABLE void toggleCategory(const QString& name);
    // The checkbox by pointer: ticked adds the name when absent, unticked removes it.
    Q_INVOKABLE void setCategoryChecked(const QString& name, bool checked);
    Q_INVOKABLE void setSort(const QString& key);             // "" counts as "seeds"
    Q_INVOKABLE void setEngine(const QString& key);
    // Stores the address ("" or only spaces: back to the default) and asks it at once.
    Q_INVOKABLE void setTorrServerAddress(const QString& address);
    Q_INVOKABLE void setWatchAction(const QString& key);      // "" counts as the default player
    Q_INVOKABLE void setDownloadAction(const QString& key);   // "" counts as "system"
    // "Сбросить действия по умолчанию": the player back to the built-in one, the downloader to
    // "system"; no save, no report.
    Q_INVOKABLE void resetActions();
    // "Проверить обновления": its toasts go through the messenger (while there is none,
    // through this screen's toastRequested as long as it is open). Nothing without services.
    Q_INVOKABLE void checkUpdates();

signals:
    void stateChanged();
    // After every saved change: a copy of the enabled categories and the sort key.
    void changed(const QStringList& categories, const QString& sort);
    void toastRequested(const QString& text);
    // A key has been handed to the store (in the order they are written).
    void keyWritten(const QString& key);
    // A check of the TorrServer address has ended.
    void torrServerChecked();

private:
    void open();
    void loadActions();
    void checkTorrServer();
    // Writes the five keys one after the other, then reports the change.
    void persist();
    void update() { emit stateChanged(); }

    std::unique_ptr<PreferenceStore> m_store;
    QStringList m_initialEnabled;
    QString m_initialSort;
    QPointer<HomeScreenState> m_messenger;
    QPointer<ServiceHub> m_services;

    QStringList m_enabled;
    QString m_sort;
    QString m_watchAction;
    QString m_downloadAction;
    QString m_engine;
    QString m_version;
    bool m_categoriesExpanded = false;
    bool m_engineChosen = false;

    enum class TorrServerAnswer { Checking, Answers, Silent };
    QString m_torrServerAddress;
    TorrServerAnswer m_torrServerAnswer = TorrServerAnswer::Checking;
    QString m_torrServerVersion;
    TorrServerProbe* m_probe = nullptr;   // a child; created at open
};

} // namespace velmor
