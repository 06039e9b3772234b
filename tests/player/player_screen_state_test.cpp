/*
 * Tests PlayerScreenState, which joins a player, its controls, a ResumeStore and an episode list,
 * without a view. The fixture builds a request on the 150 s demo clip under a fixed hash and file
 * index 2, and each test calls start() itself. The tests cover saving on pause, on leaving and on
 * a timer, the resume question and its answers, when no question is asked, clearing the entry at
 * the end, held ranges and failures from an engine stream feed, and the next-episode countdown.
 * Screens are disposed and deferred deletes are flushed between cases, so nothing from one screen
 * reaches the next.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/preference_store.h"
#include "player/demo_clip.h"
#include "services/resume_store.h"
#include "support/manual_clock.h"
#include "support/scripted_engine.h"
#include "support/wait_until.h"
#include "ui/player_screen_state.h"
#include "ui/player_stream_feed.h"

namespace velmor {
namespace {

using test::waitUntil;
constexpr auto bound = std::chrono::seconds(60);

// The player screen's state on the 150 s demo clip, with a preference store in a temporary
// folder. No view: the test calls start() as the video item would.
class PlayerScreenStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<PreferenceStore>(dir.filePath("prefs.ini"));
        resume = std::make_unique<ResumeStore>(store.get());
        clip = test::demoClip(QStringLiteral("velmor-demo-life-240p.mkv"));
        ASSERT_FALSE(clip.isEmpty());
    }
    // dispose() runs while the stores still exist, and then pending deferred deletes are carried
    // out right away.
    void TearDown() override
    {
        if (state)
            state->dispose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The request's key is the hash with file index 2, the label "Файл 1" and a record holding the
    // title, which the save test reads back. The player is paused right away.
    PlayerScreenState& open(QVariantList episodes = {})
    {
        PlayRequest request{QUrl::fromLocalFile(clip), QStringLiteral("Жизнь"), std::move(episodes),
                            ResumeKey{hash, 2, "Файл 1", {{"title", "Жизнь"}}}};
        state = new PlayerScreenState(std::move(request), resume.get(), {.video = false, .audio = false});
        state->player()->setPaused(true);
        return *state;
    }

    void store75Seconds()
    {
        ResumeEntry stopped;
        stopped.infoHash = hash;
        stopped.fileIndex = 2;
        stopped.position = 75;
        stopped.duration = 150;
        resume->save(stopped);
    }

    // True once a duration is known and the position is within 1 s of seconds, waiting at most 60
    // s.
    bool loadedAt(double seconds)
    {
        return waitUntil([&] { return state->player()->duration() > 0 && std::abs(state->player()->position() - seconds) < 1; }, bound);
    }

    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<ResumeStore> resume;
    QString clip;
    const std::string hash = std::string(40, 'c');
    PlayerScreenState* state = nullptr;
};

TEST_F(PlayerScreenStateTest, ThePositionIsKeptOnAPauseAndWhenLeaving)
{
    PlayerScreenState& screen = open();
    EXPECT_FALSE(screen.asking());
    screen.start();
    ASSERT_TRUE(loadedAt(0));
    screen.player()->seekTo(30);
    ASSERT_TRUE(loadedAt(30));
    // Select from a pause plays; Select again pauses and saves.
    screen.keyPressed(Qt::Key_Return, false);
    screen.keyPressed(Qt::Key_Return, false);
    ASSERT_TRUE(waitUntil([&] { return resume->read().find(hash, 2) != nullptr; }, bound));
    // The saved entry must carry the key's label and record as well as the position and duration.
    const ResumeEntry saved = *resume->read().find(hash, 2);
    EXPECT_NEAR(saved.position, 30, 2);
    EXPECT_NEAR(saved.duration, 150, 1);
    EXPECT_EQ(saved.label, "Файл 1");
    EXPECT_EQ(saved.record["title"], "Жизнь");

    screen.player()->seekTo(50);
    ASSERT_TRUE(loadedAt(50));
    QSignalSpy closing(&screen, &PlayerScreenState::closeRequested);
    // Escape asks to close at once, but the 50 s position is checked only after dispose() has run.
    screen.keyPressed(Qt::Key_Escape, false);
    EXPECT_EQ(closing.size(), 1);
    screen.dispose();
    state = nullptr;
    EXPECT_NEAR(resume->read().find(hash, 2)->position, 50, 1);
}

TEST_F(PlayerScreenStateTest, PositionsAreSavedWhilePlaying)
{
    PlayerScreenState& screen = open();
    // With a 200 ms interval and no key pressed, only the timed save can bring the stored position
    // to 39 s or more.
    screen.setSaveInterval(std::chrono::milliseconds(200));
    screen.start();
    ASSERT_TRUE(loadedAt(0));
    screen.player()->seekTo(40);
    ASSERT_TRUE(waitUntil([&] {
        const ResumeList list = resume->read();
        return list.find(hash, 2) && list.find(hash, 2)->position >= 39;
    }, bound));
}

TEST_F(PlayerScreenStateTest, AStoredPositionIsOfferedAndEitherAnswerPlays)
{
    struct Case { const char* name; std::vector<int> keys; double start; };
    // Продолжить has focus first (index 0). Right moves to Сначала, and Down followed by Up comes
    // back to Продолжить.
    const Case cases[] = {
        {"Продолжить (focused first)", {Qt::Key_Return}, 75},
        {"Сначала", {Qt::Key_Right, Qt::Key_Return}, 0},
        {"down, up and back to Продолжить", {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, 75},
    };
    for (const Case& c : cases) {
        store75Seconds();
        PlayerScreenState& screen = open();
        ASSERT_TRUE(screen.asking()) << c.name;
        // The stored 75 s is shown as 1:15.
        EXPECT_EQ(screen.resumeText(), "Продолжить с 1:15") << c.name;
        EXPECT_EQ(screen.questionIndex(), 0) << c.name;
        // The answer decides where the file opens, at 75 s or at 0, and start() alone shows no OSD
        // while the question is open.
        screen.start();   // nothing opens before the answer
        EXPECT_FALSE(screen.controls()->osdVisible()) << c.name;
        for (int key : c.keys)
            screen.keyPressed(key, false);
        EXPECT_FALSE(screen.asking()) << c.name;
        EXPECT_TRUE(loadedAt(c.start)) << c.name << " at " << screen.player()->position();
        screen.dispose();
        state = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(PlayerScreenStateTest, NoQuestionForAFinishedOrUnreadableOrShortPosition)
{
    // 59 s is one second under a minute. The other cases put a list or text that is not JSON under
    // the key, or store an entry for file 3 instead of file 2.
    ResumeEntry early{hash, 2, 59, 150, 0, "", {}};
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"under a minute", [&] { resume->save(early); }},
        {"a list under the key", [&] { store->writeStringList(ResumeStore::key, {"[]", "x"}); }},
        {"not JSON", [&] { store->writeString(ResumeStore::key, "{{{"); }},
        {"another file of the release", [&] { ResumeEntry other{hash, 3, 75, 150, 0, "", {}}; resume->save(other); }},
    };
    for (const auto& [name, prepare] : cases) {
        // The key is removed first, so only prepare() decides what the store holds.
        store->remove(ResumeStore::key);
        prepare();
        PlayerScreenState& screen = open();
        EXPECT_FALSE(screen.asking()) << name;
        screen.dispose();
        state = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(PlayerScreenStateTest, WatchingToTheEndClearsThePosition)
{
    store75Seconds();
    PlayerScreenState& screen = open();
    // Return answers Продолжить before start(), so the clip opens at 75 s. Seeking to 149 of 150 s
    // then brings the end within about a second.
    screen.keyPressed(Qt::Key_Return, false);
    screen.start();
    ASSERT_TRUE(loadedAt(75));
    screen.player()->seekTo(149);
    screen.player()->setPaused(false);
    ASSERT_TRUE(waitUntil([&] { return screen.player()->atEnd(); }, bound));
    // Reaching the end removes the entry for this hash and file 2.
    EXPECT_TRUE(waitUntil([&] { return resume->read().find(hash, 2) == nullptr; }, bound));
}

TEST_F(PlayerScreenStateTest, TheEnginesStreamDrawsItsHeldPartsAndABrokenStreamShowsItsFailure)
{
    test::ScriptedEngine engine;
    // Two streams come from the scripted engine. The screen's feed is built on the one with id
    // played.
    const int other = engine.streamFile(0, 0, 0).id;
    const int played = engine.streamFile(0, 1, 0).id;
    PlayerScreenState& screen = open();
    const auto range = [](double from, double to) { return QVariant(QVariantMap{{"from", from}, {"to", to}}); };
    // The feed speaks only on a change: the screen starts from the snapshot so far.
    StreamSnapshot stream;
    stream.id = played;
    stream.state = StreamState::Ready;
    stream.fileSize = 1000;
    stream.heldRanges = {{0, 100}};
    new PlayerStreamFeed(engine, stream, screen);
    // Held byte ranges are divided by fileSize: 0 to 100 of 1000 becomes 0 to 0.1.
    EXPECT_EQ(screen.heldRanges(), (QVariantList{range(0, 0.1)}));

    stream.heldRanges = {{0, 250}, {500, 1000}};
    engine.feedStream(stream);
    // 0–250 and 500–1000 of 1000 become 0–0.25 and 0.5–1.
    EXPECT_EQ(screen.heldRanges(), (QVariantList{range(0, 0.25), range(0.5, 1)}));

    StreamSnapshot another = stream;
    another.id = other;
    another.heldRanges = {{0, 10}};
    // A snapshot with another id, even one in Error, changes neither the ranges nor the error
    // text.
    another.state = StreamState::Error;
    engine.feedStream(another);
    EXPECT_EQ(screen.heldRanges(), (QVariantList{range(0, 0.25), range(0.5, 1)})) << "another stream's parts";
    EXPECT_TRUE(screen.controls()->errorText().isEmpty()) << "another stream's failure";

    stream.state = StreamState::Error;
    // Error on the played stream shows streamFailedText in the controls.
    engine.feedStream(stream);
    EXPECT_EQ(screen.controls()->errorText(), PlayerStreamFeed::streamFailedText);
    // The failure's "Назад" leaves the player.
    QSignalSpy closing(&screen, &PlayerScreenState::closeRequested);
    screen.keyPressed(Qt::Key_Return, false);
    EXPECT_EQ(closing.count(), 1);
}

// Builds count rows labelled Серия 1 to Серия count, with only the row at playing marked selected.
QVariantList episodes(int count, int playing)
{
    QVariantList list;
    for (int i = 0; i < count; ++i)
        list.append(QVariantMap{{"label", QStringLiteral("Серия %1").arg(i + 1)}, {"selected", i == playing}});
    return list;
}

TEST_F(PlayerScreenStateTest, TheEndOfAnEpisodeOffersTheNextOne)
{
    struct Case {
        const char* name;
        QVariantList episodes;
        bool offered;
        std::function<void(PlayerScreenState&, test::ManualClock&)> answer;
        int chosen;   // -1: none, and the player stays
    };
    // With the first of three playing, the next one is row 1. With the second playing, Select
    // picks row 2. When the last of two is playing or the list is empty, nothing is offered. The
    // 30 s advances check that a dismissed or absent offer never fires.
    const Case cases[] = {
        {"the countdown runs out", episodes(3, 0), true, [](auto&, auto& clock) { clock.advance(std::chrono::seconds(10)); }, 1},
        {"Select plays it now", episodes(3, 1), true, [](auto& s, auto&) { s.keyPressed(Qt::Key_Return, false); }, 2},
        {"Back stays", episodes(3, 0), true, [](auto& s, auto& clock) {
             s.keyPressed(Qt::Key_Escape, false);
             clock.advance(std::chrono::seconds(30));
         }, -1},
        {"the last episode", episodes(2, 1), false, [](auto&, auto& clock) { clock.advance(std::chrono::seconds(30)); }, -1},
        {"a single file", {}, false, [](auto&, auto& clock) { clock.advance(std::chrono::seconds(30)); }, -1},
    };
    for (const Case& c : cases) {
        test::ManualClock clock;
        PlayerScreenState& screen = open(c.episodes);
        // The countdown reads the manual clock, so only clock.advance moves it.
        screen.setClock(clock);
        QSignalSpy chosen(&screen, &PlayerScreenState::episodeChosen);
        QSignalSpy closing(&screen, &PlayerScreenState::closeRequested);
        screen.start();
        ASSERT_TRUE(loadedAt(0)) << c.name;
        screen.player()->seekTo(149);
        screen.player()->setPaused(false);
        ASSERT_TRUE(waitUntil([&] { return screen.player()->atEnd(); }, bound)) << c.name;
        EXPECT_EQ(screen.nextEpisode()->open(), c.offered) << c.name;
        if (c.offered) {
            EXPECT_EQ(screen.nextEpisode()->text(), QStringLiteral("Следующая серия через 10 с")) << c.name;
            // The offered label is the chosen row's. In the Back case, which chooses nothing, it
            // is row 1, because row 0 is playing.
            EXPECT_EQ(screen.nextEpisode()->episode(), c.episodes[c.chosen >= 0 ? c.chosen : 1].toMap()["label"]) << c.name;
        }
        c.answer(screen, clock);
        // Every answer closes the offer. A chosen episode also asks once to close the screen, and
        // the other answers ask for neither.
        EXPECT_FALSE(screen.nextEpisode()->open()) << c.name;
        if (c.chosen >= 0) {
            ASSERT_EQ(chosen.size(), 1) << c.name;
            EXPECT_EQ(chosen.at(0).at(0).toInt(), c.chosen) << c.name;
            EXPECT_EQ(closing.size(), 1) << c.name;
        } else {
            EXPECT_EQ(chosen.size(), 0) << c.name;
            EXPECT_EQ(closing.size(), 0) << c.name;
        }
        screen.dispose();
        state = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace velmor
