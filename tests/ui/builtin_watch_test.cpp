// The built-in watch road against a scripted engine and a clock the test moves: the hand-over
// rule's timing, the failures and the screen closing while a stream is awaited.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>

#include "platform/preference_store.h"
#include "platform/url_launcher.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/qt_print.h"
#include "support/scripted_engine.h"
#include "support/wait_until.h"
#include "ui/player_screen_state.h"
#include "ui/variants_screen_state.h"

namespace velmor::test {
namespace {

using namespace std::chrono_literals;

// The magnet every case watches; the engine's call log and the launcher's record are compared
// against it verbatim.
const QString magnet = QStringLiteral("magnet:?xt=urn:btih:cccccccccccccccccccccccccccccccccccccccc&dn=Film");
// Prefix of the log line written when the ready rule hands the stream over; the limit path writes
// none, so counting these lines tells the two paths apart.
const QString playerOpenTag = QStringLiteral("[streammon][PLAYER_OPEN]");

// Records each URL it is asked to open and always reports success, so a test reads opened to see
// whether the magnet went to an external player.
class RecordingLauncher : public UrlLauncher {
public:
    QCoro::Task<bool> openExternal(QUrl url, QString, QString) override
    {
        opened << url.toString();
        co_return true;
    }
    QStringList opened;
};

// A torrent snapshot of the one torrent the road adds (id 0).
TorrentSnapshot torrentWithMetadata(int seeds, int peers)
{
    TorrentSnapshot torrent;
    torrent.id = 0;
    torrent.hasMetadata = true;
    torrent.seeds = seeds;
    torrent.peers = peers;
    return torrent;
}

// A snapshot of torrent 0 in the error state; the failure case expects errorText to come back as
// the logged failure message.
TorrentSnapshot failedTorrent(const QString& message)
{
    TorrentSnapshot torrent;
    torrent.id = 0;
    torrent.state = TorrentState::Error;
    torrent.errorText = message;
    return torrent;
}

// Builds a snapshot for the stream id the engine handed out; buffer defaults to 0 for states where
// it is not checked, such as Error.
StreamSnapshot streamIn(int id, StreamState state, double buffer = 0.0)
{
    StreamSnapshot stream;
    stream.id = id;
    stream.state = state;
    stream.bufferFraction = buffer;
    return stream;
}

// Each test gets its own preferences file in a temporary folder with the engine set to embedded;
// SetUp builds the first screen, and TearDown disposes it and waits until it has deleted itself.
class BuiltinWatchTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_unique<PreferenceStore>(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_store->writeString(prefs::engine, QStringLiteral("embedded"));
        freshScreen();
    }

    void TearDown() override { closeScreen(); }

    // A new variants screen on a new engine, with nothing recorded yet.
    void freshScreen()
    {
        // The old screen must be gone before its engine is replaced, since deps hold a raw pointer
        // to the engine that reset would destroy.
        closeScreen();
        m_engine = std::make_unique<ScriptedEngine>();
        // One file at index 0; the episode test replaces this list with three files.
        m_engine->files = {{0, QStringLiteral("film.mkv"), 1 << 20, true}};
        m_launcher.opened.clear();
        // Reset here because the flag only ever turns true in the stateChanged handler.
        m_everPreparing = false;

        VariantsDeps deps;
        deps.store = m_store.get();
        deps.engine = m_engine.get();
        deps.launcher = &m_launcher;
        deps.clock = &m_clock;
        // Read only when a screen is built, so a test sets m_builtinPlayer and then calls
        // freshScreen again, as the episode test does.
        deps.builtinPlayer = m_builtinPlayer;
        // Only the test's clock moves the road on; the feeder and the monitor never tick.
        deps.timings.metadataPoll = 1ms;
        deps.timings.feeder = 1h;
        deps.timings.monitor = 1h;
        // A one-variant catalog record whose magnet is the one every case watches.
        Torrent record;
        record.title = "Фильм";
        record.variants.push_back(TorrentVariant{});
        record.variants.back().magnet = magnet.toStdString();
        // Deletes itself once disposed and idle, as on screen.
        m_state = new VariantsScreenState(record, deps);
        // Latches true if any state change showed preparing, so a test can still see that the
        // overlay was up after it is cleared; the connection ends with m_state.
        QObject::connect(m_state, &VariantsScreenState::stateChanged, m_state, [this] {
            m_everPreparing = m_everPreparing || m_state->preparing();
        });
    }

