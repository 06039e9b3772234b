#pragma once

#include <string>
#include <string_view>

namespace velmor::catalog {

// What a torrent release's name says about it. Both naming conventions are read: the
// Russian trackers' "Дюна: Часть вторая / Dune: Part Two (2024) WEB-DL 1080p | Дубляж"
// and the scene's "Dune.Part.Two.2024.2160p.WEB-DL.DV.HDR.x265-GROUP". Every field is
// empty or 0 when the name does not say it.
struct ReleaseName {
    std::string title;          // the first title as written ("Дюна: Часть вторая")
    std::string originalTitle;  // the last title after " / " ("Dune: Part Two"), "" when one title
    int year = 0;
    int season = 0;             // first season; 0 when the name gives none
    int lastSeason = 0;         // equals season unless a range ("S01-S03")
    int firstEpisode = 0;       // episodes of the season in this release, 0 when not given
    int lastEpisode = 0;
    int episodeTotal = 0;       // "из 10": the episodes the season will have
    std::string resolution;     // "2160p", "1080p", "720p", ...
    std::string source;         // "WEB-DL", "BDRemux", "BDRip", ...
    std::string codec;          // "H.264", "H.265", "AV1", ...
    std::string hdr;            // "HDR", "HDR10+", "DV", "DV HDR", ...
    std::string voiceOver;      // "Дубляж", "Многоголосый", a studio such as "LostFilm", ...
    std::string group;          // a scene release's group ("GROUP")
};

// Names longer than this are read up to this many bytes: no real release name comes near it.
inline constexpr std::size_t maxReleaseNameBytes = 1024;

ReleaseName parseReleaseName(std::string_view name);

} // namespace velmor::catalog
