// The pure rules of the built-in road: video files, episode labels, the "[streammon]" lines.
#include <gtest/gtest.h>

#include "ui/stream_road_rules.h"

namespace velmor {
namespace {

TEST(StreamRoadRules, VideoFilesKeepOrderAndIgnoreCase)
{
    const QList<TorrentFileEntry> files = {
        {0, "a/Ep1.MKV", 10, true}, {1, "a/readme.txt", 1, false}, {2, "a/ep2.Mp4", 10, true},
        {3, "a/ep3.avi", 10, true}, {4, "a/mkv", 1, false},        {5, "a/ep4.mkv.part", 1, false},
    };
    QList<int> kept;
    for (const TorrentFileEntry& file : videoFilesOf(files))
        kept << file.index;
    EXPECT_EQ(kept, (QList<int>{0, 2, 3}));
}

TEST(StreamRoadRules, PrettyEpisodeLabels)
{
    const struct {
        const char* name;
        int position;
        const char* title;
        const char* label;
    } cases[] = {
        {"Show.S01E05.1080p.mkv", 0, "Шоу", "Серия 5 (S01E05) - Шоу"},
        {"movie.avi", 0, "Шоу", "Файл 1 - Шоу"},
        {"s1e2.mp4", 3, "", "Серия 2 (S01E02) - s1e2"},
        {"Some.Film.2020.mkv", 2, "", "Файл 3 - Some Film 2020"},
        {"Show.s10e07.mkv", 0, "Шоу", "Серия 7 (S10E07) - Шоу"},
        {"Show.S01E05.Part.S02E06.mkv", 0, "", "Серия 5 (S01E05) - Show S01E05 Part S02E06"},
        {"archive.tar.gz", 1, "", "Файл 2 - archive tar"},
        {"noextension", 0, "", "Файл 1 - noextension"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(prettyEpisodeLabel(QString::fromUtf8(c.name), c.position, QString::fromUtf8(c.title)),
                  QString::fromUtf8(c.label))
            << c.name;
}

TEST(StreamRoadRules, SnapLineHoldsEveryValue)
{
    StreamWaitValues values;
    EXPECT_EQ(values.snap("[X]"),
              "[streammon][X] rate=0 B/s buf=0% pieces=0/0 readHead=0 seeds=0 peers=0 active=0 "
              "progress=0.0% state=?");
    values.rate = 1234567;
    values.bufferFraction = 0.756;
    values.bufferedPieces = 31;
    values.neededPieces = 41;
    values.readHead = 65536;
    values.seeds = 4;
    values.peers = 5;
    values.activePeers = 3;
    values.progress = 0.1234;
    values.stateName = "ready";
    EXPECT_EQ(values.snap("[PLAYER_OPEN] feeder stopped, player takes url"),
              "[streammon][PLAYER_OPEN] feeder stopped, player takes url rate=1234567 B/s buf=76% "
              "pieces=31/41 readHead=65536 seeds=4 peers=5 active=3 progress=12.3% state=ready");
}

// Runs the monitor over a scripted sequence of (rate, buffer fraction) ticks and returns the
// tags it logged, tick by tick.
QStringList monitorTags(const std::vector<std::pair<qint64, double>>& ticks)
{
    StreamWaitValues values;
    QStringList tags;
    for (const auto& [rate, buffer] : ticks) {
        values.rate = rate;
        values.bufferFraction = buffer;
        QStringList tick;
        for (const QString& line : values.monitorTick())
            tick << line.section(u']', 1, 1) + u']';
        tags << tick.join(u',');
    }
    return tags;
}

TEST(StreamRoadRules, MonitorMilestonesCollapseAndRecover)
{
    const qint64 high = 600000, low = 100000;
    // Several milestones in one tick, each once, in order.
    EXPECT_EQ(monitorTags({{high, 0.1}, {high, 0.6}, {high, 0.6}, {high, 0.8}, {high, 1.0}}),
              (QStringList{"", "[MILESTONE 25%],[MILESTONE 50%]", "", "[MILESTONE 75%]", ""}));
    // One low tick is nothing; two log exactly one COLLAPSE however long it lasts; a short
    // collapse (under five low ticks) comes back silently.
    EXPECT_EQ(monitorTags({{low, 0}, {high, 0}, {low, 0}, {low, 0}, {low, 0}, {low, 0}, {high, 0}}),
              (QStringList{"", "", "", "[COLLAPSE]", "", "", ""}));
    // Five low ticks or more, then a high one: RECOVER, once.
    EXPECT_EQ(monitorTags({{low, 0}, {low, 0}, {low, 0}, {low, 0}, {low, 0}, {high, 0}, {high, 0}, {low, 0}, {low, 0}}),
              (QStringList{"", "[COLLAPSE]", "", "", "", "[RECOVER]", "", "", "[COLLAPSE]"}));
    // The threshold itself counts as a good rate.
    EXPECT_EQ(monitorTags({{StreamWaitValues::lowRate, 0}, {StreamWaitValues::lowRate, 0}}), (QStringList{"", ""}));
}

TEST(StreamRoadRules, MonitorTellsAStreamThatGetsNoData)
{
    StreamWaitValues values;
    int stallLines = 0;
    // One tick with the stream's rate, buffered pieces and torrent progress; whether the
    // stream counts as stalled after it.
    const auto tick = [&](qint64 rate, int buffered, double progress) {
        values.rate = rate;
        values.bufferedPieces = buffered;
        values.progress = progress;
        for (const QString& line : values.monitorTick()) {
            if (line.startsWith("[streammon][STALL] no data for 15s rate=0 "))
                ++stallLines;
        }
        return values.stalled();
    };
    // One piece came before the first tick; then nothing for 14 ticks: not stalled yet.
    EXPECT_FALSE(tick(0, 1, 0.1));
    for (int i = 0; i < StreamWaitValues::stallTicks - 1; ++i)
        EXPECT_FALSE(tick(0, 1, 0.1));
    EXPECT_EQ(stallLines, 0);
    // The 15th quiet tick: stalled, said once however long it lasts.
    EXPECT_TRUE(tick(0, 1, 0.1));
    EXPECT_TRUE(tick(0, 1, 0.1));
    EXPECT_EQ(stallLines, 1);
    // Any sign of data ends it: a rate, a new buffered piece, progress elsewhere in the torrent.
    EXPECT_FALSE(tick(1, 1, 0.1));
    for (int i = 0; i < StreamWaitValues::stallTicks; ++i)
        tick(0, 1, 0.1);
    EXPECT_TRUE(values.stalled());
    EXPECT_FALSE(tick(0, 2, 0.1));
    for (int i = 0; i < StreamWaitValues::stallTicks; ++i)
        tick(0, 2, 0.1);
    EXPECT_FALSE(tick(0, 2, 0.2));
    EXPECT_EQ(stallLines, 3);
}

} // namespace
} // namespace velmor