    void closeScreen()
    {
        if (m_state)
            m_state->dispose();
        // dispose only starts the shutdown; the QPointer turns null once the object deletes
        // itself, and if it is already null the wait ends at once.
        EXPECT_TRUE(waitUntil([&] { return m_state.isNull(); }));
    }

    // The torrent's metadata comes in; the road then starts its stream. The stream's id.
    int startStream()
    {
        // Seeds 2 and peers 3; the closing test later expects seeds() to still read 2 from this
        // snapshot.
        m_engine->feedTorrent(torrentWithMetadata(2, 3));
        // A long real-time bound for the road to notice the metadata and ask for a stream; if it
        // never does, -1 is returned and the EXPECT records the failure.
        EXPECT_TRUE(waitUntil([&] { return m_engine->lastStream().has_value(); }, 20s));
        return m_engine->lastStream().value_or(-1);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<ScriptedEngine> m_engine;
    ManualClock m_clock;
    RecordingLauncher m_launcher;
    // QPointer because the screen state deletes itself; it reads null afterwards rather than
    // dangling.
    QPointer<VariantsScreenState> m_state;
    bool m_everPreparing = false;
    bool m_builtinPlayer = false;
};

// One step of a stream wait: the clock moves on, then a stream snapshot comes (unless none).
struct Step {
    // Applied before the snapshot, so the rule sees the new time when that snapshot arrives.
    std::chrono::milliseconds advance;
    // nullopt means only time passes and no snapshot is fed.
    std::optional<StreamState> state;
    double buffer = 0.0;
};

// Each case replays steps and checks after every step that the URL is out exactly from
// handedOverAt on. Second case traced: ready with 0.5 at t=0, 0.6 at 39.999 s still waits, 0.6 at
// 40 s hands over at step 2 through the ready rule.
TEST_F(BuiltinWatchTest, TheStreamGoesToThePlayerAtSeventyFivePercentFortySecondsAfterReadyOrAtTheLimit)
{
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::size_t handedOverAt;   // the step after which the road has its URL
        bool byReadyRule;           // false: by the limit, with no "[PLAYER_OPEN]" line
    } cases[] = {
        {"ready with 75% at once", {{0ms, StreamState::Ready, 0.75}}, 0, true},
        {"ready below 75%: the first snapshot 40 s after it became ready",
         {{0ms, StreamState::Ready, 0.5}, {39999ms, StreamState::Ready, 0.6}, {1ms, StreamState::Ready, 0.6}}, 2, true},
        {"buffering never hands over, and ready-since stays while the stream buffers again",
         {{0ms, StreamState::Buffering, 0.9}, {30s, StreamState::Ready, 0.3}, {39s, StreamState::Buffering, 0.4},
          {1s, StreamState::Ready, 0.4}},
         3, true},
        {"the rule is judged only when a ready snapshot comes",
         {{0ms, StreamState::Ready, 0.2}, {60s, std::nullopt}, {0ms, StreamState::Seeking, 0.2}, {0ms, StreamState::Ready, 0.2}},
         3, true},
        {"never ready: the stream's URL at 90 s",
         {{0ms, StreamState::Buffering, 0.1}, {89999ms, StreamState::Buffering, 0.5}, {1ms, std::nullopt}}, 2, false},
    };
    // Each case runs on a new screen and engine with its own log capture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshScreen();
        LogCapture log;
        std::optional<QString> url;
        bool done = false;
        // The pointers are passed as coroutine arguments rather than captured, because the lambda
        // object dies at the end of this statement while the coroutine frame keeps its parameters;
        // the task starts at once and suspends on streamUrl.
        auto road = [](BuiltinWatch* watch, std::optional<QString>* url, bool* done) -> QCoro::Task<> {
            *url = co_await watch->streamUrl(magnet);
            *done = true;
        }(m_state->builtinWatch(), &url, &done);
        // The stream starts only after the road is already waiting for its URL.
        const int stream = startStream();

