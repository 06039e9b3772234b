/*
 * Drives a real MpvPlayer through PlayerFixture on demo clips and on a local HTTP server. It
 * covers opening paused at a start time, playing, exact seeks, reaching the end, load failures
 * turned into failure texts, and a stream that stalls partway through the file. Each check polls
 * the player's reported state with a 60 s bound, because the state changes only after mpv reports
 * it.
 */
#include <gtest/gtest.h>

#include <mpv/client.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "player/player_fixture.h"
#include "player/player_state.h"
#include "support/http_test_server.h"

namespace velmor {
namespace {

using test::PlayerFixture;
using test::waitUntil;

using MpvPlayerTest = PlayerFixture;

TEST_F(MpvPlayerTest, PlaysADemoClipAndReportsItsTracksAndTime)
{
    openPaused(QStringLiteral("velmor-demo-table-360p.mp4"));
    // The 360p table clip is expected to last about 20 s.
    EXPECT_NEAR(player->duration(), 20, 0.5);
    EXPECT_TRUE(player->paused());
    QStringList types;
    for (const QVariant& track : player->tracks())
        types << track.toMap().value("type").toString();
    EXPECT_TRUE(types.contains("video")) << types.join(',').toStdString();
    EXPECT_TRUE(types.contains("audio")) << types.join(',').toStdString();

    player->setPaused(false);
    // setPaused only asks for the change, so the test first waits for paused() to turn false and
    // only then for the position to pass 0.5 s.
    ASSERT_TRUE(waitUntil([&] { return !player->paused(); }, PlayerFixture::bound));
    EXPECT_TRUE(waitUntil([&] { return player->position() > 0.5; }, PlayerFixture::bound));
}

TEST_F(MpvPlayerTest, StartsAtAGivenPositionAndSeeksExactly)
{
    openPaused(QStringLiteral("velmor-demo-table-720p.mkv"), 12);
    EXPECT_NEAR(player->position(), 12, 0.5);

    // The spy exists before seekTo, so the playbackRestarted signal from this seek cannot be
    // missed.
    QSignalSpy restarted(player.get(), &MpvPlayer::playbackRestarted);
    player->seekTo(4);
    // After the restart the position must come within 0.1 s of the requested 4 s, not merely near
    // it.
    ASSERT_TRUE(restarted.wait(60000));
    EXPECT_TRUE(waitUntil([&] { return std::abs(player->position() - 4) < 0.1; }, PlayerFixture::bound))
        << player->position();
}

TEST_F(MpvPlayerTest, TheEndIsReportedAndTheLastPictureStays)
{
    openPaused(QStringLiteral("velmor-demo-bars-480p.mp4"));
    // Starting half a second before the end makes the end come quickly. An empty errorText shows
    // that the end is not treated as a failure. A position above 14 s shows that the player stays
    // at the end instead of going back to the start.
    player->seekTo(player->duration() - 0.5);
    player->setPaused(false);
    ASSERT_TRUE(waitUntil([&] { return player->atEnd(); }, PlayerFixture::bound));
    EXPECT_TRUE(player->errorText().isEmpty());
    EXPECT_GT(player->position(), 14);
}

TEST_F(MpvPlayerTest, WhatCannotBePlayedFailsWithAReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile text(dir.filePath("readme.mkv"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The file holds 24 bytes × 200 = 4800 bytes of text under a .mkv name, so only its content
    // can make it unplayable.
    text.write(QByteArray("not a video, only words\n").repeated(200));
    text.close();
    test::HttpTestServer server;
    server.respondWith(404, "not here", "text/plain");

    // The expected texts come from failureText itself, so the cases check which mpv error each
    // source maps to, not the wording.
    const QString unreadable = MpvPlayer::failureText(MPV_ERROR_UNKNOWN_FORMAT);
    const QString unreachable = MpvPlayer::failureText(MPV_ERROR_LOADING_FAILED);
    const std::tuple<const char*, QUrl, QString> cases[] = {
        {"a file mpv cannot decode", QUrl::fromLocalFile(text.fileName()), unreadable},
        {"a 404", QUrl(QString::fromStdString(server.baseUrl() + "/stream/0/clip.mkv")), unreachable},
        {"a missing file", QUrl::fromLocalFile(dir.filePath("gone.mkv")), unreachable},
        {"a dead port", QUrl(QStringLiteral("http://127.0.0.1:1/clip.mkv")), unreachable},
    };
    for (const auto& [name, url, expected] : cases) {
        // Each case gets a fresh spy, so first() is this load's signal. Its first argument is the
        // text shown to the user, and its last argument must carry a non-empty detail.
        QSignalSpy failed(player.get(), &MpvPlayer::failed);
        player->load(url);
        ASSERT_TRUE(failed.wait(60000)) << name;
        EXPECT_EQ(failed.first().first().toString(), expected) << name;
        EXPECT_FALSE(failed.first().last().toString().isEmpty()) << name;
        EXPECT_EQ(player->errorText(), expected) << name;
    }
    // A good file after a failure plays and clears the failure.
    openPaused(QStringLiteral("velmor-demo-table-360p.mp4"));
    EXPECT_TRUE(player->errorText().isEmpty());
}

TEST_F(MpvPlayerTest, AStreamThatStallsShowsBufferingAndPlaysOnWhenDataComes)
{
    QFile clip(test::demoClip(QStringLiteral("velmor-demo-table-720p.mkv")));
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    const auto bytes = std::make_shared<QByteArray>(clip.readAll());
    const std::size_t size = bytes->size();
    // The server sends the first tenth (a second or two of playback) and the file's tail
    // (where players look for an index), then holds every read of the middle until released.
    const std::size_t stallFrom = size / 10;
    const std::size_t tailFrom = size - size / 10;
    test::HttpTestServer server;
    server.respond([&server, bytes, size, stallFrom, tailFrom](const test::HttpTestServer::Request&,
                                                               httplib::Response& res) {
        res.set_content_provider(size, "video/x-matroska",
                                 [&server, bytes, stallFrom, tailFrom](std::size_t offset, std::size_t length,
                                                                       httplib::DataSink& sink) {
            // Each read whose offset falls in the middle waits here until server.release(), so mpv
            // runs out of data instead of getting an error.
            if (offset >= stallFrom && offset < tailFrom)
                server.holdUntilReleased();
            // At most 64 KiB is written per call. Returning true keeps the provider going, so the
            // next call comes with a later offset.
            const std::size_t chunk = std::min<std::size_t>(length, 64 << 10);
            sink.write(bytes->constData() + offset, chunk);
            return true;
        });
    });
    // PlayerState is attached only to read the buffering text that the controls would show.
    PlayerState controls(player.get());

    player->load(QUrl(QString::fromStdString(server.baseUrl() + "/stream/0/clip.mkv")));
    ASSERT_TRUE(waitUntil([&] { return player->waitingForData(); }, PlayerFixture::bound));
    // While waiting, the text is "Буферизация: " followed by a percentage.
    EXPECT_TRUE(controls.bufferingText().startsWith(QStringLiteral("Буферизация: "))) << controls.bufferingText().toStdString();
    EXPECT_TRUE(controls.bufferingText().endsWith('%')) << controls.bufferingText().toStdString();
    const double stalledAt = player->position();

    server.release();
    // More than 2 s of progress past the stall point shows that the released data was played.
    // After that, buffering, its text and any error must all be cleared.
    ASSERT_TRUE(waitUntil([&] { return player->position() > stalledAt + 2; }, PlayerFixture::bound))
        << "stalled at " << stalledAt << ", now " << player->position();
    EXPECT_FALSE(player->waitingForData());
    EXPECT_TRUE(controls.bufferingText().isEmpty());
    EXPECT_TRUE(player->errorText().isEmpty());
}

} // namespace
} // namespace velmor
