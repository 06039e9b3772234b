/*
 * Builds a repeatable feed of Torznab items and turns it into catalog releases for the benchmarks.
 * generatedFeed draws every field from a local pseudo-random sequence with a fixed seed. Equal
 * counts therefore give equal feeds, and a shorter feed is a prefix of a longer one. parseAll
 * converts the items at the fixed importMs and keeps only the ones that convert, in order. Callers
 * use importMs as the stamp when storing the result.
 */
#pragma once

// A deterministic feed of releases for the catalog benchmarks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "catalog/import/catalog_release.h"
#include "catalog/sources/torznab_item.h"

namespace velmor::bench {

using velmor::catalog::CatalogRelease;
using velmor::catalog::TorznabItem;

// It is both the import time given to toCatalogRelease and the point that publish times are
// counted back from.
inline constexpr std::int64_t importMs = 1720000000000;

// Deterministic releases of every kind the catalog keeps, in both naming conventions, with
// titles that repeat so that grouping has work to do.
inline std::vector<TorznabItem> generatedFeed(int count)
{
    const char* russian[] = {"Дюна", "Мастер и Маргарита", "Одни из нас", "Слово пацана", "Кухня", "Ёлки",
                             "Зелёная миля", "Буратино", "Чебурашка", "Холоп"};
    const char* latin[] = {"Dune", "The Master", "The Last of Us", "Boys Word", "Kitchen", "Fir Trees",
                           "The Green Mile", "Pinocchio", "Cheburashka", "Serf"};
    const char* qualities[] = {"WEB-DL 1080p", "WEB-DL 2160p HDR", "BDRip 720p", "BDRemux 1080p", "WEBRip 720p"};
    const char* voices[] = {"Дубляж", "LostFilm", "D, P, A", "P2", "Лицензия"};
    const int categories[] = {2000, 2040, 5000, 5040, 5070, 1000, 4000, 3000};
    std::vector<TorznabItem> items;
    items.reserve(static_cast<std::size_t>(count));
    // The seed is local to each call, so each call restarts the same sequence.
    unsigned state = 12345;
    // A linear congruential step that wraps modulo 2^32 and keeps the bits from 16 up, reduced
    // modulo bound; bound 10 gives 0 to 9.
    auto next = [&state](unsigned bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    };
    for (int i = 0; i < count; ++i) {
        // One draw picks the same index in russian and latin, and the title and original share the
        // number, so both names point at one work.
        const unsigned t = next(10);
        const std::string number = std::to_string(next(4000));
        const std::string title = std::string(russian[t]) + " " + number;
        const std::string original = std::string(latin[t]) + " " + number;
        const std::string year = std::to_string(1990 + next(35));
        // Each field consumes draws in a fixed order; adding or moving a next() call shifts every
        // later value in the feed.
        const int category = categories[next(8)];
        std::string name;
        // The shapes cycle with i % 4: i = 6 gives the dotted scene name, which carries only the
        // Latin title.
        switch (i % 4) {
        case 0:
            name = title + " / " + original + " (" + year + ") " + qualities[next(5)] + " | " + voices[next(5)];
            break;
        case 1:
            name = title + " [S0" + std::to_string(1 + next(5)) + "] (" + year + ") " + qualities[next(5)] + " | "
                + voices[next(5)];
            break;
        case 2: {
            std::string dotted = original;
            std::replace(dotted.begin(), dotted.end(), ' ', '.');
            name = dotted + "." + year + ".2160p.WEB-DL.DV.HDR.x265-GROUP";
            break;
        }
        default:
            name = title + " (1 сезон: 1-" + std::to_string(1 + next(9)) + " серии из 10) / " + original + " (" + year
                + ") WEB-DL 1080p | LostFilm";
        }
        TorznabItem item;
        item.title = name;
        char hash[41];
        // Eight hex digits of i followed by 32 zeros make a 40-character hash that is unique for
        // each i below 2^32; i = 26 gives "0000001a" and the zeros.
        std::snprintf(hash, sizeof hash, "%08x%032x", static_cast<unsigned>(i), 0u);
        item.infoHash = hash;
        item.magnet = std::string("magnet:?xt=urn:btih:") + hash + "&dn=release";
        item.detailsUrl = "https://tracker.example/t/" + std::to_string(i);
        item.categories = {category};
        item.seeders = next(500);
        item.leechers = next(200);
        // Sizes are whole multiples of 2^20: a draw of 3 gives 3145728 bytes.
        item.sizeBytes = static_cast<std::int64_t>(next(20000)) << 20;
        // Up to 999999 minutes, at 60000 ms each, before importMs.
        item.publishedMs = importMs - static_cast<std::int64_t>(next(1000000)) * 60000;
        items.push_back(std::move(item));
    }
    return items;
}

// Items whose conversion gives the other variant alternative are dropped without a count.
inline std::vector<CatalogRelease> parseAll(const std::vector<TorznabItem>& items)
{
    std::vector<CatalogRelease> releases;
    releases.reserve(items.size());
    for (const TorznabItem& item : items) {
        auto result = velmor::catalog::toCatalogRelease(item, importMs);
        if (auto* release = std::get_if<CatalogRelease>(&result))
            releases.push_back(std::move(*release));
    }
    return releases;
}

} // namespace velmor::bench
