// The built-in watch road of the variants screen with a real engine on a loopback swarm.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "engine/support/engine_fixture.h"
#include "platform/preference_store.h"
#include "platform/url_launcher.h"
#include "seeder/loopback_seeder.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "ui/player_screen_state.h"
#include "ui/variants_screen_state.h"

namespace velmor::test {
namespace {

using namespace std::chrono_literals;

// Fills size/4 32-bit words from a generator seeded with seed, so a given seed always yields the
// same bytes. Every size used here is a multiple of 4, so every byte is filled.
QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32*>(data.data()), size / 4);
    return data;
}

// Files on disk, seeded from 127.0.0.1: one file, or a folder as one torrent.
class LocalRelease {
public:
    // uploadRate: bytes per second the seeder sends; 0: unlimited.
    LocalRelease(const QString& folder, const QList<QPair<QString, int>>& files, int uploadRate = 0)
    {
        // With no folder, the single file itself is shared. With a folder, every file is written
        // inside it and the folder is shared as one torrent.
        const QDir root(m_dir.path());
        const QString item = folder.isEmpty() ? files.front().first : folder;
        if (!folder.isEmpty())
            root.mkpath(folder);
        // Files get seeds 1, 2, 3 in order, so files of equal size still differ, and data() can
        // compare a fetched body with the bytes written.
        quint32 seed = 1;
        for (const auto& [name, size] : files) {
            QFile out(root.filePath(folder.isEmpty() ? name : folder + u'/' + name));
            out.open(QIODevice::WriteOnly);
            m_data[name] = randomBytes(size, seed++);
            out.write(m_data[name]);
        }
        SeederOptions options;
        options.uploadRate = uploadRate;
        m_seeder = std::make_unique<LoopbackSeeder>(options);
        // share() returns the magnet link that the tests hand to the screen state.
        m_magnet = QString::fromStdString(m_seeder->share(root.filePath(item).toStdString()));
    }

    const QString& magnet() const { return m_magnet; }
    QByteArray data(const QString& name) const { return m_data.value(name); }
    LoopbackSeeder& seeder() { return *m_seeder; }

private:
    QTemporaryDir m_dir;
    QMap<QString, QByteArray> m_data;
    std::unique_ptr<LoopbackSeeder> m_seeder;
    QString m_magnet;
};

// Keeps each opened URL as text and reports success without opening anything.
class RecordingLauncher : public UrlLauncher {
public:
    QCoro::Task<bool> openExternal(QUrl url, QString, QString) override
    {
        opened << url.toString();
        co_return true;
    }
    QStringList opened;
};

// The title shows up in episode labels, for example "Серия 1 (S01E01) - Шоу".
Torrent recordTitled(const std::string& title)
{
    Torrent record;
    record.title = title;
    record.variants.push_back(TorrentVariant{});
    return record;
}

class BuiltinRoadTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_TRUE(m_settingsDir.isValid());
        m_store = std::make_unique<PreferenceStore>(m_settingsDir.filePath(QStringLiteral("prefs.ini")));
        // Stores "embedded" under the engine preference, in the store the screen states get
        // through deps.store.
        m_store->writeString(prefs::engine, QStringLiteral("embedded"));
        // Short timings keep the tests fast: metadata is polled every 50 ms for up to 20 s, the
        // feeder ticks every 100 ms, the monitor every 200 ms, and the handover limit is 20 s.
        m_timings.metadataPoll = 50ms;
        m_timings.metadataLimit = 20s;
        m_timings.feeder = 100ms;
        m_timings.monitor = 200ms;
        m_timings.limit = 20s;
    }

    VariantsScreenState* makeState(const std::string& title = "Шоу", bool builtinPlayer = false)
    {
        VariantsDeps deps;
        deps.builtinPlayer = builtinPlayer;
        deps.store = m_store.get();
        deps.engine = &m_engine;
        deps.launcher = &m_launcher;
        // The timings are copied here, so a test must change m_timings before it calls makeState.
        deps.timings = m_timings;
        // m_states owns every state it makes, so the returned pointer stays valid until the
        // fixture is torn down.
        m_states.push_back(std::make_unique<VariantsScreenState>(recordTitled(title), deps));
        return m_states.back().get();
    }

    // Answers the episode dialog, once it opens, with the row at `row` (-1: cancel).
    static void answerDialog(VariantsScreenState* state, int row, QVariantList* seen)
    {
        // stateChanged fires often. The seen check lets only the first non-empty episode list
        // count, and later dialogs get no answer.
        QObject::connect(state, &VariantsScreenState::stateChanged, state, [state, row, seen] {
            if (state->episodes().isEmpty() || !seen->isEmpty())
                return;
            *seen = state->episodes();
            // The answer is posted with a zero timer, so it runs from the event loop instead of
            // inside the signal. chooseEpisode receives the row's fileIndex, not the row number.
            QTimer::singleShot(0, state, [state, row, seen] {
                if (row < 0)
                    state->cancelEpisode();
                else
                    state->chooseEpisode(seen->at(row).toMap().value("fileIndex").toInt());
            });
        });
    }

    // Answers the next episode dialog with the row whose label starts with `label`.
    static void chooseNext(VariantsScreenState* state, const QString& label)
    {
        // The connection is shared into its own lambda so the lambda can disconnect itself after
        // its first match, leaving later dialogs to the next chooseNext call.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(state, &VariantsScreenState::stateChanged, state, [state, label, connection] {
            for (const QVariant& row : state->episodes()) {
                // Labels are matched by prefix, so a prefix such as "Серия 1 " with its trailing
                // space does not match "Серия 10".
                if (row.toMap().value("label").toString().startsWith(label)) {
                    QObject::disconnect(*connection);
                    const int file = row.toMap().value("fileIndex").toInt();
                    QTimer::singleShot(0, state, [state, file] { state->chooseEpisode(file); });
                    return;
                }
            }
        });
    }

    QTemporaryDir m_settingsDir;
    std::unique_ptr<PreferenceStore> m_store;
    RecordingLauncher m_launcher;
    RoadTimings m_timings;
    std::vector<std::unique_ptr<VariantsScreenState>> m_states;
};

TEST_F(BuiltinRoadTest, OneVideoFileStreamsWithoutADialogAndHandsOverAtSeventyFivePercent)
{
    // A 3 MiB file (3 << 20). answerDialog is still set up so that any dialog that did open would
    // show up in seen.
    LocalRelease release({}, {{"movie.mkv", 3 << 20}});
    LogCapture log;
    VariantsScreenState* state = makeState();
    QVariantList seen;
    answerDialog(state, 0, &seen);

    const std::optional<QString> url = awaitTask(state->builtinWatch()->streamUrl(release.magnet()), 30s);
    ASSERT_TRUE(url);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(state->preparing()); // watch() clears it before the player opens
    // Exactly one feeder start for this URL, and exactly one handover line, marked ready, with the
    // buffer at 0.75 or more once streamUrl returns.
    EXPECT_EQ(log.linesStartingWith("[streammon][FEEDER] started url=" + *url).size(), 1);
    const QStringList opened = log.linesStartingWith("[streammon][PLAYER_OPEN] feeder stopped, player takes url rate=");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].contains(" state=ready")) << opened[0].toStdString();
    EXPECT_GE(state->buffer(), 0.75);

    // EXPECT_TRUE on == reports a mismatch without printing both bodies.
    const Fetched whole = fetch(*url);
    EXPECT_TRUE(whole.body == release.data("movie.mkv").toStdString());
}

