/*
 * Table-driven tests for FileChoice. pick takes a torrent's file list and should return the engine
 * index of the file to stream, or -1 for an empty list. isVideo decides which names count as
 * video. Each ChoiceCase pairs a list with its expected index, and PrintTo prints its description.
 */
#include <gtest/gtest.h>

#include "engine/file_choice.h"

namespace velmor {
namespace {

struct ChoiceCase {
    const char* what;
    QList<TorrentFileEntry> files;
    int expected;
};

TorrentFileEntry file(int index, const char* name, qint64 size)
{
    return TorrentFileEntry{index, QString::fromUtf8(name), size, false};
}

// Lets gtest label a failing parameter by its description rather than by a dump of its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    *out << c.what;
}

class FileChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(FileChoiceTest, PicksTheFileToStream)
{
    EXPECT_EQ(FileChoice::pick(GetParam().files), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Torrents, FileChoiceTest, ::testing::Values(
    ChoiceCase{"empty", {}, -1},
    ChoiceCase{"one file, not a video", {file(0, "notes.txt", 10)}, 0},
    ChoiceCase{"the one video, though smaller than the rest",
               {file(0, "extras.iso", 9000), file(1, "film.avi", 100), file(2, "cover.jpg", 50)}, 1},
    ChoiceCase{"largest of several videos",
               {file(0, "e01.mkv", 300), file(1, "e02.MP4", 700), file(2, "e03.avi", 500), file(3, "big.bin", 9000)}, 1},
    ChoiceCase{"no video: the largest file", {file(0, "a.txt", 5), file(1, "b.iso", 50), file(2, "c.nfo", 7)}, 1},
    ChoiceCase{"video in any letter case", {file(0, "a.bin", 900), file(1, "FILM.MKV", 10)}, 1},
    ChoiceCase{"video-like names that are not videos", {file(0, "mkv", 900), file(1, "film.mkv.part", 10)}, 0},
    ChoiceCase{"a tie goes to the earlier file", {file(3, "b.mkv", 100), file(7, "a.mp4", 100)}, 3},
    ChoiceCase{"engine indexes, not positions", {file(4, "x.txt", 1), file(9, "y.mp4", 2)}, 9}));

// Only the last extension counts, in any letter case: mkv, mp4 and avi pass, while mov, webm, a
// bare name and an empty name do not.
TEST(FileChoice, KnowsVideoExtensions)
{
    for (const char* name : {"a.mkv", "a.MP4", "a.Avi", "dir/a.mkv"})
        EXPECT_TRUE(FileChoice::isVideo(QString::fromUtf8(name))) << name;
    for (const char* name : {"a.mkv.txt", "a.mov", "mkv", "a.webm", ""})
        EXPECT_FALSE(FileChoice::isVideo(QString::fromUtf8(name))) << name;
}

} // namespace
} // namespace velmor
