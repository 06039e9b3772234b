/*
 * These tests drive the home screen's voice search against a real child process that stands in for
 * the desktop speech recogniser. The process is built by ScriptedRecognizer and stored as the
 * speech command preference through useCommand. start() calls startVoiceSearch, and the slot
 * connected in SetUp records each new ListeningRun and tells it that its dialog exists. Each test
 * then opens gates in the script to release JSON lines at chosen moments. It waits with waitUntil
 * and checks the run's dialog state, the screen's search text, the queries the test HTTP server
 * received and the toasts collected.
 */
#include <gtest/gtest.h>

#include "support/wait_until.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "platform/command_speech_recognizer.h"
#include "platform/preference_store.h"
#include "services/search_api.h"
#include "home_state_fixture.h"
#include "support/http_test_server.h"
#include "support/log_capture.h"
#include "ui/home_screen_state.h"
#include "ui/listening_run.h"

using velmor::HomeScreenState;
using velmor::ListeningRun;
using velmor::PreferenceStore;
using velmor::SearchApi;
using velmor::test::HttpTestServer;
using velmor::test::waitUntil;

namespace {

// A recogniser command of the desktop backend: a real child process (/bin/sh) that prints
// the given JSON lines, and at a gate waits until the test opens it.
class ScriptedRecognizer {
public:
    // The script always begins by reading one line from stdin into $settings and copying it to
    // <name>.in, so a test can later parse exactly what the app sent. Nothing is written to disk
    // until command() is called.
    explicit ScriptedRecognizer(const QTemporaryDir& dir, const QString& name)
        : m_dir(dir.path())
        , m_path(dir.filePath(name + QStringLiteral(".sh")))
    {
        // The settings line the app writes is kept for the test to read.
        m_lines << QStringLiteral("read settings")
                << QStringLiteral("printf '%s\\n' \"$settings\" > '%1'").arg(dir.filePath(name + QStringLiteral(".in")));
    }

    // The JSON is placed between single quotes in the shell line, so it must contain no single
    // quote. Each builder returns *this so that steps chain in script order.
    ScriptedRecognizer& say(const std::string& jsonLine)
    {
        m_lines << QStringLiteral("printf '%s\\n' '") + QString::fromStdString(jsonLine) + QLatin1Char('\'');
        return *this;
    }
    // The script polls every 0.02 s for a file with this name in the temp dir. Lines printed
    // before the gate reach the app at once, while later lines wait until open(name) creates the
    // file.
    ScriptedRecognizer& gate(const QString& name)
    {
        m_lines << QStringLiteral("while [ ! -e '%1/%2' ]; do sleep 0.02; done").arg(m_dir, name);
        return *this;
    }
    // The error table uses this to end the script. A non-zero code such as 3 stands for a
    // recogniser command that fails.
    ScriptedRecognizer& exitWith(int code)
    {
        m_lines << QStringLiteral("exit %1").arg(code);
        return *this;
    }
    // Holds the process open until it is stopped.
    ScriptedRecognizer& stayOpen() { return gate(QStringLiteral("never")); }

