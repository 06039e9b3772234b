#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QUrl>

#include "player/demo_clip.h"
#include "player/mpv_player.h"
#include "support/wait_until.h"

namespace velmor::test {

// A real libmpv player without sound or picture output (decoding still runs), and the
// demo's clips.
class PlayerFixture : public ::testing::Test {
protected:
    static constexpr auto bound = std::chrono::seconds(60);

    void SetUp() override
    {
        player = std::make_unique<MpvPlayer>(MpvPlayer::Options{.video = false, .audio = false});
        ASSERT_TRUE(player->isValid());
    }

    // Opens a demo clip paused at `start` and waits until mpv has it open there.
    void openPaused(const QString& clipName, double start = 0)
    {
        const QString path = demoClip(clipName);
        ASSERT_FALSE(path.isEmpty()) << "no demo clip " << clipName.toStdString();
        player->setPaused(true);
        player->load(QUrl::fromLocalFile(path), start);
        ASSERT_TRUE(waitUntil([&] { return player->duration() > 0 && player->position() >= start; }, bound));
    }

    std::unique_ptr<MpvPlayer> player;
};

} // namespace velmor::test