TEST_F(BuiltinRoadTest, SeveralVideoFilesAskForAnEpisodeAndStreamTheChosenOne)
{
    // Three 1 MiB episodes and a text file. The labels check below expects exactly three rows, so
    // the text file gets none.
    LocalRelease release("Show.S01", {{"Show.S01E01.mkv", 1 << 20}, {"Show.S01E02.mkv", 1 << 20},
                                      {"Show.S01E03.mkv", 1 << 20}, {"notes.txt", 4096}});
    VariantsScreenState* state = makeState();
    QVariantList seen;
    // Row 1 is the second episode, whose bytes the fetch at the end must return.
    answerDialog(state, 1, &seen);
    bool overlayOffWhileChoosing = false;
    // Keeps the preparing state seen at the latest change that showed episodes, so it must be off
    // while the dialog is open.
    QObject::connect(state, &VariantsScreenState::stateChanged, state, [&] {
        if (!state->episodes().isEmpty())
            overlayOffWhileChoosing = !state->preparing();
    });

    const std::optional<QString> url = awaitTask(state->builtinWatch()->streamUrl(release.magnet()), 30s);
    ASSERT_TRUE(url);
    QStringList labels;
    for (const QVariant& row : seen)
        labels << row.toMap().value("label").toString() + " | " + row.toMap().value("size").toString();
    // Each 1 << 20 byte file shows as 1.0 MB, and each label ends with the record's title.
    EXPECT_EQ(labels, (QStringList{"Серия 1 (S01E01) - Шоу | 1.0 MB", "Серия 2 (S01E02) - Шоу | 1.0 MB",
                                   "Серия 3 (S01E03) - Шоу | 1.0 MB"}));
    EXPECT_TRUE(overlayOffWhileChoosing);
    EXPECT_TRUE(state->preparing());
    EXPECT_TRUE(state->episodes().isEmpty());
    const Fetched whole = fetch(*url);
    EXPECT_TRUE(whole.body == release.data("Show.S01E02.mkv").toStdString());
}

TEST_F(BuiltinRoadTest, EveryEpisodePlaysToItsEndInOrderAndOutOfOrder)
{
    // A series of short episodes. Each one is read to its end before the next is chosen, as
    // a player does: the torrent then has every byte it wants, libtorrent calls it finished
    // and lets its seeds go, and the next episode needs them back. The second run chooses
    // each episode on a new screen, as after Back and Watch again.
    const struct {
        // newScreenEach makes a new screen state for every episode. Otherwise one state serves the
        // whole run.
        const char* season;
        QList<int> order;
        bool newScreenEach;
    } runs[] = {
        {"S01", {1, 2, 3}, false},
        {"S02", {3, 1, 2}, true},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.season);
        const QString folder = QStringLiteral("Show.%1").arg(run.season);
        QList<QPair<QString, int>> files;
        // Episodes 1 to 3 are 307000, 314000 and 321000 bytes, so each file differs in length as
        // well as content. The readme is the extra non-video file.
        for (int episode = 1; episode <= 3; ++episode)
            files.append({QStringLiteral("Show.%1E0%2.mkv").arg(run.season).arg(episode), 300000 + episode * 7000});
        files.append({QStringLiteral("readme.txt"), 100});
        // 512 << 10 limits the seeder to 512 KiB per second.
        LocalRelease release(folder, files, 512 << 10);
        VariantsScreenState* state = nullptr;
        for (int episode : run.order) {
            const QString name = QStringLiteral("Show.%1E0%2.mkv").arg(run.season).arg(episode);
            SCOPED_TRACE(name.toStdString());
            if (!state || run.newScreenEach)
                state = makeState();
            // The handler removes itself once it has chosen, so each pass of the loop sets a new
            // one for its episode.
            chooseNext(state, QStringLiteral("Серия %1 ").arg(episode));
            // Cleared so that the size check below counts only this watch's hand-off.
            m_launcher.opened.clear();
            awaitTask(state->watch(release.magnet()), 60s);
            ASSERT_EQ(m_launcher.opened.size(), 1);
            const QString url = m_launcher.opened.front();
            ASSERT_TRUE(url.startsWith("http://127.0.0.1:")) << url.toStdString();
            ASSERT_TRUE(fetch(url).body == release.data(name).toStdString());
            // The player plays on: the torrent is finished, has let its seeds go and is quiet,
            // so its feed has nothing new to say.
            const int torrentId = *state->builtinWatch()->torrentId();
            // Waits until the engine reports the torrent seeding, with no peers and no download
            // rate, before the next episode needs the seeds back.
            ASSERT_TRUE(awaitTorrent(torrentId, [](const TorrentSnapshot& t) {
                return t.state == TorrentState::Seeding && t.peers == 0 && t.downloadRate == 0;
            }));
        }
    }
}