    // Writes the whole script, truncating any earlier one, so it must be called after every step
    // has been added. It returns a /bin/sh command line with the script path quoted.
    QString command() const
    {
        QFile file(m_path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(m_lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        return QStringLiteral("/bin/sh \"") + m_path + QLatin1Char('"');
    }

    // An empty file is enough because the gate only tests whether the file exists.
    void open(const QString& gateName) const
    {
        QFile file(m_dir + QLatin1Char('/') + gateName);
        file.open(QIODevice::WriteOnly);
    }

private:
    QString m_dir;
    QString m_path;
    // Shell lines in script order; the first two are always the settings capture.
    QStringList m_lines;
};

// The words go first and a fixed second alternative follows. The tests show that only the trimmed
// first alternative is used: "  мат" is heard as "мат".
std::string result(const std::string& words, bool final)
{
    return nlohmann::json{{"type", "result"}, {"alternatives", {words, "другое"}}, {"final", final}}.dump();
}
std::string status(const std::string& text)
{
    return nlohmann::json{{"type", "status"}, {"status", text}}.dump();
}
std::string error(const std::string& message, bool permanent)
{
    return nlohmann::json{{"type", "error"}, {"message", message}, {"permanent", permanent}}.dump();
}

// Runs are kept as QPointers, so a test can see a run that has been destroyed
// (AGoneScreenIgnoresTheRecogniser checks isNull).
class VoiceSearchTest : public velmor::test::HomeStateFixture {
protected:
    void SetUp() override
    {
        HomeStateFixture::SetUp();
        // If the base fixture failed fatally, the connection is skipped rather than made to a
        // state that may not exist.
        if (HasFatalFailure())
            return;
        // The view's part: a dialog is built for each run.
        QObject::connect(state.get(), &HomeScreenState::listeningStarted, state.get(), [this](ListeningRun* run) {
            runs.push_back(run);
            // Stands in for the view: the run learns synchronously, inside the signal, that its
            // dialog has been built.
            run->dialogBuilt();
        });
    }

    void useCommand(const QString& command)
    {
        // Each start uses whatever command was written last; the second-run test relies on this by
        // switching commands between two starts.
        store->writeString(velmor::prefs::speechCommand, command);
    }

    ListeningRun* start()
    {
        // startVoiceSearch must emit listeningStarted synchronously and exactly once. If nothing
        // was emitted, null is returned, so the caller's ASSERT_TRUE(run) fails instead of
        // dereferencing.
        const auto before = runs.size();
        state->startVoiceSearch();
        EXPECT_EQ(runs.size(), before + 1);
        return runs.empty() ? nullptr : runs.back().data();
    }

    // The text queries sent to the service, in order.
    std::vector<std::string> queries()
    {
        std::vector<std::string> out;
        for (const auto& r : server.requests())
            out.push_back(r.params.find("q")->second);
        return out;
    }

    QStringList toasts;
    // Connect only once per test; each connection would add every toast again.
    void collectToasts()
    {
        QObject::connect(state.get(), &HomeScreenState::toastRequested, state.get(),
                         [this](const QString& t) { toasts << t; });
    }

    std::vector<QPointer<ListeningRun>> runs;
};

TEST_F(VoiceSearchTest, PartialResultsOnlyShowThenTheFinalOneSearches)
{
    ScriptedRecognizer recognizer(dir, QStringLiteral("r"));
    recognizer.say(status("listening")).say(result("  мат", false)).gate(QStringLiteral("go"))
        .say(result(" матрица  ", true)).stayOpen();
    useCommand(recognizer.command());

    ListeningRun* run = start();
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->isOpen());
    EXPECT_EQ(run->heardText(), QString());
    // A partial result updates the heard text but keeps the dialog open.
    ASSERT_TRUE(waitUntil([&] { return run->heardText() == QStringLiteral("мат"); }));
    EXPECT_TRUE(run->isOpen());
    EXPECT_TRUE(server.requests().empty()) << "a partial result starts no search";

    // Releases the final result " матрица  ", which closes the dialog. Trimmed to "матрица", it
    // becomes the search text, the last query and the single request.
    recognizer.open(QStringLiteral("go"));
    ASSERT_TRUE(waitUntil([&] { return !run->isOpen(); }));
    EXPECT_EQ(state->searchText(), QStringLiteral("матрица"));
    EXPECT_EQ(state->lastQuery(), QStringLiteral("матрица"));
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    EXPECT_EQ(queries(), std::vector<std::string>{"матрица"});

    // The recogniser was told how to listen.
    QFile settings(dir.filePath(QStringLiteral("r.in")));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const auto sent = nlohmann::json::parse(settings.readAll().toStdString());
    // The settings line is compared as parsed JSON, so key order and whitespace do not matter.
    EXPECT_EQ(sent, nlohmann::json::parse(R"({"locale":"ru_RU","partialResults":true,"onDevice":false,
        "listenMode":"confirmation","sampleRate":0,"autoPunctuation":false,"haptics":false,"cancelOnError":false})"));
}

TEST_F(VoiceSearchTest, StatusesEndTheRunOnlyWithTextHeard)
{
    // "notListening" with nothing heard keeps the dialog; with text it searches.
    ScriptedRecognizer recognizer(dir, QStringLiteral("r"));
    recognizer.say(status("notListening")).say(status("done")).gate(QStringLiteral("go"))
        .say(result("терминатор ", false)).say(status("listening")).say(status("notListening")).stayOpen();
    useCommand(recognizer.command());

    ListeningRun* run = start();
    // Waiting for r.in shows the script is running before the gate opens. The statuses before the
    // gate come with nothing heard and must not end the run.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("r.in"))); }));
    recognizer.open(QStringLiteral("go"));
    ASSERT_TRUE(waitUntil([&] { return !run->isOpen(); }));
    // "terminator " is heard as trimmed text from a partial result. The later notListening status
    // then searches with it, with no final result needed.
    EXPECT_EQ(run->heardText(), QStringLiteral("терминатор"));
    EXPECT_EQ(state->searchText(), QStringLiteral("терминатор"));
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    EXPECT_EQ(queries(), std::vector<std::string>{"терминатор"});
}

TEST_F(VoiceSearchTest, NothingHeardKeepsTheDialogUntilCancel)
{
    // Both statuses come while nothing is heard; a word that then disappears again marks
    // that they have been handled.
    ScriptedRecognizer recognizer(dir, QStringLiteral("r"));
    recognizer.say(status("listening")).say(status("notListening")).say(status("done"))
        .say(result("а", false)).gate(QStringLiteral("go")).say(result("  ", false)).say(status("done"))
        .stayOpen();
    useCommand(recognizer.command());
    collectToasts();

    ListeningRun* run = start();
    // The word "а" follows all three statuses, so once it is heard they have been handled without
    // closing the dialog.
    ASSERT_TRUE(waitUntil([&] { return run->heardText() == QStringLiteral("а"); }));
    recognizer.open(QStringLiteral("go"));
    // A whitespace-only result clears the heard text. The following "done" status then finds
    // nothing heard and leaves the dialog open.
    ASSERT_TRUE(waitUntil([&] { return run->heardText().isEmpty(); }));
    EXPECT_TRUE(run->isOpen());
    EXPECT_TRUE(toasts.isEmpty());
    // Cancel closes the dialog synchronously and starts no search.
    run->cancel();
    EXPECT_FALSE(run->isOpen());
    EXPECT_TRUE(server.requests().empty());
}

// name becomes the test name, line is an optional error line (empty means none), exitCode ends the
// script, and toast is the one expected toast.
struct ErrorCase {
    const char* name;
    std::string line;
    int exitCode;
    const char* toast;
};

class VoiceErrorTest : public VoiceSearchTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(VoiceErrorTest, ErrorsCloseTheDialogWithTheirToast)
{
    const ErrorCase& c = GetParam();
    ScriptedRecognizer recognizer(dir, QStringLiteral("r"));
    recognizer.say(result("полу", false));
    // With no error line, only the exit code reports the failure.
    if (!c.line.empty())
        recognizer.say(c.line);
    recognizer.exitWith(c.exitCode);
    useCommand(recognizer.command());
    collectToasts();

