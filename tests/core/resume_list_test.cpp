/*
 * ResumeList keeps playback positions keyed by info hash and file index, newest first, and
 * round-trips them through JSON text. put replaces an entry with the same key and drops one whose
 * position counts as finished. fromText discards only the entries that fail its checks.
 * worthAsking and finished classify a position against its duration.
 */
#include <gtest/gtest.h>

#include "core/resume_list.h"

namespace velmor {
namespace {

const std::string hashA(40, 'a');
const std::string hashB(40, 'b');

// Sets a label and a record object as well, so the round trip can be checked for those fields.
ResumeEntry entry(const std::string& hash, int file, double position, double duration, int64_t at)
{
    ResumeEntry e;
    e.infoHash = hash;
    e.fileIndex = file;
    e.position = position;
    e.duration = duration;
    e.updatedMs = at;
    e.label = "Серия 1";
    e.record = {{"title", "Фильм"}};
    return e;
}

TEST(ResumeList, StoredPositionsComeBackNewestFirst)
{
    ResumeList list;
    list.put(entry(hashA, 0, 100, 1000, 1));
    list.put(entry(hashB, -1, 200, 1000, 2));
    list.put(entry(hashA, 1, 300, 1000, 3));
    list.put(entry(hashA, 0, 400, 1000, 4));   // replaces the first, now the newest

    // Four puts with three distinct keys leave three entries: hashA file 0 at 400 first, then
    // hashA file 1, then hashB. The -1 file index of hashB survives the text round trip.
    const ResumeList read = ResumeList::fromText(list.toText());
    ASSERT_EQ(read.entries().size(), 3u);
    EXPECT_EQ(read.entries()[0].position, 400);
    EXPECT_EQ(read.entries()[1].fileIndex, 1);
    EXPECT_EQ(read.entries()[2].infoHash, hashB);
    EXPECT_EQ(read.entries()[2].fileIndex, -1);
    EXPECT_EQ(read.entries()[0].record["title"], "Фильм");
    EXPECT_EQ(read.entries()[0].label, "Серия 1");
    ASSERT_NE(read.find(hashA, 1), nullptr);
    EXPECT_EQ(read.find(hashB, 0), nullptr);
}

TEST(ResumeList, AFinishedFileIsClearedAndRemoveTakesOneEntry)
{
    ResumeList list;
    list.put(entry(hashA, 0, 100, 1000, 1));
    list.put(entry(hashA, 1, 100, 1000, 2));
    // 950 of 1000 is past 95%, so this put removes the stored hashA file 0 entry instead of
    // updating it, and remove then takes the last one.
    list.put(entry(hashA, 0, 950, 1000, 3));
    EXPECT_EQ(list.find(hashA, 0), nullptr);
    list.remove(hashA, 1);
    EXPECT_TRUE(list.entries().empty());
}

TEST(ResumeList, DamagedTextLosesOnlyTheDamagedEntries)
{
    const std::string good = R"({"hash":")" + hashA + R"(","file":0,"position":75.5,"duration":600,"updated_ms":5})";
    // Text that is not a JSON array gives 0, and non-object elements are skipped. An entry with a
    // string file, a negative position, a malformed hash, a non-object record or a fractional
    // timestamp is dropped alone, and a repeated key keeps one entry.
    const std::pair<std::string, size_t> cases[] = {
        {"", 0}, {"not json", 0}, {"{}", 0}, {"[1, \"x\", null]", 0}, {"[" + good, 0},
        {"[" + good + "]", 1},
        {"[" + good + R"(,{"hash":")" + hashB + R"(","file":"0","position":1,"duration":2,"updated_ms":1}])", 1},
        {"[" + good + R"(,{"hash":")" + hashB + R"(","file":0,"position":-1,"duration":2,"updated_ms":1}])", 1},
        {"[" + good + R"(,{"hash":"../../etc","file":0,"position":1,"duration":2,"updated_ms":1}])", 1},
        {"[" + good + R"(,{"hash":")" + hashB + R"(","file":0,"position":1,"duration":2,"updated_ms":1,"record":[]}])", 1},
        {"[" + good + R"(,{"hash":")" + hashB + R"(","file":0,"position":1,"duration":2,"updated_ms":1.5}])", 1},
        {"[" + good + R"(,{"hash":")" + hashB + R"(","file":0,"position":1,"duration":2,"updated_ms":1}])", 2},
        {"[" + good + "," + good + "]", 1},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(ResumeList::fromText(text).entries().size(), count) << text;
}

TEST(ResumeList, AskOnlyBetweenAMinuteAndNinetyFivePercent)
{
    // Asking starts strictly above 60 s. 95% of 3600 is 3420, which is already finished, while
    // 3419 still asks. A zero duration neither asks nor finishes.
    const std::tuple<double, double, bool, bool> cases[] = {
        // position, duration, ask, finished
        {60, 3600, false, false}, {61, 3600, true, false}, {3733, 7200, true, false},
        {3419, 3600, true, false}, {3420, 3600, false, true}, {3600, 3600, false, true},
        {120, 0, false, false},
    };
    for (const auto& [position, duration, ask, finished] : cases) {
        EXPECT_EQ(ResumeList::worthAsking(position, duration), ask) << position << "/" << duration;
        EXPECT_EQ(ResumeList::finished(position, duration), finished) << position << "/" << duration;
    }
}

} // namespace
} // namespace velmor