        // The buffer of the last snapshot fed; the screen's buffer must match it at the end of the
        // case.
        double shown = 0.0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            m_clock.advance(step.advance);
            if (step.state) {
                m_engine->feedStream(streamIn(stream, *step.state, step.buffer));
                shown = step.buffer;
            }
            const bool handedOver = i >= c.handedOverAt;
            if (handedOver) {
                // Once the hand-over is due, wait in real time for the coroutine to set done.
                ASSERT_TRUE(waitUntil([&] { return done; }));
            }
            // The road resumes from a queued event: one pass delivers it if it is due.
            QCoreApplication::processEvents();
            // Before handedOverAt done must still be false after the pass. Last case: 89.999 s of
            // buffering keeps waiting, and the 1 ms step reaches 90 s with no snapshot, so the
            // limit hands over at step 2.
            EXPECT_EQ(done, handedOver);
            // Exactly one player-open line from the hand-over on, and none at all when the limit
            // hands over.
            EXPECT_EQ(log.linesStartingWith(playerOpenTag).size(), handedOver && c.byReadyRule ? 1 : 0);
        }
        // Both paths yield the same URL, built from the stream id; in the fourth case Seeking
        // after 60 s does not hand over, and the Ready that follows does, at step 3.
        EXPECT_EQ(url, QStringLiteral("http://127.0.0.1:9/stream/%1").arg(stream));
        const QStringList opened = log.linesStartingWith(playerOpenTag);
        if (c.byReadyRule) {
            // The logged line ends with the state that triggered the hand-over.
            EXPECT_TRUE(opened.value(0).endsWith(" state=ready")) << opened.value(0).toStdString();
        }
        EXPECT_DOUBLE_EQ(m_state->buffer(), shown);
    }
}

