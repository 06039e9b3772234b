/*
 * Backs the settings screen. open() seeds the categories and sort from the starting values, sets
 * action and engine defaults, then reads the stored actions, the version and the TorrServer
 * address, and starts a probe whose answer fills the status lines. Every setter changes one field,
 * refreshes the screen with update(), then persist() writes all five preferences, syncs once and
 * emits changed. The QML constructor defers open() to componentComplete(); the other constructor
 * opens at once with the store it is given.
 */
#include "ui/settings_screen_state.h"

#include <exception>
#include <type_traits>

#include "core/vocabulary.h"
#include "platform/package_info.h"
#include "platform/preference_store.h"
#include "services/app_actions.h"
#include "services/torrserver_client.h"
#include "services/torrserver_probe.h"
#include "services/velmor_updater.h"
#include "ui/filter_options.h"

namespace velmor {
namespace {

// Stored values for the system choice and the TorrServer engine; they are also the defaults that
// open() and loadActions() fall back to.
const QString systemChoice = QStringLiteral("system");
const QString torrServe = QStringLiteral("torrserve");

using filter_options::option;
using filter_options::qs;

} // namespace

// Left unopened: open() runs from componentComplete(), once QML has built the object.
SettingsScreenState::SettingsScreenState(QObject* parent)
    : QObject(parent)
    , m_store(std::make_unique<PreferenceStore>())
{
}

// Opens at once with the given store and starting values, with no QML completion needed.
SettingsScreenState::SettingsScreenState(const QStringList& initialEnabled, const QString& initialSort,
                                         std::unique_ptr<PreferenceStore> store, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_initialEnabled(initialEnabled)
    , m_initialSort(initialSort)
{
    open();
}

SettingsScreenState::~SettingsScreenState() = default;

void SettingsScreenState::componentComplete()
{
    open();
}

void SettingsScreenState::open()
{
    m_enabled = m_initialEnabled;
    m_sort = m_initialSort;
    m_watchAction = AppActions::defaultPlayer;
    m_downloadAction = systemChoice;
    m_engine = torrServe;
    loadActions();
    m_version = PackageInfo::version();
    m_torrServerAddress = readTorrServerConfig(*m_store).address;
    // The probe is a child of this state. answered records the reported version, silent records no
    // answer, and either one refreshes the screen and emits torrServerChecked.
    m_probe = new TorrServerProbe(this);
    connect(m_probe, &TorrServerProbe::answered, this, [this](const QString& version) {
        m_torrServerAnswer = TorrServerAnswer::Answers;
        m_torrServerVersion = version;
        update();
        emit torrServerChecked();
    });
    connect(m_probe, &TorrServerProbe::silent, this, [this] {
        m_torrServerAnswer = TorrServerAnswer::Silent;
        update();
        emit torrServerChecked();
    });
    update();
    checkTorrServer();
}

void SettingsScreenState::checkTorrServer()
{
    // The checking state and an empty version go on screen before the probe runs, so an old result
    // is not shown while it works.
    m_torrServerAnswer = TorrServerAnswer::Checking;
    m_torrServerVersion.clear();
    update();
    m_probe->check(readTorrServerConfig(*m_store));
}

void SettingsScreenState::setTorrServerAddress(const QString& address)
{
    // A blank address removes the stored one rather than saving "", and a failing sync is ignored.
    // The address is then read back through readTorrServerConfig, so the screen shows what the
    // probe will use.
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        m_store->remove(prefs::torrServerUrl);
    else
        m_store->writeString(prefs::torrServerUrl, trimmed);
    try {
        m_store->sync();
    } catch (const std::exception&) {
    }
    m_torrServerAddress = readTorrServerConfig(*m_store).address;
    checkTorrServer();
}

QString SettingsScreenState::torrServerStatus() const
{
    switch (m_torrServerAnswer) {
    case TorrServerAnswer::Checking:
        return QStringLiteral("Проверяю TorrServer…");
    case TorrServerAnswer::Answers:
        return QStringLiteral("TorrServer ") + m_torrServerVersion + QStringLiteral(" отвечает");
    case TorrServerAnswer::Silent:
        // Silent falls through to the "not answering" line after the switch.
        break;
    }
    return QStringLiteral("TorrServer не отвечает");
}

QString SettingsScreenState::defaultEngineLine() const
{
    switch (m_torrServerAnswer) {
    case TorrServerAnswer::Checking:
        // Checking falls through to the line that names both engines.
        break;
    case TorrServerAnswer::Answers:
        return QStringLiteral("Пока способ не выбран, «Смотреть» идёт через TorrServer: он отвечает.");
    case TorrServerAnswer::Silent:
        return QStringLiteral("Пока способ не выбран, «Смотреть» идёт через встроенный движок: TorrServer не отвечает.");
    }
    return QStringLiteral("Пока способ не выбран, «Смотреть» идёт через TorrServer, если он отвечает, иначе через встроенный движок.");
}

void SettingsScreenState::loadActions()
{
    // Read all three first: a value that cannot be read leaves every default on screen.
    try {
        const auto watch = m_store->readString(prefs::watchAction);
        const auto download = m_store->readString(prefs::downloadAction);
        const auto engine = m_store->readString(prefs::engine);
        m_watchAction = watch.value_or(AppActions::defaultPlayer);
        m_downloadAction = download.value_or(systemChoice);
        // An empty engine is no choice: Watch decides by what answers.
        m_engineChosen = engine && !engine->isEmpty();
        // Example: a stored engine of "" reads as not chosen and shows torrserve, while a stored
        // "embedded" counts as chosen and is shown.
        m_engine = m_engineChosen ? *engine : torrServe;
    } catch (const std::exception&) {
    }
}

QString SettingsScreenState::versionLine() const
{
    // An empty version shows "…" in its place.
    return QStringLiteral("Версия ") + (m_version.isEmpty() ? QStringLiteral("…") : m_version);
}

QStringList SettingsScreenState::categoryNames()
{
    QStringList names;
    for (const auto& category : vocabulary::categories)
        names << qs(category.name);
    return names;
}

QVariantList SettingsScreenState::sortOptions()
{
    return filter_options::sorts();
}

QVariantList SettingsScreenState::engineOptions()
{
    return {option(torrServe, QStringLiteral("TorrServe (Рекомендуется)")),
            option(QStringLiteral("embedded"), QStringLiteral("Встроенный (Бета)"))};
}

QVariantList SettingsScreenState::playerOptions()
{
    QVariantList options;
    // The same table the Watch action takes its labels from.
    for (const QString& id : {AppActions::builtinPlayer, systemChoice, QStringLiteral("com.mxtech.videoplayer.ad"),
                              QStringLiteral("org.videolan.vlc"), QStringLiteral("net.gtvbox.videoplayer")})
        options.append(option(id, AppActions::label(id)));
    return options;
}

QVariantList SettingsScreenState::downloaderOptions()
{
    return {option(systemChoice, QStringLiteral("Системный диалог")),
            option(QStringLiteral("com.delphicoder.flud"), QStringLiteral("Flud"))};
}

void SettingsScreenState::toggleCategoriesExpanded()
{
    m_categoriesExpanded = !m_categoriesExpanded;
    update();
}

void SettingsScreenState::toggleCategory(const QString& name)
{
    // removeOne fails when the name is absent, so the call turns it on; otherwise it is removed.
    // Enabled names keep the order in which they were turned on.
    if (!m_enabled.removeOne(name))
        m_enabled.append(name);
    update();
    persist();
}

void SettingsScreenState::setCategoryChecked(const QString& name, bool checked)
{
    // Checking an enabled name or unchecking a missing one changes nothing but still persists;
    // removeAll drops every copy of the name.
    if (checked && !m_enabled.contains(name))
        m_enabled.append(name);
    else if (!checked)
        m_enabled.removeAll(name);
    update();
    persist();
}

void SettingsScreenState::setSort(const QString& key)
{
    // An empty key falls back to the vocabulary's default sort; the action setters below apply the
    // same rule with their own defaults.
    m_sort = key.isEmpty() ? qs(vocabulary::defaultSort) : key;
    update();
    persist();
}

void SettingsScreenState::setEngine(const QString& key)
{
    // Every call, even with the key already set, marks the engine as chosen, so from now on it is
    // stored.
    m_engine = key;
    m_engineChosen = true;
    update();
    persist();
}

void SettingsScreenState::setWatchAction(const QString& key)
{
    m_watchAction = key.isEmpty() ? AppActions::defaultPlayer : key;
    update();
    persist();
}

void SettingsScreenState::setDownloadAction(const QString& key)
{
    m_downloadAction = key.isEmpty() ? systemChoice : key;
    update();
    persist();
}

void SettingsScreenState::persist()
{
    // The five keys in their order, then one flush: the file is replaced as a whole, so
    // it holds either all of them or the state before. A failure is not shown.
    auto write = [this](const QString& key, const auto& value) {
        // The generic lambda picks writeStringList for the category list and writeString for the
        // rest at compile time, and it reports each key through keyWritten.
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, QStringList>)
            m_store->writeStringList(key, value);
        else
            m_store->writeString(key, value);
        emit keyWritten(key);
    };
    write(prefs::categories, m_enabled);
    write(prefs::sort, m_sort);
    write(prefs::watchAction, m_watchAction);
    write(prefs::downloadAction, m_downloadAction);
    // Until the user picks one, no engine is stored as chosen (""), so that Watch keeps
    // choosing by what answers when only another setting changed.
    write(prefs::engine, m_engineChosen ? m_engine : QString());
    try {
        m_store->sync();
    } catch (const std::exception&) {
    }
    // changed carries a copy of the categories and the sort, whether or not the sync succeeded.
    emit changed(QStringList(m_enabled), m_sort);
}

void SettingsScreenState::resetActions()
{
    // Only the two action keys are removed; the engine choice, the categories and the sort stay.
    // The state returns to its defaults and a toast reports the reset.
    m_store->remove(prefs::watchAction);
    m_store->remove(prefs::downloadAction);
    try {
        m_store->sync();
    } catch (const std::exception&) {
    }
    m_watchAction = AppActions::defaultPlayer;
    m_downloadAction = systemChoice;
    update();
    emit toastRequested(resetToast);
}

void SettingsScreenState::checkUpdates()
{
    // The answer may come after this screen has closed: the user asked, so the outcome is
    // still told, by the app's messenger.
    if (!m_services || !m_services->services().updater)
        return;
    // Both are QPointers, so the callback sees null for an object already deleted. The messenger
    // is used first, then this screen's toast, and with both gone the text is dropped.
    QPointer<HomeScreenState> messenger = m_messenger;
    QPointer<SettingsScreenState> self(this);
    m_services->services().updater->checkNow({this, [messenger, self](const QString& text) {
        if (messenger)
            messenger->snack(text);
        else if (self)
            emit self->toastRequested(text);
    }});
}

} // namespace velmor