    ListeningRun* run = start();
    ASSERT_TRUE(waitUntil([&] { return !run->isOpen(); }));
    // Exactly one toast is expected, and the partial "полу" heard before the error never searches.
    EXPECT_EQ(toasts, QStringList{QString::fromUtf8(c.toast)});
    EXPECT_TRUE(server.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, VoiceErrorTest,
    ::testing::Values(ErrorCase{"Permanent", error("network", true), 0, "Ошибка распознавания"},
                      ErrorCase{"NotPermanent", error("no match", false), 0, "Речь не распознана"},
                      // A command that fails without an error line: a permanent error.
                      ErrorCase{"CommandFails", "", 3, "Ошибка распознавания"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST_F(VoiceSearchTest, UnavailableRecognizerShowsItsToast)
{
    collectToasts();
    // Three unavailable commands are tried: an empty one, a path to a file that does not exist,
    // and a program name that cannot be found. Each must close the run with the same toast.
    for (const QString& command : {QString(), dir.filePath(QStringLiteral("missing-recognizer")),
                                   QStringLiteral("no-such-recognizer-command --listen")}) {
        useCommand(command);
        // Cleared per command so that each iteration checks its own single toast.
        toasts.clear();
        ListeningRun* run = start();
        ASSERT_TRUE(waitUntil([&] { return !run->isOpen(); })) << command.toStdString();
        EXPECT_EQ(toasts, QStringList{QStringLiteral("Распознавание речи недоступно (нет разрешения/сервиса)")});
    }
}

TEST_F(VoiceSearchTest, ACommandThatCannotStartShowsTheVoiceSearchError)
{
    // Executable, but not a program the system can run.
    const QString path = dir.filePath(QStringLiteral("broken"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Junk bytes with the owner's execute permission form a file that exists and is executable but
    // cannot be run.
    file.write("\x01\x02 not a program");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    useCommand(path);
    collectToasts();

    ListeningRun* run = start();
    ASSERT_TRUE(waitUntil([&] { return !run->isOpen(); }));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts[0].startsWith(QStringLiteral("Ошибка голосового поиска: "))) << toasts[0].toStdString();
    // The check that the toast is longer than the prefix shows that some detail follows it.
    EXPECT_GT(toasts[0].size(), QStringLiteral("Ошибка голосового поиска: ").size());
}

TEST_F(VoiceSearchTest, ASecondRunDoesNotReceiveTheFirstRunsEvents)
{
    ScriptedRecognizer first(dir, QStringLiteral("first"));
    first.say(result("первый", false)).gate(QStringLiteral("go1")).say(result("первый финал", true))
        .say(error("late", true)).stayOpen();
    useCommand(first.command());
    collectToasts();
    // The first run stays open with "первый" heard while a second run is started on another
    // command.
    ListeningRun* run1 = start();
    ASSERT_TRUE(waitUntil([&] { return run1->heardText() == QStringLiteral("первый"); }));

    ScriptedRecognizer second(dir, QStringLiteral("second"));
    second.say(result("второй", false)).gate(QStringLiteral("go2")).say(status("done")).stayOpen();
    useCommand(second.command());
    ListeningRun* run2 = start();
    ASSERT_TRUE(waitUntil([&] { return run2->heardText() == QStringLiteral("второй"); }));

    // The first command has been stopped: its gate opens on nobody.
    first.open(QStringLiteral("go1"));
    second.open(QStringLiteral("go2"));
    ASSERT_TRUE(waitUntil([&] { return !run2->isOpen(); }));
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    EXPECT_EQ(queries(), std::vector<std::string>{"второй"});
    EXPECT_EQ(run1->heardText(), QStringLiteral("первый"));
    // Nothing of the second run closes the first run's dialog.
    EXPECT_TRUE(run1->isOpen()) << "the first run's dialog is closed by nothing of the second";
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(VoiceSearchTest, BackClosesTheDialogButTheRecogniserStillSearches)
{
    ScriptedRecognizer recognizer(dir, QStringLiteral("r"));
    recognizer.say(result("дю", false)).gate(QStringLiteral("go")).say(result("дюна", true)).stayOpen();
    useCommand(recognizer.command());

    ListeningRun* run = start();
    ASSERT_TRUE(waitUntil([&] { return run->heardText() == QStringLiteral("дю"); }));
    QSignalSpy closeRequests(run, &ListeningRun::closeRequested);
    // Back closes the dialog locally while the recogniser keeps running.
    run->dialogDismissed();   // Back
    EXPECT_FALSE(run->isOpen());
    recognizer.open(QStringLiteral("go"));
    ASSERT_TRUE(waitUntil([&] { return state->searchText() == QStringLiteral("дюна"); }));
    // The run must not ask an already dismissed dialog to close again when the final result
    // arrives.
    EXPECT_EQ(closeRequests.size(), 0) << "a closed dialog is not closed again";
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    EXPECT_EQ(queries(), std::vector<std::string>{"дюна"});
}

TEST_F(VoiceSearchTest, MalformedLinesAreLoggedAndSkipped)
{
    ScriptedRecognizer recognizer(dir, QStringLiteral("r"));
    // Three lines are rejected: one is not JSON, one has a non-string alternative, and one has an
    // unknown type. The fourth shows that an alternative given as an object with "words" is
    // accepted.
    recognizer.say("not json").say(R"({"type":"result","alternatives":[42]})").say(R"({"type":"weather"})")
        .say(R"({"type":"result","alternatives":[{"words":"бойцовский клуб","confidence":0.8}],"final":true})")
        .stayOpen();
    useCommand(recognizer.command());
    velmor::test::LogCapture log;

    ListeningRun* run = start();
    ASSERT_TRUE(waitUntil([&] { return !run->isOpen(); }));
    EXPECT_EQ(state->searchText(), QStringLiteral("бойцовский клуб"));
    // Each rejected line is logged once with this prefix, and the run still completes.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("[speech] ignored line: ")).size(), 3);
}

TEST_F(VoiceSearchTest, AGoneScreenIgnoresTheRecogniser)
{
    ScriptedRecognizer recognizer(dir, QStringLiteral("r"));
    recognizer.say(result("поздно", true)).stayOpen();
    useCommand(recognizer.command());
    state->startVoiceSearch();
    // Taken right after the start, while the run still exists.
    QPointer<ListeningRun> run = runs.back();
    // A second screen's run starts now and waits as long before its recogniser starts: once
    // that recogniser's words have reached the service, the first run's wait has ended too,
    // and its coroutine has found its screen gone (under a sanitizer a use after free would
    // show there).
    HomeScreenState witness(services->all());
    witness.startVoiceSearch();
    state.reset();   // before the 80 ms wait has ended
    // Destroying the screen destroys its run at once.
    EXPECT_TRUE(run.isNull());
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    // Only the witness searched: the first run's final result, released after its screen was gone,
    // sent nothing.
    EXPECT_EQ(queries(), std::vector<std::string>{"поздно"}) << "only the witness searched";
    EXPECT_EQ(witness.searchText(), QStringLiteral("поздно"));
}

} // namespace
