/*
 * Exercises SettingsScreenState over a PreferenceStore kept in an INI file inside a temporary
 * directory. It covers what the screen shows on opening, how every change writes the same five
 * keys in a fixed order before reporting, how the category checklist orders its entries, what
 * resetting the actions removes, and how the screen behaves when the file cannot be written.
 * Further tests pair it with HomeScreenState, with the updater and with a TorrServer address
 * check. The fixture's open connects the screen's signals to shared logs, so each test reads
 * saves, reports and toasts in the order they came, and stored reads the file through a separate
 * QSettings.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include "platform/package_info.h"
#include "platform/preference_store.h"
#include "services/velmor_updater.h"
#include "support/fake_torrserver.h"
#include "support/http_test_server.h"
#include "support/test_services.h"
#include "support/wait_until.h"
#include "ui/home_screen_state.h"
#include "ui/settings_screen_state.h"

using velmor::HomeScreenState;
using velmor::PreferenceStore;
using velmor::SettingsScreenState;
using velmor::test::HttpTestServer;

namespace {

// These are the categories the screen opens with when a test passes none; the checklist checks
// append to this list or reorder it.
const QStringList defaults{QStringLiteral("Зарубежные фильмы"), QStringLiteral("Наши фильмы"),
                           QStringLiteral("Зарубежные сериалы"), QStringLiteral("Наши сериалы"),
                           QStringLiteral("Мультипликация")};
// This category is outside the defaults, so ticking it adds a sixth entry at the end.
const QString games = QStringLiteral("Игры");
// Every change must emit keyWritten for these five keys, in this order, and changed must come only
// after all of them.
const QStringList fiveKeys{QStringLiteral("vmr_categories"), QStringLiteral("vmr_sort"),
                           QStringLiteral("pref_watch_action"), QStringLiteral("pref_download_action"),
                           QStringLiteral("pref_engine")};

class SettingsScreenStateTest : public ::testing::Test {
protected:
    // Every test writes under dir, so a failed temporary directory stops the test before any file
    // is touched.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString iniPath() const { return dir.filePath(QStringLiteral("prefs.ini")); }

    // A settings screen opened over the INI file, with its saves and reports logged in order.
    std::unique_ptr<SettingsScreenState> open(const QString& path, QStringList enabled = defaults,
                                              QString sort = QStringLiteral("seeds"))
    {
        // The screen takes ownership of its store, and its enabled list and sort come from the
        // arguments, as a caller such as the home screen would pass them, not from the file.
        auto state = std::make_unique<SettingsScreenState>(enabled, sort, std::make_unique<PreferenceStore>(path));
        QObject::connect(state.get(), &SettingsScreenState::keyWritten,
                         [this](const QString& key) { events << key; });
        // keyWritten and changed both append to events, so one list records where the report falls
        // relative to the saves.
        QObject::connect(state.get(), &SettingsScreenState::changed,
                         [this](const QStringList& categories, const QString& sort) {
                             events << QStringLiteral("changed");
                             // The reported values are kept apart from events so a test can
                             // compare them with the screen's getters.
                             reported.append({categories, sort});
                         });
        QObject::connect(state.get(), &SettingsScreenState::toastRequested,
                         [this](const QString& text) { toasts << text; });
        return state;
    }

    // What another reader of the file sees.
    QVariant stored(const QString& key) const
    {
        // A separate QSettings object, so the value comes through the file rather than through the
        // screen.
        QSettings file(iniPath(), QSettings::IniFormat);
        return file.value(key);
    }

    QTemporaryDir dir;
    QStringList events;
    QList<std::pair<QStringList, QString>> reported;
    QStringList toasts;
};

TEST_F(SettingsScreenStateTest, OpensWithTheHomeScreenValuesAndTheStoredActions)
{
    // With an empty file, categories and sort come straight from the arguments while the three
    // actions fall back to velmor.player, system and torrserve.
    auto fresh = open(iniPath(), {games}, QStringLiteral("date"));
    EXPECT_EQ(fresh->enabled(), QStringList{games});
    EXPECT_EQ(fresh->sort(), QStringLiteral("date"));
    EXPECT_EQ(fresh->watchAction(), QStringLiteral("velmor.player"));
    EXPECT_EQ(fresh->downloadAction(), QStringLiteral("system"));
    EXPECT_EQ(fresh->engine(), QStringLiteral("torrserve"));
    EXPECT_FALSE(fresh->categoriesExpanded());
    EXPECT_EQ(fresh->versionLine(), QStringLiteral("Версия ") + velmor::PackageInfo::version());
    EXPECT_TRUE(events.isEmpty()) << "opening saves nothing";

    {
        // The block ends the QSettings before the screen reopens the file, so both values are on
        // disk by then.
        QSettings file(iniPath(), QSettings::IniFormat);
        file.setValue(QStringLiteral("pref_watch_action"), QStringLiteral("org.videolan.vlc"));
        file.setValue(QStringLiteral("pref_engine"), QStringLiteral("embedded"));
    }
    auto reopened = open(iniPath());
    EXPECT_EQ(reopened->watchAction(), QStringLiteral("org.videolan.vlc"));
    EXPECT_EQ(reopened->downloadAction(), QStringLiteral("system"));
    EXPECT_EQ(reopened->engine(), QStringLiteral("embedded"));

    // A value of the wrong type leaves every default on screen.
    {
        QSettings file(iniPath(), QSettings::IniFormat);
        // The file still holds org.videolan.vlc and embedded from above, yet with one value of the
        // wrong type the reopened screen shows the defaults for the other actions too.
        file.setValue(QStringLiteral("pref_download_action"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    }
    auto unreadable = open(iniPath());
    EXPECT_EQ(unreadable->watchAction(), QStringLiteral("velmor.player"));
    EXPECT_EQ(unreadable->engine(), QStringLiteral("torrserve"));
}

TEST_F(SettingsScreenStateTest, EveryChangeWritesTheFiveKeysInOrderThenReports)
{
    auto state = open(iniPath());
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // The list includes empty values: each step still writes all five keys and reports once, and
    // the final checks show an empty sort stored as seeds and an empty download action stored as
    // system.
    const Step steps[] = {
        {"tick a category", [&] { state->toggleCategory(games); }},
        {"sort", [&] { state->setSort(QStringLiteral("date")); }},
        {"engine", [&] { state->setEngine(QStringLiteral("embedded")); }},
        {"player only", [&] { state->setWatchAction(QStringLiteral("org.videolan.vlc")); }},
        {"downloader without value", [&] { state->setDownloadAction(QString()); }},
        {"sort without value", [&] { state->setSort(QString()); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Both logs are cleared before each step, so only that step's own writes and reports are
        // compared.
        events.clear();
        reported.clear();
        step.change();
        EXPECT_EQ(events, fiveKeys + QStringList{QStringLiteral("changed")});
        ASSERT_EQ(reported.size(), 1);
        // The report carries the screen's values as they are after the change, not the ones it was
        // opened with.
        EXPECT_EQ(reported[0].first, state->enabled());
        EXPECT_EQ(reported[0].second, state->sort());
    }
    // The tick from the first step appended the category after the five defaults.
    EXPECT_EQ(stored(QStringLiteral("vmr_categories")).toStringList(), defaults + QStringList{games});
    EXPECT_EQ(stored(QStringLiteral("vmr_sort")).toString(), QStringLiteral("seeds"));
    EXPECT_EQ(stored(QStringLiteral("pref_watch_action")).toString(), QStringLiteral("org.videolan.vlc"));
    EXPECT_EQ(stored(QStringLiteral("pref_download_action")).toString(), QStringLiteral("system"));
    EXPECT_EQ(stored(QStringLiteral("pref_engine")).toString(), QStringLiteral("embedded"));
}

TEST_F(SettingsScreenStateTest, ChecklistKeepsTheOrderOfSwitchingOn)
{
    auto state = open(iniPath(), {QStringLiteral("Наши фильмы"), QStringLiteral("Мультипликация")});
    state->toggleCategory(QStringLiteral("Музыка"));                 // D-pad: on, at the end
    state->toggleCategory(QStringLiteral("Наши фильмы"));            // D-pad: off
    state->setCategoryChecked(games, true);                          // pointer tick: at the end
    state->setCategoryChecked(games, true);                          // ticked again: no duplicate
    state->setCategoryChecked(QStringLiteral("Софт"), false);        // unticked while off: nothing
    state->toggleCategory(QStringLiteral("Наши фильмы"));            // on again: last
    // Traced: start with Наши фильмы and Мультипликация, append Музыка, drop Наши фильмы, append
    // games, two calls that change nothing, then Наши фильмы again at the end.
    const QStringList expected{QStringLiteral("Мультипликация"), QStringLiteral("Музыка"), games,
                               QStringLiteral("Наши фильмы")};
    EXPECT_EQ(state->enabled(), expected);
    EXPECT_EQ(PreferenceStore(iniPath()).readStringList(QStringLiteral("vmr_categories")), expected);
    EXPECT_EQ(reported.size(), 6) << "every change is reported, even one that changed nothing";

    // Everything unticked: stored as an empty list.
    for (const QString& name : expected)
        state->setCategoryChecked(name, false);
    // Unticking all four leaves the stored list empty and reports an empty list as well.
    EXPECT_EQ(PreferenceStore(iniPath()).readStringList(QStringLiteral("vmr_categories")), QStringList{});
    EXPECT_EQ(reported.last().first, QStringList{});
}

TEST_F(SettingsScreenStateTest, ResetRemovesOnlyTheTwoActionsAndDoesNotReport)
{
    auto state = open(iniPath());
    state->setEngine(QStringLiteral("embedded"));
    state->setWatchAction(QStringLiteral("com.mxtech.videoplayer.ad"));
    state->setDownloadAction(QStringLiteral("com.delphicoder.flud"));
    // Cleared so only what resetActions itself emits is checked.
    events.clear();

    // The reset only raises its toast: both action keys go from the file while pref_engine and the
    // engine shown stay as set.
    state->resetActions();
    EXPECT_TRUE(events.isEmpty()) << "no save, no report: the home screen does not reload";
    EXPECT_EQ(toasts, QStringList{SettingsScreenState::resetToast});
    EXPECT_EQ(state->watchAction(), QStringLiteral("velmor.player"));
    EXPECT_EQ(state->downloadAction(), QStringLiteral("system"));
    EXPECT_EQ(state->engine(), QStringLiteral("embedded"));
    // isValid is false for a key that is absent, so a reopened screen falls back to the defaults.
    EXPECT_FALSE(stored(QStringLiteral("pref_watch_action")).isValid());
    EXPECT_FALSE(stored(QStringLiteral("pref_download_action")).isValid());
    EXPECT_EQ(stored(QStringLiteral("pref_engine")).toString(), QStringLiteral("embedded"));

    // Reopened: still "embedded", both actions back to their defaults.
    auto reopened = open(iniPath());
    EXPECT_EQ(reopened->engine(), QStringLiteral("embedded"));
    EXPECT_EQ(reopened->watchAction(), QStringLiteral("velmor.player"));
}

TEST_F(SettingsScreenStateTest, AStoreThatCannotBeWrittenStillReportsAndKeepsTheChoice)
{
    // A directory where the file should be: every write fails.
    const QString blocked = dir.filePath(QStringLiteral("blocked.ini"));
    // mkpath makes blocked.ini a directory, so the store has nowhere to write its file.
    ASSERT_TRUE(QDir().mkpath(blocked));
    auto state = open(blocked);
    state->setEngine(QStringLiteral("embedded"));
    // keyWritten still arrives for each key and changed still follows, although nothing reached
    // the disk, and the engine stays chosen in memory.
    EXPECT_EQ(events, fiveKeys + QStringList{QStringLiteral("changed")});
    EXPECT_EQ(state->engine(), QStringLiteral("embedded"));
    // The directory stays empty, so no file was created inside it either.
    EXPECT_TRUE(QDir(blocked).isEmpty());

    // Even with an unwritable store, the reset shows its toast and puts the shown watch action
    // back.
    state->resetActions();
    EXPECT_EQ(toasts, QStringList{SettingsScreenState::resetToast});
    EXPECT_EQ(state->watchAction(), QStringLiteral("velmor.player"));
}

// The settings screen reporting to a real home screen that loads from a loopback service.
TEST_F(SettingsScreenStateTest, UntickingTheBrowsedCategoryClearsFilterAndHighlightBeforeTheReload)
{
    // Every request gets an empty result list, so each load finishes quickly with nothing in it.
    HttpTestServer server;
    server.respond([](const HttpTestServer::Request&, httplib::Response& res) {
        res.set_content(R"({"results":[]})", "application/json");
    });
    velmor::test::TestServices services(iniPath(), QUrl(QString::fromStdString(server.baseUrl())));
    HomeScreenState home(services.all());
    QSignalSpy finished(&home, &HomeScreenState::loadFinished);
    // Each load is awaited through loadFinished before the next step, so later waits belong to the
    // step that caused them.
    home.initState();
    ASSERT_TRUE(finished.wait(10'000));

    // Browsing index 1 sets the category filter that the toggle below then removes.
    home.onSidebarTap(1);   // "Наши фильмы"
    ASSERT_TRUE(finished.wait(10'000));
    ASSERT_EQ(home.categoryFilter(), QStringLiteral("Наши фильмы"));

    // The settings screen starts from the home screen's own categories and sort, and its changed
    // signal calls applySettingsChange directly.
    auto settings = open(iniPath(), home.enabledCategories(), home.sort());
    QObject::connect(settings.get(), &SettingsScreenState::changed, &home, &HomeScreenState::applySettingsChange);
    QStringList seenAtReload;
    // Records the filter and sidebar index at the first stateChanged seen while loading, which is
    // the start of the reload; later emissions are ignored once seenAtReload holds values.
    QObject::connect(&home, &HomeScreenState::stateChanged, [&] {
        if (home.loading() && seenAtReload.isEmpty())
            seenAtReload << home.categoryFilter() << QString::number(home.sidebarIndex());
    });
    const auto before = server.requests().size();
    settings->toggleCategory(QStringLiteral("Наши фильмы"));
    // An empty filter and sidebar index -1 were already in place when the reload began.
    EXPECT_EQ(seenAtReload, (QStringList{QString(), QStringLiteral("-1")}));
    ASSERT_TRUE(finished.wait(10'000));

    // The reload is the start page over the four categories left.
    const auto requests = server.requests();
    // The reload makes exactly five requests, and none of them asks for the unticked category.
    ASSERT_EQ(requests.size(), before + 5);
    for (auto i = before; i < requests.size(); ++i) {
        auto category = requests[i].params.find("category");
        // A request with no category parameter passes; one that has it must not name the unticked
        // category.
        EXPECT_TRUE(category == requests[i].params.end() || category->second != "Наши фильмы");
    }
    EXPECT_EQ(home.rubrics().size(), 4);

    // A change that keeps the browsed category keeps the highlight.
    home.onSidebarTap(0);
    ASSERT_TRUE(finished.wait(10'000));
    // This change touches only the watch action, so the filter and highlight set by the tap on
    // index 0 are still there right after it.
    settings->setWatchAction(QStringLiteral("org.videolan.vlc"));
    EXPECT_EQ(home.sidebarIndex(), 0);
    EXPECT_EQ(home.categoryFilter(), QStringLiteral("Зарубежные фильмы"));
    // The change still starts a load, which has to finish within the limit.
    ASSERT_TRUE(finished.wait(10'000));
}

// "Проверить обновления" and then Back before the answer: the outcome still reaches the
// user, through the home screen's messenger, once the settings screen is gone.
TEST_F(SettingsScreenStateTest, TheUpdateCheckTellsItsOutcomeAfterTheScreenHasClosed)
{
    HttpTestServer server;
    // The handler blocks in holdUntilReleased, so the answer only goes out when the test calls
    // release, after the settings screen is gone.
    server.respond([&server](const HttpTestServer::Request&, httplib::Response& res) {
        server.holdUntilReleased();
        res.set_content(R"({"versionCode":2276})", "application/json");
    });
    velmor::test::TestServices services(iniPath(), QUrl(QString::fromStdString(server.baseUrl())));
    // With this installed version the expected outcome is the toast naming 2.4.36.
    services.updater.setInstalledVersion(QStringLiteral("2.4.36"), QStringLiteral("2276"));
    velmor::ServiceHub hub(services.all());
    HomeScreenState home(services.all());
    QSignalSpy homeToasts(&home, &HomeScreenState::toastRequested);

    auto settings = open(iniPath());
    // Messages go to home and the check runs through hub, and both outlive the settings screen
    // destroyed below.
    settings->setMessenger(&home);
    settings->setServices(&hub);
    settings->checkUpdates();
    // Waits until the request has reached the server, so the screen is destroyed while the check
    // is in flight.
    ASSERT_TRUE(velmor::test::waitUntil([&] { return !server.requests().empty(); }));
    settings.reset();   // Back, before the answer
    server.release();

    // Two toasts are expected on the home screen, the checking text and then the outcome, with a
    // 20 s limit for the held answer.
    ASSERT_TRUE(velmor::test::waitUntil([&] { return homeToasts.size() >= 2; }, std::chrono::seconds(20)));
    EXPECT_EQ(homeToasts.at(0).at(0).toString(), velmor::VelmorUpdater::checkingText);
    EXPECT_EQ(homeToasts.at(1).at(0).toString(), QStringLiteral("У вас последняя версия (2.4.36)"));
    EXPECT_EQ(homeToasts.size(), 2);
    EXPECT_TRUE(toasts.isEmpty()) << "nothing through the closed screen";
}

} // namespace

TEST_F(SettingsScreenStateTest, AnEngineIsStoredOnlyOnceTheUserPicksOne)
{
    auto state = open(iniPath());
    EXPECT_FALSE(state->engineChosen());
    state->setSort(QStringLiteral("date"));
    // Saving other keys leaves pref_engine reading back as nothing until an engine is picked,
    // while the screen still shows torrserve.
    EXPECT_EQ(stored(QStringLiteral("pref_engine")).toString(), QString()) << "no choice: Watch decides";
    EXPECT_EQ(state->engine(), QStringLiteral("torrserve")) << "the screen shows the default as before";
    EXPECT_FALSE(open(iniPath())->engineChosen());

    // Picking the default explicitly counts as a choice: it is stored by the next save, and a
    // reopened screen reports engineChosen.
    state->setEngine(QStringLiteral("torrserve"));
    state->setSort(QStringLiteral("seeds"));
    EXPECT_EQ(stored(QStringLiteral("pref_engine")).toString(), QStringLiteral("torrserve"));
    EXPECT_TRUE(open(iniPath())->engineChosen());
}

TEST_F(SettingsScreenStateTest, TheTorrServerAddressIsCheckedWhenItChanges)
{
    // This server answers with the version MatriX.131, which then appears in the status line of
    // the first case.
    velmor::test::FakeTorrServer server({{"film.mkv", "data"}}, "MatriX.131");
    QString dead;
    {
        // The port is closed again when probe goes out of scope, which leaves an address with
        // nothing listening on it for the dead case.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        dead = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    }
    auto state = open(iniPath());
    EXPECT_EQ(state->torrServerAddress(), QStringLiteral("http://127.0.0.1:8090")) << "the default";
    QSignalSpy checked(state.get(), &SettingsScreenState::torrServerChecked);

    // Each case gives what is typed, the address then shown and stored (the first case has its
    // trailing spaces trimmed), the status, and the line naming what Watch uses while no engine is
    // chosen.
    const struct {
        QString typed;
        QString address;   // shown and stored afterwards
        QString status;
        QString defaultEngine;
    } cases[] = {
        {QString::fromStdString(server.baseUrl()) + QStringLiteral("  "), QString::fromStdString(server.baseUrl()),
         QStringLiteral("TorrServer MatriX.131 отвечает"),
         QStringLiteral("Пока способ не выбран, «Смотреть» идёт через TorrServer: он отвечает.")},
        {dead, dead, QStringLiteral("TorrServer не отвечает"),
         QStringLiteral("Пока способ не выбран, «Смотреть» идёт через встроенный движок: TorrServer не отвечает.")},
        {QStringLiteral("not an address"), QStringLiteral("not an address"), QStringLiteral("TorrServer не отвечает"),
         QStringLiteral("Пока способ не выбран, «Смотреть» идёт через встроенный движок: TorrServer не отвечает.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        checked.clear();
        state->setTorrServerAddress(c.typed);
        if (checked.count() == 0) {   // an address that is no address ends the check at once
            EXPECT_EQ(state->torrServerStatus(), QStringLiteral("Проверяю TorrServer…"));
            // Real addresses are checked asynchronously: the status shows the checking text until
            // torrServerChecked arrives.
            ASSERT_TRUE(checked.wait(10000));
        }
        EXPECT_EQ(state->torrServerAddress(), c.address);
        // The address is stored as typed, even when nothing answers there or it is not an address
        // at all.
        EXPECT_EQ(stored(QStringLiteral("vmr_torrserver_url")).toString(), c.address);
        EXPECT_EQ(state->torrServerStatus(), c.status);
        EXPECT_EQ(state->defaultEngineLine(), c.defaultEngine);
    }
    // A blank address removes the key, so the default address is shown again.
    state->setTorrServerAddress(QStringLiteral(" "));
    EXPECT_FALSE(stored(QStringLiteral("vmr_torrserver_url")).isValid()) << "back to the default";
    EXPECT_EQ(state->torrServerAddress(), QStringLiteral("http://127.0.0.1:8090"));
}
