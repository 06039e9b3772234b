#pragma once

#include <string_view>

// The words of release names that carry a release's technical qualities, each mapped to the
// one spelling the catalog shows. Words are compared case-insensitively (ASCII and Cyrillic).
namespace velmor::catalog::release_tags {

// "2160p" for "2160p", "4K" or "3840x2160"; "" for any other word.
std::string_view resolution(std::string_view word);
// "WEB-DL", "WEB-DLRip", "WEBRip", "BDRemux", "BDRip", "Blu-ray", "HDRip", "DVDRip", ...
std::string_view source(std::string_view word);
// "H.264", "H.265", "AV1", "XviD", ...
std::string_view codec(std::string_view word);

struct HdrFlags {
    bool hdr = false;
    bool hdr10Plus = false;
    bool dolbyVision = false;
    bool any() const { return hdr || hdr10Plus || dolbyVision; }
};
// Adds what the word says about high dynamic range; false when it says nothing.
bool addHdr(std::string_view word, HdrFlags& flags);
// "DV HDR10+", "HDR", "DV", ... or "" when no flag is set.
std::string_view hdrText(const HdrFlags& flags);

// A voice-over named by a word inside a name ("Dub", "MVO", "Дубляж", "ДБ"): its display
// text, or "" when the word names none.
std::string_view voiceWord(std::string_view word);
// One entry of a voice-over list after " | " ("D", "P2", "Профессиональный (многоголосый)",
// "Дубляж"): its display text, or "" when it is not one of the known kinds.
std::string_view voiceListEntry(std::string_view entry);
// Subtitles are listed as a "voice" too, but any spoken track wins over them.
bool isSubtitles(std::string_view displayText);

} // namespace velmor::catalog::release_tags
