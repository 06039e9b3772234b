/*
 * Maps the words of release names to the spelling the catalog shows, using small tables searched
 * in order. Every lookup goes through lookUp, which folds the word's case first, so each table key
 * must be written in folded lower case. HDR words do not map to a text directly: addHdr sets flags
 * that may build up over several words, and hdrText turns the finished set into one label. The
 * voice-over display texts are shared by the word table, the list table and isSubtitles.
 */
#include "catalog/releases/release_tags.h"

#include <array>
#include <string>
#include <utility>

#include "catalog/text_fold.h"

namespace velmor::catalog::release_tags {
namespace {

using Table = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// Empty words and words over 64 bytes return "" without being folded. The first matching entry
// wins. The returned view refers to a string literal, so it stays valid after the call.
std::string_view lookUp(Table table, std::string_view word)
{
    if (word.empty() || word.size() > 64)
        return {};
    const std::string folded = foldCase(word);
    for (const auto& [spelling, shown] : table) {
        if (folded == spelling)
            return shown;
    }
    return {};
}

// Display texts shared by voiceWord and voiceListEntry; isSubtitles compares against one of them,
// so both tables must return these exact views' text.
constexpr std::string_view dubbing = "Дубляж";
constexpr std::string_view multiVoice = "Многоголосый";
constexpr std::string_view twoVoice = "Двухголосый";
constexpr std::string_view oneVoice = "Одноголосый";
constexpr std::string_view author = "Авторский";
constexpr std::string_view amateur = "Любительский";
constexpr std::string_view original = "Оригинал";
constexpr std::string_view subtitles = "Субтитры";
constexpr std::string_view licence = "Лицензия";

} // namespace

// Several spellings map to one label: "4K", "UHD" and "3840x2160" all give "2160p", and interlaced
// "1080i" is shown as "1080p".
std::string_view resolution(std::string_view word)
{
    return lookUp({{"2160p", "2160p"}, {"4k", "2160p"}, {"uhd", "2160p"}, {"3840x2160", "2160p"},
                   {"1440p", "1440p"},
                   {"1080p", "1080p"}, {"1080i", "1080p"}, {"1920x1080", "1080p"}, {"fullhd", "1080p"},
                   {"720p", "720p"}, {"1280x720", "720p"},
                   {"576p", "576p"}, {"480p", "480p"}},
                  word);
}

// Short forms map to the full source: a bare "WEB" gives "WEB-DL", a bare "Remux" gives "BDRemux",
// and "BD25" and "BD50" give "Blu-ray".
std::string_view source(std::string_view word)
{
    return lookUp({{"web-dl", "WEB-DL"}, {"webdl", "WEB-DL"}, {"web", "WEB-DL"},
                   {"web-dlrip", "WEB-DLRip"}, {"webdlrip", "WEB-DLRip"},
                   {"webrip", "WEBRip"}, {"web-rip", "WEBRip"},
                   {"bdremux", "BDRemux"}, {"remux", "BDRemux"},
                   {"bdrip", "BDRip"}, {"brrip", "BDRip"},
                   {"bluray", "Blu-ray"}, {"blu-ray", "Blu-ray"}, {"bd50", "Blu-ray"}, {"bd25", "Blu-ray"},
                   {"hdrip", "HDRip"}, {"dvdrip", "DVDRip"},
                   {"dvd5", "DVD"}, {"dvd9", "DVD"}, {"dvd", "DVD"},
                   {"hdtv", "HDTV"}, {"hdtvrip", "HDTVRip"}, {"satrip", "SATRip"}, {"tvrip", "TVRip"},
                   {"camrip", "CAMRip"}, {"cam", "CAMRip"}, {"hdcam", "CAMRip"},
                   {"ts", "TS"}, {"telesync", "TS"}, {"hdts", "TS"}},
                  word);
}

// Encoder and format names meet: "x265", "HEVC" and "H.265" all give "H.265".
std::string_view codec(std::string_view word)
{
    return lookUp({{"x264", "H.264"}, {"h264", "H.264"}, {"h.264", "H.264"}, {"avc", "H.264"},
                   {"x265", "H.265"}, {"h265", "H.265"}, {"h.265", "H.265"}, {"hevc", "H.265"},
                   {"av1", "AV1"}, {"vp9", "VP9"}, {"xvid", "XviD"}, {"divx", "DivX"},
                   {"mpeg-2", "MPEG-2"}, {"mpeg2", "MPEG-2"}},
                  word);
}

// "HDR10" counts as plain HDR; "HDR10+" and "HDR10Plus" set the separate HDR10+ flag. Flags are
// only ever set, so "DV" then "HDR" leaves both set.
bool addHdr(std::string_view word, HdrFlags& flags)
{
    const std::string_view kind = lookUp({{"hdr", "hdr"}, {"hdr10", "hdr"}, {"hdr10+", "plus"},
                                          {"hdr10plus", "plus"}, {"dv", "dv"}, {"dovi", "dv"}},
                                         word);
    if (kind == "hdr")
        flags.hdr = true;
    else if (kind == "plus")
        flags.hdr10Plus = true;
    else if (kind == "dv")
        flags.dolbyVision = true;
    return !kind.empty();
}

// The HDR part is 0, 1 or 2, with HDR10+ taking precedence over plain HDR, and Dolby Vision adds
// 3. Example: HDR10+ and DV give 2 + 3 = 5, "DV HDR10+". HDR and HDR10+ both set give 2, "HDR10+".
std::string_view hdrText(const HdrFlags& flags)
{
    static constexpr std::array<std::string_view, 6> texts{"", "HDR", "HDR10+", "DV", "DV HDR", "DV HDR10+"};
    const std::size_t level = flags.hdr10Plus ? 2 : flags.hdr ? 1 : 0;
    return texts[level + (flags.dolbyVision ? 3 : 0)];
}

// Both Latin abbreviations ("MVO", "DVO") and Russian words or their two-letter abbreviations are
// recognised.
std::string_view voiceWord(std::string_view word)
{
    return lookUp({{"dub", dubbing}, {"dubbed", dubbing}, {"дубляж", dubbing}, {"дублированный", dubbing},
                   {"дб", dubbing},
                   {"mvo", multiVoice}, {"многоголосый", multiVoice}, {"пм", multiVoice},
                   {"dvo", twoVoice}, {"двухголосый", twoVoice}, {"пд", twoVoice},
                   {"avo", author}, {"авторский", author}, {"ап", author},
                   {"лицензия", licence}, {"original", original}, {"оригинал", original},
                   {"sub", subtitles}, {"subs", subtitles}, {"субтитры", subtitles}, {"ст", subtitles}},
                  word);
}

// Tracker letter codes are tried first: "P2" folds to "p2" and gives "Двухголосый". An entry that
// is not a code falls back to voiceWord, so "Дубляж" written out in a list is also recognised.
std::string_view voiceListEntry(std::string_view entry)
{
    const std::string_view kind = lookUp({{"d", dubbing}, {"p", multiVoice}, {"p1", oneVoice},
                                          {"p2", twoVoice}, {"a", author}, {"l", amateur},
                                          {"l1", amateur}, {"l2", amateur},
                                          {"профессиональный (многоголосый)", multiVoice},
                                          {"профессиональный (двухголосый)", twoVoice},
                                          {"профессиональный (одноголосый)", oneVoice},
                                          {"любительский", amateur}, {"одноголосый", oneVoice}},
                                         entry);
    return kind.empty() ? voiceWord(entry) : kind;
}

// Compares display texts, so it is given the output of voiceWord or voiceListEntry, never a raw
// word.
bool isSubtitles(std::string_view displayText)
{
    return displayText == subtitles;
}

} // namespace velmor::catalog::release_tags