TEST_F(BuiltinRoadTest, CancellingTheDialogKeepsTheTorrentAndStartsNoStream)
{
    LocalRelease release("Show.S01", {{"a.S01E01.mp4", 256 << 10}, {"a.S01E02.AVI", 256 << 10}});
    VariantsScreenState* state = makeState();
    QVariantList seen;
    answerDialog(state, -1, &seen);

    EXPECT_FALSE(awaitTask(state->builtinWatch()->streamUrl(release.magnet()), 30s));
    // Both files, .mp4 and upper-case .AVI, appear as rows.
    EXPECT_EQ(seen.size(), 2);
    // After the cancel, preparing is off, the torrent and its two files stay in the engine, no
    // stream has started and nothing was opened.
    EXPECT_FALSE(state->preparing());
    ASSERT_TRUE(state->builtinWatch()->torrentId());
    EXPECT_FALSE(state->builtinWatch()->streamId());
    EXPECT_EQ(m_engine.listFiles(*state->builtinWatch()->torrentId()).size(), 2);
    EXPECT_TRUE(m_launcher.opened.isEmpty());
}

TEST_F(BuiltinRoadTest, WatchAgainReusesTheTorrentAndAnotherMagnetReplacesIt)
{
    LocalRelease first({}, {{"first.mkv", 1 << 20}});
    LocalRelease second({}, {{"second.mp4", 1 << 20}});
    LogCapture log;
    VariantsScreenState* state = makeState();

    const auto firstUrl = awaitTask(state->builtinWatch()->streamUrl(first.magnet()), 30s);
    ASSERT_TRUE(firstUrl);
    const int firstTorrent = *state->builtinWatch()->torrentId();
    const int firstStream = *state->builtinWatch()->streamId();

    // The same magnet link: the reuse line, no new torrent, a new stream.
    const auto againUrl = awaitTask(state->builtinWatch()->streamUrl(first.magnet()), 30s);
    ASSERT_TRUE(againUrl);
    // The joined lines must be exactly one reuse line, naming the first torrent's id.
    EXPECT_EQ(log.linesStartingWith("[watch] torrent reuses id=").join('\n'),
              QStringLiteral("[watch] torrent reuses id=%1 (нет рестарта)").arg(firstTorrent));
    EXPECT_EQ(*state->builtinWatch()->torrentId(), firstTorrent);
    // The same torrent gets a new stream id on each call.
    EXPECT_NE(*state->builtinWatch()->streamId(), firstStream);

    // Another variant: the previous stream ends and the previous torrent goes.
    const int secondStream = *state->builtinWatch()->streamId();
    const auto secondUrl = awaitTask(state->builtinWatch()->streamUrl(second.magnet()), 30s);
    ASSERT_TRUE(secondUrl);
    EXPECT_NE(*state->builtinWatch()->torrentId(), firstTorrent);
    EXPECT_TRUE(m_engine.listFiles(firstTorrent).isEmpty());
    // The stream's end and the torrent's removal reach the feeds later, hence the wait. After that
    // the old URL must no longer answer 200.
    EXPECT_TRUE(waitUntil([&] { return !m_streams.contains(secondStream) && !m_torrents.contains(firstTorrent); }));
    EXPECT_NE(fetch(*againUrl).status, 200);
    EXPECT_TRUE(fetch(*secondUrl).body == second.data("second.mp4").toStdString());
}

TEST_F(BuiltinRoadTest, AStreamThatNeverGetsReadyIsHandedOverAtTheLimit)
{
    // A slow seeder, stopped once the metadata is in: what the fetch before the stream got
    // by then is far from what the stream needs, and nothing more comes.
    LocalRelease release({}, {{"stuck.mkv", 4 << 20}}, 16 << 10);
    LogCapture log;
    // The seeder above sends 16 << 10, that is 16 KiB per second, for a 4 MiB file. A 1.5 s
    // handover limit is set here, before makeState copies the timings.
    m_timings.limit = 1500ms;
    VariantsScreenState* state = makeState();
    // Metadata comes first, then the seeder stops, then the stream starts, so the stream has no
    // way to get ready.
    const int torrentId = awaitTask(state->builtinWatch()->addAndMetadata(release.magnet()), 30s);
    release.seeder().stop();
    const QString url = awaitTask(state->builtinWatch()->startAndWait(torrentId, -1), 30s);
    EXPECT_FALSE(url.isEmpty());
    EXPECT_TRUE(url.startsWith("http://127.0.0.1:"));
    // There is no PLAYER_OPEN line, unlike the ready handover in the first test, yet a local URL
    // is still returned.
    EXPECT_TRUE(log.linesStartingWith("[streammon][PLAYER_OPEN]").isEmpty());
}

