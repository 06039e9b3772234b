/*
 * Tests PlayerState, the remote-key handling of the player's controls, on a real player from
 * PlayerFixture. It covers Select toggling pause and the OSD timing out, Left and Right seeks
 * including a held key, the row of Аудио, Субтитры and Серии buttons with their lists, and leaving
 * from a failure. The fixture's clock returns its own now field, so held-key step intervals pass
 * only when a test moves now.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "player/player_fixture.h"
#include "player/player_state.h"

namespace velmor {
namespace {

using Key = PlayerState::Key;
using test::waitUntil;

class PlayerStateTest : public test::PlayerFixture {
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        state = std::make_unique<PlayerState>(player.get());
        state->setClock([this] { return now; });
    }

    // A press and a release without repeat, as one tap would send.
    void tap(Key key)
    {
        state->press(key, false);
        state->release(key, false);
    }

    bool positionNear(double seconds)
    {
        return waitUntil([&] { return std::abs(player->position() - seconds) < 0.5; }, bound);
    }

    QStringList listLabels() const
    {
        QStringList labels;
        for (const QVariant& row : state->listRows())
            labels << row.toMap().value("label").toString();
        return labels;
    }

    int64_t now = 0;
    std::unique_ptr<PlayerState> state;
};

TEST_F(PlayerStateTest, SelectPausesAndPlaysAndTheOsdHidesWhenNoKeyComes)
{
    openPaused(QStringLiteral("velmor-demo-table-360p.mp4"));
    state->setOsdTimeout(std::chrono::milliseconds(300));
    QSignalSpy toggles(state.get(), &PlayerState::pauseToggled);
    EXPECT_FALSE(state->osdVisible());

    // The first Select both shows the OSD and starts playback. pauseToggled carries the new paused
    // state: false, then true.
    tap(Key::Select);
    EXPECT_TRUE(state->osdVisible());
    ASSERT_TRUE(waitUntil([&] { return !player->paused(); }, bound));
    tap(Key::Select);
    ASSERT_TRUE(waitUntil([&] { return player->paused(); }, bound));
    ASSERT_EQ(toggles.size(), 2);
    EXPECT_FALSE(toggles[0][0].toBool());
    EXPECT_TRUE(toggles[1][0].toBool());

    // With a 300 ms timeout and no further key the OSD hides, and focus is back on the bar.
    EXPECT_TRUE(waitUntil([&] { return !state->osdVisible(); }, bound));
    EXPECT_EQ(state->focusArea(), "bar");
}

TEST_F(PlayerStateTest, LeftAndRightMoveTenSecondsAndAHeldKeyShowsItsTarget)
{
    openPaused(QStringLiteral("velmor-demo-table-720p.mkv"), 2);
    // From 2 s, a tap goes to 12.
    tap(Key::Right);
    EXPECT_TRUE(state->osdVisible());
    ASSERT_TRUE(positionNear(12)) << player->position();
    // A tap right after another counts from the first one's target, even before mpv is there.
    tap(Key::Left);
    tap(Key::Left);
    ASSERT_TRUE(positionNear(0)) << player->position();

    // The press from 0 shows 0:10. Moving now by one step interval lets the repeat count, so it
    // shows 0:20.
    state->press(Key::Right, false);
    EXPECT_TRUE(state->seeking());
    EXPECT_EQ(state->seekTargetText(), "0:10");
    now += HeldSeek::stepIntervalMs;
    state->press(Key::Right, true);
    EXPECT_EQ(state->seekTargetText(), "0:20");
    // The target is shown until the key is up; mpv has not moved.
    EXPECT_LT(player->position(), 1);
    state->release(Key::Right, false);
    EXPECT_FALSE(state->seeking());
    EXPECT_TRUE(positionNear(player->duration())) << player->position();
}

TEST_F(PlayerStateTest, UpAndDownReachTheRowWhoseListsShowTracksAndEpisodes)
{
    openPaused(QStringLiteral("velmor-demo-table-360p.mp4"));
    QSignalSpy episodes(state.get(), &PlayerState::episodeChosen);
    QSignalSpy leave(state.get(), &PlayerState::leaveRequested);
    EXPECT_EQ(state->rowButtons(), QStringList({"Аудио", "Субтитры"}));
    state->setEpisodes({QVariantMap{{"label", "Серия 1"}, {"selected", true}},
                        QVariantMap{{"label", "Серия 2"}, {"selected", false}}});
    EXPECT_EQ(state->rowButtons(), QStringList({"Аудио", "Субтитры", "Серии"}));

    tap(Key::Down);   // the first key only shows the OSD
    EXPECT_EQ(state->focusArea(), "bar");
    tap(Key::Down);
    EXPECT_EQ(state->focusArea(), "row");
    EXPECT_EQ(state->rowIndex(), 0);
    // Left on the first button keeps index 0 and does not wrap.
    tap(Key::Left);
    EXPECT_EQ(state->rowIndex(), 0);

    tap(Key::Select);
    EXPECT_EQ(state->openList(), "audio");
    // The clip has one audio track, and it is listed as selected.
    ASSERT_EQ(state->listRows().size(), 1);
    EXPECT_TRUE(state->listRows()[0].toMap().value("selected").toBool());
    // Back closes the list without asking to leave.
    tap(Key::Back);
    EXPECT_EQ(state->openList(), "");
    EXPECT_EQ(leave.size(), 0);

    tap(Key::Right);
    tap(Key::Select);
    EXPECT_EQ(state->openList(), "sub");
    // With no subtitle tracks the list holds only Выключены, and Select on it closes the list.
    EXPECT_EQ(listLabels(), QStringList({"Выключены"}));
    tap(Key::Select);
    EXPECT_EQ(state->openList(), "");

    tap(Key::Right);
    tap(Key::Right);
    EXPECT_EQ(state->rowIndex(), 2);
    tap(Key::Select);
    EXPECT_EQ(state->openList(), "episodes");
    EXPECT_EQ(state->listIndex(), 0);
    // The episode list starts on the playing row 0. Two Downs end on row 1, the last of two.
    tap(Key::Down);
    tap(Key::Down);
    EXPECT_EQ(state->listIndex(), 1);
    tap(Key::Select);
    ASSERT_EQ(episodes.size(), 1);
    // Selecting row 1 emits episodeChosen with 1.
    EXPECT_EQ(episodes[0][0].toInt(), 1);

    // Up from the row moves focus back to the bar, where Back asks to leave.
    tap(Key::Up);
    EXPECT_EQ(state->focusArea(), "bar");
    tap(Key::Back);
    EXPECT_EQ(leave.size(), 1);
}

TEST_F(PlayerStateTest, AFailureShowsItsTextAndAnyKeyOfItLeaves)
{
    QSignalSpy leave(state.get(), &PlayerState::leaveRequested);
    player->load(QUrl(QStringLiteral("http://127.0.0.1:1/clip.mkv")));
    ASSERT_TRUE(waitUntil([&] { return !state->errorText().isEmpty(); }, bound));
    // On a failure Right does nothing, while Select leaves.
    tap(Key::Right);
    EXPECT_EQ(leave.size(), 0);
    tap(Key::Select);
    EXPECT_EQ(leave.size(), 1);
}

} // namespace
} // namespace velmor