// Each case makes the road fail at a different point; watch must still end with the overlay
// cleared, one [watch] line, the magnet given to the launcher, and the engine holding only what
// the case lists.
TEST_F(BuiltinWatchTest, AFailedRoadClearsTheOverlayLogsTheFailureAndHandsTheMagnetToThePlayer)
{
    const struct {
        const char* name;
        QString addError;
        std::function<void(BuiltinWatchTest&)> script;
        QString failure;
        QStringList engineCalls;
        bool torrentHeld;
        bool streamHeld;
    } cases[] = {
        {"the engine refuses the link", QStringLiteral("invalid info-hash"), {}, QStringLiteral("invalid info-hash"),
         {"addLink " + magnet}, false, false},
        {"the torrent fails with a message: it is removed", {},
         [](BuiltinWatchTest& t) {
             t.m_engine->feedTorrent(failedTorrent(QStringLiteral("Нет места на диске")));
         },
         QStringLiteral("Нет места на диске"), {"addLink " + magnet, "dropTorrent 0"}, false, false},
        {"the stream fails: torrent and stream stay", {},
         [](BuiltinWatchTest& t) { t.m_engine->feedStream(streamIn(t.startStream(), StreamState::Error)); },
         QStringLiteral("ошибка потока"), {"addLink " + magnet, "streamFile 0 -1"}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshScreen();
        LogCapture log;
        m_engine->addError = c.addError;
        // Started before the script runs, so the script's snapshots arrive while the road is
        // waiting.
        QCoro::Task<> watching = m_state->watch(magnet);
        if (c.script)
            c.script(*this);
        awaitTask(std::move(watching));

        EXPECT_EQ(log.linesStartingWith(QStringLiteral("[watch]")), QStringList{"[watch] engine failed: " + c.failure});
        // Shows the overlay was up at some point during the failed road, not only cleared at the
        // end.
        EXPECT_TRUE(m_everPreparing);
        EXPECT_FALSE(m_state->preparing());
        EXPECT_EQ(m_launcher.opened, QStringList{magnet});
        EXPECT_EQ(m_engine->calls, c.engineCalls);
        EXPECT_EQ(m_state->builtinWatch()->torrentId().has_value(), c.torrentHeld);
        EXPECT_EQ(m_state->builtinWatch()->streamId().has_value(), c.streamHeld);
    }
}

// The screen is disposed while the road waits for a buffering stream; later snapshots must change
// nothing, and the road ends only at the 90 s limit.
TEST_F(BuiltinWatchTest, TheScreenClosingWhileTheStreamIsAwaitedEndsQuietlyAtTheLimitWithNoPlayer)
{
    LogCapture log;
    QCoro::Task<> watching = m_state->watch(magnet);
    const int stream = startStream();
    m_engine->feedStream(streamIn(stream, StreamState::Buffering, 0.2));
    m_state->dispose();
    // What comes after the screen went is ignored, a ready stream too.
    m_engine->feedStream(streamIn(stream, StreamState::Ready, 1.0));
    m_engine->feedTorrent(torrentWithMetadata(9, 9));
    // Still alive because the road it started is still running.
    ASSERT_TRUE(m_state);
    EXPECT_DOUBLE_EQ(m_state->buffer(), 0.2);
    // 2 comes from startStream's snapshot; the 9-seed snapshot after dispose is not applied.
    EXPECT_EQ(m_state->seeds(), 2);

    // Reaching the 90 s limit ends the wait; with the screen gone, no player opens and no [watch]
    // line is logged.
    m_clock.advance(90s);
    awaitTask(std::move(watching));
    // After watching ends, the screen finishes deleting itself.
    EXPECT_TRUE(waitUntil([&] { return m_state.isNull(); }));
    EXPECT_TRUE(m_launcher.opened.isEmpty());
    EXPECT_TRUE(log.linesStartingWith(playerOpenTag).isEmpty());
    EXPECT_TRUE(log.linesStartingWith(QStringLiteral("[watch]")).isEmpty());
    // The torrent and its stream stay in the engine.
    EXPECT_EQ(m_engine->calls, (QStringList{"addLink " + magnet, "streamFile 0 -1"}));
}

TEST_F(BuiltinWatchTest, AnEpisodeChosenInThePlayerStreamsItsFileInANewPlayer)
{
    // Must be set before freshScreen, which copies it into the screen's deps.
    m_builtinPlayer = true;
    freshScreen();
    // Replaced before watch, so the road sees three episodes once metadata arrives.
    m_engine->files = {{0, QStringLiteral("Show.S01E01.mkv"), 1 << 20, true},
                       {1, QStringLiteral("Show.S01E02.mkv"), 1 << 20, true},
                       {2, QStringLiteral("Show.S01E03.mkv"), 1 << 20, true}};
    std::vector<QPointer<PlayerScreenState>> players;
    // Collects every player the screen asks for; QPointer lets the final loop skip any player
    // already destroyed.
    QObject::connect(m_state, &VariantsScreenState::playerRequested, m_state,
                     [&](PlayerScreenState* player) { players.emplace_back(player); });
    // Reads each episode's selected flag in list order.
    const auto selectedOf = [](const PlayerScreenState& player) {
        QList<bool> selected;
        for (const QVariant& episode : player.request().episodes)
            selected << episode.toMap().value("selected").toBool();
        return selected;
    };

    QCoro::Task<> watching = m_state->watch(magnet);
    m_engine->feedTorrent(torrentWithMetadata(2, 3));
    ASSERT_TRUE(waitUntil([&] { return m_state->episodes().size() == 3; }));
    // Choosing index 0 streams file 0, which the call log shows as "streamFile 0 0".
    m_state->chooseEpisode(0);
    ASSERT_TRUE(waitUntil([&] { return m_engine->lastStream().has_value(); }));
    const int first = *m_engine->lastStream();
    // Ready at 0.75 hands over at once, as in the first case of the timing test.
    m_engine->feedStream(streamIn(first, StreamState::Ready, 0.75));
    awaitTask(std::move(watching));
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(selectedOf(*players[0]), (QList<bool>{true, false, false}));
    EXPECT_EQ(players[0]->request().resume->fileIndex, 0);

    // The next episode, as the player's offer or its "Серии" list chooses it.
    emit players[0]->episodeChosen(1);
    // The new stream has a different id; value_or(first) counts a missing stream as unchanged so
    // the wait keeps going.
    ASSERT_TRUE(waitUntil([&] { return m_engine->lastStream().value_or(first) != first; }));
    // The overlay is up again while the second stream is awaited.
    EXPECT_TRUE(m_state->preparing());
    m_engine->feedStream(streamIn(*m_engine->lastStream(), StreamState::Ready, 0.75));
    ASSERT_TRUE(waitUntil([&] { return players.size() == 2; }));
    EXPECT_FALSE(m_state->preparing());
    EXPECT_EQ(selectedOf(*players[1]), (QList<bool>{false, true, false}));
    EXPECT_EQ(players[1]->request().resume->fileIndex, 1);
    // The new player's resume label is the episode list's label for file 1.
    EXPECT_EQ(players[1]->request().resume->label, players[0]->request().episodes[1].toMap()["label"].toString().toStdString());
    // The first stream is ended before the second file starts streaming.
    EXPECT_EQ(m_engine->calls, (QStringList{"addLink " + magnet, "streamFile 0 0", QStringLiteral("endStream %1").arg(first),
                                            "streamFile 0 1"}));
    // Each player still alive is disposed before the fixture closes the screen.
    for (auto& player : players)
        if (player)
            player->dispose();
}

} // namespace
} // namespace velmor::test