TEST_F(BuiltinRoadTest, AStreamThatGetsNoDataSaysSoAndIsStillHandedOverAtTheLimit)
{
    // As above: nothing more comes once the seeder has stopped.
    LocalRelease release({}, {{"stuck.mkv", 4 << 20}}, 16 << 10);
    LogCapture log;
    m_timings.monitor = 50ms;
    // The monitor ticks every 50 ms, and the limit of 4 s leaves room for the stall text to
    // appear.
    m_timings.limit = 4s;
    VariantsScreenState* state = makeState();
    QStringList said;
    // Appends stallText only when it differs from the last entry, so said lists each distinct text
    // in the order shown.
    QObject::connect(state, &VariantsScreenState::stateChanged, state, [state, &said] {
        if (said.isEmpty() || said.back() != state->stallText())
            said << state->stallText();
    });
    const int torrentId = awaitTask(state->builtinWatch()->addAndMetadata(release.magnet()), 30s);
    release.seeder().stop();
    const QString url = awaitTask(state->builtinWatch()->startAndWait(torrentId, -1), 30s);
    EXPECT_TRUE(url.startsWith("http://127.0.0.1:"));
    // The overlay said so once fifteen monitor ticks had passed without data, counted on,
    // and is quiet again once the stream goes to the player.
    ASSERT_GE(said.size(), 3);
    // The text starts empty, then counts on from 15 to 16 seconds. The log's STALL line appears
    // once, at 15 s.
    EXPECT_EQ(said[0], "");
    EXPECT_EQ(said[1], "Раздача не отдаёт данные уже 15 с");
    EXPECT_EQ(said[2], "Раздача не отдаёт данные уже 16 с");
    EXPECT_EQ(said.back(), "");
    EXPECT_EQ(log.linesStartingWith("[streammon][STALL] no data for 15s").size(), 1);
}

TEST_F(BuiltinRoadTest, NoMetadataInTimeFailsAndKeepsTheTorrent)
{
    // A seeder that shares nothing: the peer answers, the metadata never comes.
    LoopbackSeeder silent(SeederOptions{});
    // x.pe points the engine straight at the silent seeder's port. The info hash is a fixed value
    // that seeder does not share.
    const QString magnet = QStringLiteral("magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&x.pe=127.0.0.1:%1")
                               .arg(silent.ports().front());
    // A 700 ms metadata limit makes the wait fail fast. The expected error text checked below is
    // fixed.
    m_timings.metadataLimit = 700ms;
    VariantsScreenState* state = makeState();
    try {
        awaitTask(state->builtinWatch()->addAndMetadata(magnet), 30s);
        ADD_FAILURE() << "no failure";
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), "раздача не отвечает (60с)");
    }
    ASSERT_TRUE(state->builtinWatch()->torrentId());
    EXPECT_EQ(state->builtinWatch()->magnet(), magnet);
    // The torrent is kept: it is already in the feed, or appears there within the wait.
    EXPECT_TRUE(m_torrents.contains(*state->builtinWatch()->torrentId()) || waitUntil([&] { return m_torrents.contains(*state->builtinWatch()->torrentId()); }));
}

TEST_F(BuiltinRoadTest, ABrokenMagnetFailsWithTheEnginesMessageAndLeavesNothing)
{
    LocalRelease release({}, {{"movie.mkv", 256 << 10}});
    VariantsScreenState* state = makeState();
    ASSERT_TRUE(awaitTask(state->builtinWatch()->streamUrl(release.magnet()), 30s));
    const int previous = *state->builtinWatch()->torrentId();
    try {
        // "nothex" is not a valid info hash. The engine's error is passed through and must not be
        // empty.
        awaitTask(state->builtinWatch()->streamUrl(QStringLiteral("magnet:?xt=urn:btih:nothex")), 30s);
        ADD_FAILURE() << "no failure";
    } catch (const EngineError& e) {
        EXPECT_STRNE(e.what(), "");
    }
    // The failed add clears both ids, and the previous torrent is gone from the engine as well.
    EXPECT_FALSE(state->builtinWatch()->torrentId());
    EXPECT_FALSE(state->builtinWatch()->streamId());
    EXPECT_TRUE(m_engine.listFiles(previous).isEmpty());
}

