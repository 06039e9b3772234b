/*
 * Builds the text that groups releases and the quality line shown for a variant. normaliseTitle
 * folds a title and keeps its letters and digits, separated by single spaces. groupingKey joins
 * that title with the year and the season range. variantQuality joins picture, voice-over and
 * episode parts, and appendJoined skips the empty ones.
 */
#include "catalog/releases/release_grouping.h"

#include "catalog/text_fold.h"

namespace velmor::catalog {
namespace {

void appendJoined(std::string& out, std::string_view part, std::string_view separator)
{
    if (part.empty())
        return;
    if (!out.empty())
        out += separator;
    out += part;
}

} // namespace

std::string normaliseTitle(std::string_view title)
{
    const std::string folded = foldCase(title);
    std::string out;
    out.reserve(folded.size());
    auto space = [&out] {
        if (!out.empty() && out.back() != ' ')
            out.push_back(' ');
    };
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const auto c = static_cast<unsigned char>(folded[i]);
        const auto next = i + 1 < folded.size() ? static_cast<unsigned char>(folded[i + 1]) : 0;
        if (c == '\'' || c == '`') {
            // Apostrophes are dropped without a space, so "Don't" and "Dont" normalise alike.
            continue;
        }
        if (c < 0x80) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                out.push_back(static_cast<char>(c));
            else
                space();
            continue;
        }
        if (c == 0xD1 && next == 0x91) { // ё
            out += "е";
            ++i;
            continue;
        }
        // A three-byte sequence cut off at the end fails the size check and is copied byte by byte
        // below.
        if (c == 0xE2 && (next == 0x80 || next == 0x81) && i + 2 < folded.size()) {
            // General punctuation (dashes, quotes, ellipsis); the right single quote is an apostrophe.
            if (static_cast<unsigned char>(folded[i + 2]) != 0x99)
                space();
            i += 2;
            continue;
        }
        if (c == 0xC2 && (next == 0xAB || next == 0xBB || next == 0xB7)) { // « » ·
            space();
            ++i;
            continue;
        }
        // Other non-ASCII bytes are copied unchanged.
        out.push_back(static_cast<char>(c));
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string groupingKey(const ReleaseName& release)
{
    // Releases with the same original title share a key whatever their local title; a name with no
    // year and seasons 1 to 3 gives a key such as "dark||1-3".
    std::string key = normaliseTitle(release.originalTitle.empty() ? release.title : release.originalTitle);
    key += '|';
    if (release.year != 0)
        key += std::to_string(release.year);
    key += '|';
    if (release.season != 0) {
        key += std::to_string(release.season);
        if (release.lastSeason > release.season)
            key += '-' + std::to_string(release.lastSeason);
    }
    return key;
}

std::string variantQuality(const ReleaseName& release)
{
    std::string picture;
    appendJoined(picture, release.resolution, " ");
    appendJoined(picture, release.source, " ");
    appendJoined(picture, release.hdr, " ");
    std::string episodes;
    if (release.firstEpisode != 0) {
        episodes = release.firstEpisode == release.lastEpisode
            ? "серия " + std::to_string(release.firstEpisode)
            : "серии " + std::to_string(release.firstEpisode) + "–" + std::to_string(release.lastEpisode);
        if (release.episodeTotal != 0)
            episodes += " из " + std::to_string(release.episodeTotal);
    }
    // For example 1080p, WEB-DL, a voice-over "Dub" and episodes 1 to 8 of 10 give "1080p WEB-DL ·
    // Dub · серии 1–8 из 10".
    std::string text;
    appendJoined(text, picture, " · ");
    appendJoined(text, release.voiceOver, " · ");
    appendJoined(text, episodes, " · ");
    return text;
}

} // namespace velmor::catalog
