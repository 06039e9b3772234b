/*
 * Table-driven checks of parseReleaseName and of the release grouping helpers normaliseTitle,
 * groupingKey and variantQuality. Each Case holds the fields a name must yield, and expectParsed
 * compares every field, so fields a case leaves out must come back empty or zero. The tables cover
 * Russian tracker names (a title and an original title split by " / ", facts in brackets,
 * voice-overs after a bar) and dotted scene names, then seasons and episode ranges, names with no
 * facts, and huge hostile inputs that must stay bounded in size and time. The last tests check
 * normalised titles and the grouping keys that join releases of one title.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "catalog/releases/release_grouping.h"
#include "catalog/releases/release_name.h"

using velmor::catalog::groupingKey;
using velmor::catalog::normaliseTitle;
using velmor::catalog::parseReleaseName;
using velmor::catalog::ReleaseName;
using velmor::catalog::variantQuality;

namespace {

// The cases build it with designated initialisers, which C++ requires to follow this declaration
// order; a case naming fields out of order does not compile.
struct Case {
    std::string name = {};
    std::string title = {}, originalTitle = {};
    int year = 0, season = 0, lastSeason = 0, firstEpisode = 0, lastEpisode = 0, episodeTotal = 0;
    std::string resolution = {}, source = {}, codec = {}, hdr = {}, voiceOver = {}, group = {};
    std::string quality = {};
};

// SCOPED_TRACE attaches the name to every failure below, as one table holds many names.
void expectParsed(const Case& c)
{
    SCOPED_TRACE(c.name);
    const ReleaseName r = parseReleaseName(c.name);
    EXPECT_EQ(r.title, c.title);
    EXPECT_EQ(r.originalTitle, c.originalTitle);
    EXPECT_EQ(r.year, c.year);
    EXPECT_EQ(r.season, c.season);
    EXPECT_EQ(r.lastSeason, c.lastSeason);
    EXPECT_EQ(r.firstEpisode, c.firstEpisode);
    EXPECT_EQ(r.lastEpisode, c.lastEpisode);
    EXPECT_EQ(r.episodeTotal, c.episodeTotal);
    EXPECT_EQ(r.resolution, c.resolution);
    EXPECT_EQ(r.source, c.source);
    EXPECT_EQ(r.codec, c.codec);
    EXPECT_EQ(r.hdr, c.hdr);
    EXPECT_EQ(r.voiceOver, c.voiceOver);
    EXPECT_EQ(r.group, c.group);
    // The label joins resolution, source and HDR with spaces, then " · " and the voice-over, then
    // " · серии a–b" (plus " из n" when a total is known) or " · серия n" for one episode. The
    // codec never appears: the x265 scene name gives codec H.265 but the label "2160p WEB-DL DV
    // HDR".
    EXPECT_EQ(variantQuality(r), c.quality);
}

} // namespace

// The cases fix the normalised spellings: x265 becomes H.265, AVC and h264 become H.264, REMUX
// becomes BDRemux, a bare WEB becomes WEB-DL, and Dub, ДБ and a D among "D, P, A" each become
// Дубляж. A number inside a title stays in it: "Blade Runner 2049" keeps 2049 and the year is
// 2017.
TEST(ReleaseName, ReadsFilmNamesOfBothConventions)
{
    const Case cases[] = {
        {.name = "Дюна: Часть вторая / Dune: Part Two (2024) WEB-DL 2160p HDR | Дубляж",
         .title = "Дюна: Часть вторая", .originalTitle = "Dune: Part Two", .year = 2024,
         .resolution = "2160p", .source = "WEB-DL", .hdr = "HDR", .voiceOver = "Дубляж",
         .quality = "2160p WEB-DL HDR · Дубляж"},
        {.name = "Dune.Part.Two.2024.2160p.WEB-DL.DV.HDR.x265-GROUP",
         .title = "Dune Part Two", .year = 2024, .resolution = "2160p", .source = "WEB-DL",
         .codec = "H.265", .hdr = "DV HDR", .group = "GROUP", .quality = "2160p WEB-DL DV HDR"},
        // Tracker form with the director in brackets and the facts in square ones.
        {.name = "Дюна: Часть вторая / Dune: Part Two (Дени Вильнёв / Denis Villeneuve) [2024, США, "
                 "фантастика, WEB-DLRip-AVC] Dub + MVO + Original + Sub",
         .title = "Дюна: Часть вторая", .originalTitle = "Dune: Part Two", .year = 2024,
         .source = "WEB-DLRip", .codec = "H.264", .voiceOver = "Дубляж", .quality = "WEB-DLRip · Дубляж"},
        // Fields separated by " / ", voice-overs by abbreviation.
        {.name = "Дюна: Часть вторая / Dune: Part Two / 2024 / ДБ, ПМ, СТ / WEB-DL (1080p)",
         .title = "Дюна: Часть вторая", .originalTitle = "Dune: Part Two", .year = 2024,
         .resolution = "1080p", .source = "WEB-DL", .voiceOver = "Дубляж", .quality = "1080p WEB-DL · Дубляж"},
        // A year that belongs to the title, before another title and before the release's year.
        {.name = "Бегущий по лезвию 2049 / Blade Runner 2049 (2017) UHD BDRemux 2160p HDR10+ | D, P, A",
         .title = "Бегущий по лезвию 2049", .originalTitle = "Blade Runner 2049", .year = 2017,
         .resolution = "2160p", .source = "BDRemux", .hdr = "HDR10+", .voiceOver = "Дубляж",
         .quality = "2160p BDRemux HDR10+ · Дубляж"},
        {.name = "Blade.Runner.2049.2017.1080p.BluRay.REMUX.AVC-GROUP", .title = "Blade Runner 2049",
         .year = 2017, .resolution = "1080p", .source = "BDRemux", .codec = "H.264", .group = "GROUP",
         .quality = "1080p BDRemux"},
        {.name = "1917 (2019) BDRip 1080p | P2", .title = "1917", .year = 2019, .resolution = "1080p",
         .source = "BDRip", .voiceOver = "Двухголосый", .quality = "1080p BDRip · Двухголосый"},
        // A film of our own: one title; a bar entry that is no known kind is shown as written.
        {.name = "Мастер и Маргарита (2024) WEB-DL 1080p | Кинопоиск HD", .title = "Мастер и Маргарита",
         .year = 2024, .resolution = "1080p", .source = "WEB-DL", .voiceOver = "Кинопоиск HD",
         .quality = "1080p WEB-DL · Кинопоиск HD"},
        // "Web" inside a title is a word, not the source; the bar that lists qualities is no voice.
        {.name = "Charlotte's Web (2006) DVDRip | 60 fps", .title = "Charlotte's Web", .year = 2006,
         .source = "DVDRip", .quality = "DVDRip"},
        {.name = "Amelie_2001_720p_HDTV_XviD", .title = "Amelie", .year = 2001, .resolution = "720p",
         .source = "HDTV", .codec = "XviD", .quality = "720p HDTV"},
        {.name = "Some.Film.2020.1080p.WEB.H.264-GROUP", .title = "Some Film", .year = 2020,
         .resolution = "1080p", .source = "WEB-DL", .codec = "H.264", .group = "GROUP",
         .quality = "1080p WEB-DL"},
    };
    for (const Case& c : cases)
        expectParsed(c);
}

// A single season sets season and lastSeason alike, and a single episode sets firstEpisode and
// lastEpisode alike. episodeTotal is set only where "из N" is written, so "S01E01-08" with no
// total leaves it 0.
TEST(ReleaseName, ReadsSeasonsAndEpisodes)
{
    // A year range "(2014-2024)" gives its first year, and "Сезоны 1-5" gives season 1 to
    // lastSeason 5.
    const Case cases[] = {
        {.name = "Одни из нас / The Last of Us [S01] (2023) WEB-DL 1080p | LostFilm",
         .title = "Одни из нас", .originalTitle = "The Last of Us", .year = 2023, .season = 1,
         .lastSeason = 1, .resolution = "1080p", .source = "WEB-DL", .voiceOver = "LostFilm",
         .quality = "1080p WEB-DL · LostFilm"},
        {.name = "Одни из нас (1 сезон: 1-9 серии из 9) / The Last of Us (2023) WEB-DL 1080p | LostFilm",
         .title = "Одни из нас", .originalTitle = "The Last of Us", .year = 2023, .season = 1,
         .lastSeason = 1, .firstEpisode = 1, .lastEpisode = 9, .episodeTotal = 9, .resolution = "1080p",
         .source = "WEB-DL", .voiceOver = "LostFilm", .quality = "1080p WEB-DL · LostFilm · серии 1–9 из 9"},
        {.name = "Ведьмак / The Witcher. Сезон 2 (2021) WEB-DL 1080p | Пифагор", .title = "Ведьмак",
         .originalTitle = "The Witcher", .year = 2021, .season = 2, .lastSeason = 2,
         .resolution = "1080p", .source = "WEB-DL", .voiceOver = "Пифагор",
         .quality = "1080p WEB-DL · Пифагор"},
        {.name = "The.Bear.S03E01-08.1080p.WEB.h264-GROUP", .title = "The Bear", .season = 3,
         .lastSeason = 3, .firstEpisode = 1, .lastEpisode = 8, .resolution = "1080p", .source = "WEB-DL",
         .codec = "H.264", .group = "GROUP", .quality = "1080p WEB-DL · серии 1–8"},
        {.name = "Show.Name.S02E05.720p.HDTV.x264-GROUP", .title = "Show Name", .season = 2,
         .lastSeason = 2, .firstEpisode = 5, .lastEpisode = 5, .resolution = "720p", .source = "HDTV",
         .codec = "H.264", .group = "GROUP", .quality = "720p HDTV · серия 5"},
        {.name = "Breaking.Bad.S01-S05.1080p.BluRay.x264-GROUP", .title = "Breaking Bad", .season = 1,
         .lastSeason = 5, .resolution = "1080p", .source = "Blu-ray", .codec = "H.264", .group = "GROUP",
         .quality = "1080p Blu-ray"},
        {.name = "Кухня / Сезон: 2 / Серии: 1-20 из 20 [2013, комедия, SATRip] MVO", .title = "Кухня",
         .year = 2013, .season = 2, .lastSeason = 2, .firstEpisode = 1, .lastEpisode = 20,
         .episodeTotal = 20, .source = "SATRip", .voiceOver = "Многоголосый",
         .quality = "SATRip · Многоголосый · серии 1–20 из 20"},
        {.name = "Слово пацана. Кровь на асфальте (2023) WEB-DL 1080p [S01E01-08 из 08]",
         .title = "Слово пацана. Кровь на асфальте", .year = 2023, .season = 1, .lastSeason = 1,
         .firstEpisode = 1, .lastEpisode = 8, .episodeTotal = 8, .resolution = "1080p",
         .source = "WEB-DL", .quality = "1080p WEB-DL · серии 1–8 из 8"},
        {.name = "Эпидемия / To the Lake [2 сезон] 1-8 серии из 10 (2022) WEBRip 720p | P",
         .title = "Эпидемия", .originalTitle = "To the Lake", .year = 2022, .season = 2, .lastSeason = 2,
         .firstEpisode = 1, .lastEpisode = 8, .episodeTotal = 10, .resolution = "720p", .source = "WEBRip",
         .voiceOver = "Многоголосый", .quality = "720p WEBRip · Многоголосый · серии 1–8 из 10"},
        {.name = "Фарго / Fargo / Сезоны 1-5 (2014-2024) WEB-DL 1080p Fox MVO (Kravec)", .title = "Фарго",
         .originalTitle = "Fargo", .year = 2014, .season = 1, .lastSeason = 5, .resolution = "1080p",
         .source = "WEB-DL", .voiceOver = "Kravec", .quality = "1080p WEB-DL · Kravec"},
        // A leading group names the releaser, not the title.
        {.name = "[AniFans] Магическая битва / Jujutsu Kaisen [S02E01-23 из 23] (2023) WEB-DL 1080p",
         .title = "Магическая битва", .originalTitle = "Jujutsu Kaisen", .year = 2023, .season = 2,
         .lastSeason = 2, .firstEpisode = 1, .lastEpisode = 23, .episodeTotal = 23,
         .resolution = "1080p", .source = "WEB-DL", .group = "AniFans", .quality = "1080p WEB-DL · серии 1–23 из 23"},
    };
    for (const Case& c : cases)
        expectParsed(c);
}

// Empty and blank names give every field at its default; parenthesised text that is no year, such
// as "(Director)", is dropped, and "(2020)" alone gives a year with an empty title.
TEST(ReleaseName, NamesWithoutFactsGiveTheTitleAlone)
{
    const Case cases[] = {
        {.name = ""},
        {.name = "   \t "},
        {.name = "Просто название", .title = "Просто название"},
        {.name = "Film (Director)", .title = "Film"},
        {.name = "(2020)", .year = 2020},
    };
    for (const Case& c : cases)
        expectParsed(c);
}

TEST(ReleaseName, HostileNamesStayBounded)
{
    // Ten megabytes of one word, of brackets, of markers and of broken UTF-8 are each read up
    // to the name limit, quickly and without reading past the text.
    const std::string huge[] = {
        std::string(10 << 20, 'a'),
        std::string(10 << 20, '('),
        [] { std::string s; while (s.size() < (10 << 20)) s += "S01E01 сезон 1 серии 1-2 из "; return s; }(),
        std::string(10 << 20, '\xD0'),
        "Title (" + std::string(5000, '[') + " 2020",
    };
    // Each input is about ten megabytes except the last, which opens five thousand brackets that
    // never close.
    for (const std::string& name : huge) {
        const auto started = std::chrono::steady_clock::now();
        const ReleaseName r = parseReleaseName(name);
        // The title is capped at maxReleaseNameBytes, and the voice-over at 40 bytes, whatever the
        // input's length.
        EXPECT_LE(r.title.size(), velmor::catalog::maxReleaseNameBytes);
        EXPECT_LE(r.voiceOver.size(), 40u);
        // A generous bound that only a quadratic walk over the whole text would break.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    }
    // The cut at the limit never splits a UTF-8 sequence.
    std::string russianName;
    // "я" is two bytes in UTF-8, so the loop stops at 3002 bytes, 1501 letters, well past the
    // limit.
    while (russianName.size() < 3001)
        russianName += "я";
    // With every letter starting at an even offset, the cut lands on a letter boundary and the
    // title fills the limit exactly.
    EXPECT_EQ(parseReleaseName(russianName).title.size(), velmor::catalog::maxReleaseNameBytes);
    // One leading 'x' shifts each letter to an odd offset, so a cut at the limit would split a
    // letter; the parser drops that half letter and the title is one byte short.
    EXPECT_EQ(parseReleaseName("x" + russianName).title.size(), velmor::catalog::maxReleaseNameBytes - 1);
    // From 2000 ASCII letters followed by "я", only the first 1024 bytes remain; the letter past
    // the cut is gone.
    const ReleaseName letters = parseReleaseName(std::string(2000, 'x') + "я");
    EXPECT_EQ(letters.title, std::string(1024, 'x'));
}

// Normalising lowercases, turns ё into е, drops straight and curly apostrophes, guillemets,
// dashes, "!" and "…", and collapses runs of spaces to one, so "DUNE -- part   two!" becomes "dune
// part two".
TEST(ReleaseGrouping, NormalisedTitles)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"Dune: Part Two", "dune part two"},
        {"DUNE -- part   two!", "dune part two"},
        {"Ёлки 5", "елки 5"},
        {"Charlotte's Web", "charlottes web"},
        {"Charlotte’s Web", "charlottes web"},
        {"«Слово пацана» — Кровь на асфальте…", "слово пацана кровь на асфальте"},
        {"Амели с Монмартра", "амели с монмартра"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normaliseTitle(c.in), c.out) << c.in;
}

TEST(ReleaseGrouping, KeysJoinReleasesOfOneTitle)
{
    // A key is "title|year|season": the normalised original title when a name has one, the year or
    // nothing, and the season, a range "a-b", or nothing for a film.
    auto key = [](const std::string& name) { return groupingKey(parseReleaseName(name)); };
    // A Russian and a scene release of one film are one title.
    EXPECT_EQ(key("Дюна: Часть вторая / Dune: Part Two (2024) WEB-DL 1080p | Дубляж"), "dune part two|2024|");
    EXPECT_EQ(key("Dune.Part.Two.2024.2160p.WEB-DL.DV.HDR.x265-GROUP"), "dune part two|2024|");
    // A different source, quality and voice-over, and ЕЛКИ against Ёлки, still give one key, as
    // the key holds only title, year and season.
    EXPECT_EQ(key("Ёлки 5 (2016) HDRip | Лицензия"), key("ЕЛКИ 5 (2016) BDRip 1080p"));
    // Packs of episodes of one season are variants of that season.
    EXPECT_EQ(key("Одни из нас / The Last of Us [S01] (2023) WEB-DL 1080p | LostFilm"), "the last of us|2023|1");
    // The episode range is dropped from the key, so an episode pack lands with the whole season
    // released in 2023.
    EXPECT_EQ(key("The.Last.of.Us.2023.S01E01-09.2160p.WEB-DL.x265-GROUP"), "the last of us|2023|1");
    // Another season, another year or a range of seasons is another title.
    EXPECT_NE(key("The.Last.of.Us.2023.S02.1080p.WEB-DL"), key("The.Last.of.Us.2023.S01.1080p.WEB-DL"));
    EXPECT_NE(key("Дюна / Dune (2021) BDRip"), key("Дюна / Dune (1984) BDRip"));
    // With no year the middle field stays empty, and the season range is written 1-5.
    EXPECT_EQ(key("Breaking.Bad.S01-S05.1080p.BluRay.x264-GROUP"), "breaking bad||1-5");
}