TEST_F(BuiltinRoadTest, WatchHandsTheStreamUrlToTheLauncherAndTheTorrentStays)
{
    LocalRelease release({}, {{"movie.mkv", 1 << 20}});
    VariantsScreenState* state = makeState();
    // watch() runs the whole road and hands the URL to the launcher. Preparing is off once it
    // returns.
    awaitTask(state->watch(release.magnet()), 30s);
    ASSERT_EQ(m_launcher.opened.size(), 1);
    EXPECT_TRUE(m_launcher.opened[0].startsWith("http://127.0.0.1:"));
    EXPECT_FALSE(state->preparing());
    const int torrentId = *state->builtinWatch()->torrentId();
    // The player reads the whole file from the start while the engine keeps the stream.
    EXPECT_TRUE(fetch(m_launcher.opened[0]).body == release.data("movie.mkv").toStdString());
    // The torrent is still in the feed after the player has read the whole file.
    EXPECT_TRUE(m_torrents.contains(torrentId));
}

TEST_F(BuiltinRoadTest, TheInAppPlayerShowsWhichPartsOfTheStreamTheEngineHolds)
{
    LocalRelease release({}, {{"movie.mkv", 2 << 20}});
    // With builtinPlayer true, the screen emits playerRequested and the launcher is not used.
    VariantsScreenState* state = makeState("Шоу", true);
    std::unique_ptr<PlayerScreenState> player;
    // The test holds the shown player until dispose(), which deletes it, hence the release() at
    // the end.
    QObject::connect(state, &VariantsScreenState::playerRequested, state,
                     [&](PlayerScreenState* shown) { player.reset(shown); });
    awaitTask(state->watch(release.magnet()), 30s);
    ASSERT_TRUE(player);
    EXPECT_TRUE(m_launcher.opened.isEmpty());
    // The whole file arrives from the loopback swarm: the bar ends with one range over all of it.
    const QVariantList whole{QVariantMap{{"from", 0.0}, {"to", 1.0}}};
    // heldRanges is a list of from/to fractions of the file. Once every byte is held, it is one
    // range from 0.0 to 1.0. On failure the current ranges are printed as JSON.
    EXPECT_TRUE(test::waitUntil([&] { return player->heldRanges() == whole; }))
        << QJsonDocument::fromVariant(player->heldRanges()).toJson().toStdString();
    player->dispose();
    player.release();   // dispose() deletes it
}

TEST_F(BuiltinRoadTest, LeavingDuringTheMetadataWaitEndsQuietlyAndKeepsTheTorrent)
{
    // A peer that never sends metadata, so watch() is still waiting when dispose() fires after 300
    // ms.
    LoopbackSeeder silent(SeederOptions{});
    const QString magnet = QStringLiteral("magnet:?xt=urn:btih:89abcdef0123456789abcdef0123456789abcdef&x.pe=127.0.0.1:%1")
                               .arg(silent.ports().front());
    VariantsDeps deps;
    deps.store = m_store.get();
    deps.engine = &m_engine;
    deps.launcher = &m_launcher;
    deps.timings = m_timings;
    // Owned by itself once disposed, as on screen.
    QPointer<VariantsScreenState> state = new VariantsScreenState(recordTitled("Шоу"), deps);
    QTimer::singleShot(300, state, [state] { state->dispose(); });
    awaitTask(state->watch(magnet), 30s);
    EXPECT_TRUE(m_launcher.opened.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return state.isNull(); }));
    // Exactly one torrent is left in the feed after the screen has gone.
    EXPECT_TRUE(waitUntil([&] { return m_torrents.size() == 1; }));
}

} // namespace
} // namespace velmor::test
