/*
 * Drives VariantsScreenState's watch, download and stream actions against a recording launcher, a
 * recording clipboard and a handler installed on a real HostChannel, then compares what reached
 * each of them and which toasts were emitted. The state reads preferences at each action and the
 * fakes keep accumulating calls. So every table row rewrites the preferences, resets the fakes and
 * builds a fresh state before acting. Preferences live in an ini file inside a per-test temporary
 * directory, so no case sees another test's settings. Each coroutine action is run to completion
 * with awaitTask before any expectation is checked, so fallbacks such as clipboard copies have
 * already happened.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/clipboard.h"
#include "platform/host_channel.h"
#include "platform/preference_store.h"
#include "platform/url_launcher.h"
#include "services/app_actions.h"
#include "ui/player_screen_state.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/qt_print.h"
#include "ui/variants_screen_state.h"

using velmor::VariantsScreenState;
using velmor::test::awaitTask;
using velmor::test::LogCapture;

namespace {

// Two well-formed magnets with distinct 40-character hashes. The default record holds them in this
// order, so the selected variant is magnetA unless a test selects another card.
const QString magnetA = QStringLiteral("magnet:?xt=urn:btih:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa&dn=A");
const QString magnetB = QStringLiteral("magnet:?xt=urn:btih:bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb&dn=B");

// Launcher, clipboard and host channel handler that record what reaches them.
struct Call {
    // One observed hand-off. For host calls, the three fields hold the method name, the url
    // argument and the package argument instead.
    QString url, appId, mimeType;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of calls in one step.
    bool operator==(const Call&) const = default;
    // Gives gtest a readable form for failure messages; without it, mismatching Calls would print
    // as raw bytes.
    friend void PrintTo(const Call& c, std::ostream* os)
    {
        *os << '(' << c.url.toStdString() << ", " << c.appId.toStdString() << ", " << c.mimeType.toStdString() << ')';
    }
};

class RecordingLauncher : public velmor::UrlLauncher {
public:
    // Records the call before deciding the outcome, so a refused or throwing launch still shows up
    // in calls. The url is stored fully encoded, which is the form the indexer-magnet test
    // compares against.
    QCoro::Task<bool> openExternal(QUrl url, QString appId, QString mimeType) override
    {
        calls.push_back({url.toString(QUrl::FullyEncoded), appId, mimeType});
        // fails takes precedence over answer: the coroutine throws instead of returning, so the
        // state's exception path is exercised rather than its refusal path.
        if (fails)
            throw std::runtime_error("launcher broke");
        co_return answer;
    }
    std::vector<Call> calls;
    bool answer = true;
    bool fails = false;
};

class RecordingClipboard : public velmor::Clipboard {
public:
    // Appends before possibly throwing, so a copy the clipboard refuses is still visible in texts.
    void setText(const QString& text) override
    {
        texts << text;
        if (fails)
            throw std::runtime_error("clipboard refused");
    }
    QStringList texts;
    bool fails = false;
};

// Behaviours for the host handler: NoHandler removes it, True and False answer with that boolean,
// NotBool answers with a string, and Throws raises.
enum class Host { NoHandler, True, False, Throws, NotBool };

// Builds a record whose variants are the given magnets in order, all with the same size, so index
// 0 is the first magnet passed.
velmor::Torrent record(std::vector<QString> magnets)
{
    velmor::Torrent t;
    t.title = "Фильм";
    for (const QString& m : magnets) {
        velmor::TorrentVariant v;
        v.magnet = m.toStdString();
        v.size = "1.4 GB";
        t.variants.push_back(v);
    }
    return t;
}

class VariantsDispatchTest : public ::testing::Test {
protected:
    // ASSERT aborts the test when the temporary directory could not be made, before the store
    // would point into it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<velmor::PreferenceStore>(dir.filePath("prefs.ini"));
    }

    // Wires the state to this fixture's fakes with a null engine, so every path that needs the
    // built-in engine finds it absent. builtinPlayer decides whether an in-app player is offered.
    // Every toastRequested text is appended to toasts.
    std::unique_ptr<VariantsScreenState> makeState(velmor::Torrent t = record({magnetA, magnetB}),
                                                   bool builtinPlayer = false)
    {
        velmor::VariantsDeps deps;
        deps.builtinPlayer = builtinPlayer;
        deps.store = store.get();
        deps.engine = nullptr;
        deps.launcher = &launcher;
        deps.clipboard = &clipboard;
        deps.host = &host;
        auto state = std::make_unique<VariantsScreenState>(std::move(t), deps);
        QObject::connect(state.get(), &VariantsScreenState::toastRequested,
                         [this](const QString& text) { toasts << text; });
        return state;
    }

    // An empty handler models a desktop host: the table expects no host calls at all in that row,
    // only the copy and the toast.
    void setHost(Host mode)
    {
        if (mode == Host::NoHandler) {
            host.setHandler({});
            return;
        }
        // Logs the method with its url and package arguments before answering, so rows where the
        // host fails or answers false still show the attempt.
        host.setHandler([this, mode](QString method, QVariantMap args) -> QCoro::Task<QVariant> {
            hostCalls.push_back({method, args.value("url").toString(), args.value("package").toString()});
            switch (mode) {
            case Host::True: co_return QVariant(true);
            case Host::False: co_return QVariant(false);
            case Host::NotBool: co_return QVariant(QString::fromLatin1("true"));
            // Reached only by Host::Throws, because NoHandler returned before a handler was
            // installed.
            default: throw std::runtime_error("host failed");
            }
        });
    }

    // A null value removes the key, which is how the tables test the state's defaults. sync writes
    // the file before the state next reads it.
    void setPref(const QString& key, const char* value)
    {
        if (value)
            store->writeString(key, QString::fromUtf8(value));
        else
            store->remove(key);
        store->sync();
    }

    // Declared before store, so it is destroyed after the store and the ini file's directory
    // outlives it.
    QTemporaryDir dir;
    std::unique_ptr<velmor::PreferenceStore> store;
    RecordingLauncher launcher;
    RecordingClipboard clipboard;
    // A real channel; each case only replaces its handler.
    velmor::HostChannel host;
    std::vector<Call> hostCalls;
    QStringList toasts;
};

// The toast expected whenever the external server path fails in any way, whether by false, a
// throw, a non-boolean answer or a missing handler. The magnet is copied in each of these rows.
const QString torrServeToast = QStringLiteral(
    "Для просмотра нужен TorrServe (не найден). magnet скопирован — установите TorrServe MatriX и повторите.");

} // namespace

TEST_F(VariantsDispatchTest, WatchTable)
{
    const struct {
        const char* name;
        const char* engine;       // pref_engine, null = absent
        const char* player;       // pref_watch_action, null = absent
        Host host;
        bool launcherTakes;
        std::vector<Call> hostCalls;
        std::vector<Call> launches;
        QStringList clipboard;
        QStringList toasts;
    } cases[] = {
        {"engine preference absent: TorrServe, which starts", nullptr, nullptr, Host::True, true,
         {{"openExternal", magnetA, "ru.yourok.torrserve"}}, {}, {}, {}},
        {"TorrServe answers false", "torrserve", nullptr, Host::False, true,
         {{"openExternal", magnetA, "ru.yourok.torrserve"}}, {}, {magnetA}, {torrServeToast}},
        {"TorrServe's call fails", "torrserve", nullptr, Host::Throws, true,
         {{"openExternal", magnetA, "ru.yourok.torrserve"}}, {}, {magnetA}, {torrServeToast}},
        {"TorrServe answers something else than a boolean", "torrserve", nullptr, Host::NotBool, true,
         {{"openExternal", magnetA, "ru.yourok.torrserve"}}, {}, {magnetA}, {torrServeToast}},
        {"desktop host without a handler", "torrserve", nullptr, Host::NoHandler, true,
         {}, {}, {magnetA}, {torrServeToast}},
        {"built-in engine not started: the magnet to the player", "embedded", nullptr, Host::True, true,
         {}, {{magnetA, "system", "video/*"}}, {},
         {VariantsScreenState::engineAbsentToast}},
        {"built-in engine not started, no player takes the magnet", "embedded", "org.videolan.vlc",
         Host::True, false, {}, {{magnetA, "org.videolan.vlc", "video/*"}}, {magnetA},
         {VariantsScreenState::engineAbsentToast, "VLC: не найдено приложение — magnet скопирован"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPref(velmor::prefs::engine, c.engine);
        setPref(velmor::prefs::watchAction, c.player);
        setHost(c.host);
        launcher.answer = c.launcherTakes;
        // The fakes keep their records across rows, so each one is cleared before the fresh state
        // acts.
        launcher.calls.clear();
        clipboard.texts.clear();
        hostCalls.clear();
        toasts.clear();
        auto state = makeState();
        // selectedMagnet is the first variant of the default record, which is why every row names
        // magnetA.
        awaitTask(state->watch(state->selectedMagnet()));
        EXPECT_EQ(hostCalls, c.hostCalls);
        EXPECT_EQ(launcher.calls, c.launches);
        EXPECT_EQ(clipboard.texts, c.clipboard);
        EXPECT_EQ(toasts, c.toasts);
    }
}

// In every row, download makes exactly one launcher call with an empty MIME type. The call goes to
// the app named by the download preference, or to system when the preference is absent. A refusal
// or a throw copies the magnet and toasts with the app's label, which is the package name itself
// when no label is known.
TEST_F(VariantsDispatchTest, DownloadTable)
{
    const struct {
        const char* name;
        const char* downloader;
        bool launcherTakes;
        bool launcherFails;
        QString appId;
        QStringList clipboard;
        QStringList toasts;
    } cases[] = {
        {"default downloader takes it", nullptr, true, false, "system", {}, {}},
        {"no app for the default choice", nullptr, false, false, "system", {magnetA},
         {"Системный выбор: magnet скопирован в буфер"}},
        {"Flud refused", "com.delphicoder.flud", false, false, "com.delphicoder.flud", {magnetA},
         {"com.delphicoder.flud: magnet скопирован в буфер"}},
        {"the launcher fails", "system", true, true, "system", {magnetA},
         {"Системный выбор: magnet скопирован в буфер"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPref(velmor::prefs::downloadAction, c.downloader);
        launcher.answer = c.launcherTakes;
        // The last row accepts but throws; its outcome matches the refusal rows, so an exception
        // from the launcher is handled like no app taking the link.
        launcher.fails = c.launcherFails;
        launcher.calls.clear();
        clipboard.texts.clear();
        toasts.clear();
        auto state = makeState();
        awaitTask(state->download(state->selectedMagnet()));
        EXPECT_EQ(launcher.calls, (std::vector<Call>{{magnetA, c.appId, ""}}));
        EXPECT_EQ(clipboard.texts, c.clipboard);
        EXPECT_EQ(toasts, c.toasts);
    }
}

TEST_F(VariantsDispatchTest, StreamUrlRefusedPutsTheMagnetOnTheClipboard)
{
    launcher.answer = false;
    auto state = makeState();
    awaitTask(state->openStream("http://127.0.0.1:8090/t/Film.mkv", magnetA, "system", "Системный выбор"));
    EXPECT_EQ(launcher.calls, (std::vector<Call>{{"http://127.0.0.1:8090/t/Film.mkv", "system", "video/*"}}));
    EXPECT_EQ(clipboard.texts, QStringList{magnetA});
    EXPECT_EQ(toasts, QStringList{"Системный выбор: не найдено приложение — magnet скопирован"});
}

// With an in-app player offered, the stream plays in the app when the preference is absent or
// names that player. It also plays in the app, with no toast, after the chosen external app
// refuses. Without an in-app player, the system choice is launched even if the preference names
// the in-app player, and a refusal gives the usual copy toast. An absent preference is mapped to
// AppActions::defaultPlayer before the call.
TEST_F(VariantsDispatchTest, AStreamPlaysInTheAppWhenItsPlayerIsChosenOrTheChosenOneIsMissing)
{
    const QString stream = QStringLiteral("http://127.0.0.1:8090/t/Film.mkv");
    const struct {
        const char* name;
        const char* player;       // pref_watch_action, null = absent (the built-in player)
        bool builtinPlayer;       // the app offers the in-app player
        bool launcherTakes;
        std::vector<Call> launches;
        bool inApp;
        QStringList toasts;
    } cases[] = {
        {"no choice: the built-in player", nullptr, true, true, {}, true, {}},
        {"the built-in player chosen", "velmor.player", true, true, {}, true, {}},
        {"VLC chosen and there", "org.videolan.vlc", true, true, {{stream, "org.videolan.vlc", "video/*"}}, false, {}},
        {"VLC chosen and missing", "org.videolan.vlc", true, false, {{stream, "org.videolan.vlc", "video/*"}}, true, {}},
        {"no in-app player: the system's choice", nullptr, false, true, {{stream, "system", "video/*"}}, false, {}},
        {"no in-app player, no app", "velmor.player", false, false, {{stream, "system", "video/*"}}, false,
         {"Системный выбор: не найдено приложение — magnet скопирован"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPref(velmor::prefs::watchAction, c.player);
        launcher.answer = c.launcherTakes;
        launcher.calls.clear();
        toasts.clear();
        auto state = makeState(record({magnetA, magnetB}), c.builtinPlayer);
        // Collects every PlayerScreenState the state hands out through playerRequested, so the
        // test can inspect and then delete each one.
        std::vector<velmor::PlayerScreenState*> players;
        QObject::connect(state.get(), &VariantsScreenState::playerRequested,
                         [&](velmor::PlayerScreenState* player) { players.push_back(player); });
        const QString player = c.player ? QString::fromUtf8(c.player) : velmor::AppActions::defaultPlayer;
        awaitTask(state->openStream(stream, magnetA, player, velmor::AppActions::label(player)));
        EXPECT_EQ(launcher.calls, c.launches);
        EXPECT_EQ(toasts, c.toasts);
        // ASSERT, so that the loop below never inspects players in a row that expected none.
        ASSERT_EQ(players.size(), c.inApp ? 1u : 0u);
        for (velmor::PlayerScreenState* shown : players) {
            EXPECT_EQ(shown->request().url, QUrl(stream));
            EXPECT_EQ(shown->title(), state->title());
            ASSERT_TRUE(shown->request().resume.has_value());
            // The resume key carries magnetA's hash, forty a's, and a file index of -1.
            EXPECT_EQ(shown->request().resume->infoHash, std::string(40, 'a'));
            EXPECT_EQ(shown->request().resume->fileIndex, -1);
            // Deleted here because nothing else in the test owns the received players.
            delete shown;
        }
    }
}

// Both engines must reject every input that is not a well-formed magnet. The inputs include other
// schemes, a bare magnet scheme, an empty string, and a valid hash whose name carries control
// characters. Download and watch each emit badMagnetToast and log one line starting with "[watch]
// not a magnet link", and nothing reaches the launcher, the host or the clipboard.
TEST_F(VariantsDispatchTest, AFieldThatIsNotAMagnetNeverLeavesTheApp)
{
    // Neither to another app nor to the clipboard: the field comes from the network.
    setHost(Host::True);
    const QString badToast = VariantsScreenState::badMagnetToast;
    for (const char* engine : {"torrserve", "embedded"}) {
        setPref(velmor::prefs::engine, engine);
        for (const QString& bad : {QStringLiteral("https://example.org/payload.exe"),
                                   QStringLiteral("http://127.0.0.1:8080/admin?drop=1"),
                                   QStringLiteral("file:///etc/passwd"), QStringLiteral("magnet:"),
                                   QStringLiteral("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"
                                                  "&dn=\x1b]0;title\x07\x1b[2J"),
                                   QStringLiteral("not a link at all"), QString()}) {
            SCOPED_TRACE(std::string(engine) + " " + bad.toStdString());
            launcher.calls.clear();
            clipboard.texts.clear();
            hostCalls.clear();
            toasts.clear();
            // Created per input, so the expected count of two covers only this input's download
            // and watch.
            LogCapture log;
            auto state = makeState(record({bad}));
            awaitTask(state->download(bad));
            awaitTask(state->watch(bad));
            EXPECT_TRUE(launcher.calls.empty());
            EXPECT_TRUE(hostCalls.empty());
            EXPECT_TRUE(clipboard.texts.isEmpty());
            // Two toasts, one from download and one from watch, since both actions check the field
            // themselves.
            EXPECT_EQ(toasts, (QStringList{badToast, badToast}));
            EXPECT_EQ(log.linesStartingWith("[watch] not a magnet link").size(), 2);
        }
    }
}

// A magnet whose name holds raw characters is not rejected but normalized. Download, watch through
// the server engine and watch with the embedded engine all receive the same link, with the name
// percent-encoded as UTF-8.
TEST_F(VariantsDispatchTest, AnIndexersMagnetWithRawTextIsHandedOverAsAValidLink)
{
    // As indexers send them: the name with raw spaces, "|" and Cyrillic letters.
    const QString raw = QStringLiteral(
        "magnet:?xt=urn:btih:cccccccccccccccccccccccccccccccccccccccc&dn=Две недели (2024) WEB-DL 1080p | Дубляж");
    const QString link = QStringLiteral(
        "magnet:?xt=urn:btih:cccccccccccccccccccccccccccccccccccccccc&dn=%D0%94%D0%B2%D0%B5%20%D0%BD%D0%B5%D0%B4%D0%B5"
        "%D0%BB%D0%B8%20(2024)%20WEB-DL%201080p%20%7C%20%D0%94%D1%83%D0%B1%D0%BB%D1%8F%D0%B6");
    setHost(Host::True);
    LogCapture log;
    auto state = makeState(record({raw}));
    awaitTask(state->download(raw));
    // The engine preference is changed between calls on the same state, relying on it being read
    // at each action.
    setPref(velmor::prefs::engine, "torrserve");
    awaitTask(state->watch(raw));
    setPref(velmor::prefs::engine, "embedded");   // with no engine: the link goes to the launcher
    awaitTask(state->watch(raw));
    EXPECT_EQ(launcher.calls, (std::vector<Call>{{link, "system", ""}, {link, "system", "video/*"}}));
    EXPECT_EQ(hostCalls, (std::vector<Call>{{"openExternal", link, "ru.yourok.torrserve"}}));
    EXPECT_TRUE(clipboard.texts.isEmpty());
    EXPECT_EQ(toasts, QStringList{VariantsScreenState::engineAbsentToast});
    EXPECT_TRUE(log.linesStartingWith("[watch] not a magnet link").isEmpty());
}

// Two downloads on one state, with the preference changed in between, give two different labels,
// so the preference is read per action rather than at construction.
TEST_F(VariantsDispatchTest, PreferencesAreReadAtEachPress)
{
    launcher.answer = false;
    auto state = makeState();
    setPref(velmor::prefs::downloadAction, "system");
    awaitTask(state->download(magnetA));
    setPref(velmor::prefs::downloadAction, "com.delphicoder.flud");
    awaitTask(state->download(magnetA));
    EXPECT_EQ(toasts, (QStringList{"Системный выбор: magnet скопирован в буфер",
                                   "com.delphicoder.flud: magnet скопирован в буфер"}));
}

// The clipboard's exception is contained inside download, and the refusal toast is still emitted.
TEST_F(VariantsDispatchTest, ClipboardErrorsAreSwallowedAndTheToastShows)
{
    clipboard.fails = true;
    launcher.answer = false;
    auto state = makeState();
    awaitTask(state->download(magnetA));
    EXPECT_EQ(toasts, QStringList{"Системный выбор: magnet скопирован в буфер"});
}

// setSelected emits stateChanged for a valid change and ignores an index past the last card,
// keeping 1. downloadSelected runs asynchronously and reports completion through actionFinished.
TEST_F(VariantsDispatchTest, ButtonsActOnTheSelectedVariant)
{
    auto state = makeState();
    QSignalSpy changed(state.get(), &VariantsScreenState::stateChanged);
    state->setSelected(1);
    EXPECT_EQ(changed.size(), 1);
    state->setSelected(5); // no such card
    EXPECT_EQ(state->selected(), 1);
    QSignalSpy finished(state.get(), &VariantsScreenState::actionFinished);
    state->downloadSelected();
    // The signal may already have fired before the spy waits, and wait only catches later
    // emissions, so the size is checked first.
    ASSERT_TRUE(finished.size() == 1 || finished.wait(5000));
    EXPECT_EQ(launcher.calls, (std::vector<Call>{{magnetB, "system", ""}}));
}

// For a record with no variants, the heading counts 0. watchSelected and downloadSelected each
// only toast that nothing is available, and each still emits actionFinished.
TEST_F(VariantsDispatchTest, ARecordWithoutVariantsOnlySaysSo)
{
    velmor::Torrent empty;
    empty.title = "Пусто";
    auto state = makeState(empty);
    EXPECT_EQ(state->heading(), QStringLiteral("Варианты раздач (0)"));
    QSignalSpy finished(state.get(), &VariantsScreenState::actionFinished);
    state->watchSelected();
    state->downloadSelected();
    // Both actions must finish. wait returns after one new emission, so the count is checked again
    // afterwards.
    ASSERT_TRUE(finished.size() == 2 || (finished.wait(5000) && finished.size() == 2));
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_TRUE(clipboard.texts.empty());
    EXPECT_EQ(toasts, (QStringList{"Нет доступных раздач", "Нет доступных раздач"}));
}

TEST_F(VariantsDispatchTest, NoToastOnceTheScreenIsGone)
{
    launcher.answer = false;
    // Released from the unique_ptr because the object is deleted through a deferred delete after
    // dispose; the QPointer tracks that deletion.
    auto state = makeState().release();
    QPointer<VariantsScreenState> alive(state);
    state->dispose();
    // A toast requested after dispose must not reach the connected slot.
    state->notify("late");
    EXPECT_TRUE(toasts.isEmpty());
    // Flushing DeferredDelete events runs the pending deletion, which nulls the QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}
