// Parses and groups a generated feed of release names, in both naming conventions, and
// reports releases per second beside a baseline measured in the same run: the case-folded
// copy of every name, the least any importer does with a name. Rounds alternate so that a
// change in the machine's load touches both alike.
//
//   build/bin/import_bench [--releases=100000] [--rounds=5]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "catalog/import/catalog_release.h"
#include "catalog/import/record_grouping.h"
#include "catalog/text_fold.h"

namespace {

using Clock = std::chrono::steady_clock;
using velmor::catalog::CatalogRelease;
using velmor::catalog::TorznabItem;

// Deterministic names of the shapes indexers send: Russian tracker films and series, scene
// films and episodes; titles repeat so that grouping has work to do.
std::vector<TorznabItem> generatedFeed(int count)
{
    // next(6) below picks from these, so all four arrays of names must keep six entries.
    const char* russian[] = {"Дюна", "Мастер и Маргарита", "Одни из нас", "Слово пацана", "Кухня", "Ёлки"};
    const char* latin[] = {"Dune", "The Master", "The Last of Us", "Boys Word", "Kitchen", "Fir Trees"};
    const char* qualities[] = {"WEB-DL 1080p", "WEB-DL 2160p HDR", "BDRip 720p", "BDRemux 1080p", "WEBRip 720p"};
    const char* voices[] = {"Дубляж", "LostFilm", "D, P, A", "P2", "Лицензия"};
    std::vector<TorznabItem> items;
    items.reserve(static_cast<std::size_t>(count));
    // A fixed seed makes every run and every round see the same names.
    unsigned state = 12345;
    auto next = [&state](unsigned bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    };
    for (int i = 0; i < count; ++i) {
        const unsigned t = next(6);
        // The title and the original draw separate numbers, so one item's two names usually
        // disagree.
        const std::string title = std::string(russian[t]) + " " + std::to_string(next(3000));
        const std::string original = std::string(latin[t]) + " " + std::to_string(next(3000));
        const std::string year = std::to_string(1990 + next(35));
        std::string name;
        switch (i % 4) {
        case 0:
            name = title + " / " + original + " (" + year + ") " + qualities[next(5)] + " | " + voices[next(5)];
            break;
        case 1:
            // Unlike the other series shape, this one carries both titles plus a season tag.
            name = title + " / " + original + " [S0" + std::to_string(1 + next(5)) + "] (" + year + ") "
                + qualities[next(5)] + " | " + voices[next(5)];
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
        std::snprintf(hash, sizeof hash, "%08x%032x", static_cast<unsigned>(i), 0u);
        item.infoHash = hash;
        item.magnet = std::string("magnet:?xt=urn:btih:") + hash;
        // The series shapes (1 and 3) get 5000, and the film shapes get 2000.
        item.categories = {i % 4 == 1 || i % 4 == 3 ? 5000 : 2000};
        item.seeders = next(500);
        item.sizeBytes = static_cast<std::int64_t>(next(20000)) << 20;
        items.push_back(std::move(item));
    }
    return items;
}

double secondsOf(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Converts each item with an import time of 0, keeps those that convert, groups them and returns
// the record count. The count is the same every round, since the items are the same.
std::size_t importAll(const std::vector<TorznabItem>& items)
{
    std::vector<CatalogRelease> releases;
    releases.reserve(items.size());
    for (const TorznabItem& item : items) {
        auto result = velmor::catalog::toCatalogRelease(item, 0);
        if (auto* release = std::get_if<CatalogRelease>(&result))
            releases.push_back(std::move(*release));
    }
    return velmor::catalog::groupIntoRecords(releases).size();
}

// Returns the folded byte total; main adds it up so the baseline's result is used.
std::size_t foldAll(const std::vector<TorznabItem>& items)
{
    std::size_t bytes = 0;
    for (const TorznabItem& item : items)
        bytes += velmor::catalog::foldCase(item.title).size();
    return bytes;
}

// The name must be followed directly by "=", and the first match wins. A non-numeric, zero or
// negative value becomes 1 through the clamp: "--rounds=0" gives 1.
int intOption(int argc, char** argv, const char* name, int fallback)
{
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            return std::max(1, std::atoi(argv[i] + length + 1));
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = intOption(argc, argv, "--releases", 100000);
    const int rounds = intOption(argc, argv, "--rounds", 5);
    // Built once, outside every timed section.
    const std::vector<TorznabItem> items = generatedFeed(count);

    std::vector<double> importSeconds, foldSeconds;
    std::size_t records = 0, folded = 0;
    // Each round times the import, then the baseline, so both see the same machine load.
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        records = importAll(items);
        importSeconds.push_back(secondsOf(Clock::now() - start));
        start = Clock::now();
        // Accumulated across rounds, unlike records, which each round overwrites.
        folded += foldAll(items);
        foldSeconds.push_back(secondsOf(Clock::now() - start));
    }
    std::sort(importSeconds.begin(), importSeconds.end());
    std::sort(foldSeconds.begin(), foldSeconds.end());
    // Index size/2 is the middle for odd counts and the upper middle for even ones: four rounds
    // read index 2.
    const double importMedian = importSeconds[importSeconds.size() / 2];
    const double foldMedian = foldSeconds[foldSeconds.size() / 2];
    std::printf("releases %d, records %zu, rounds %d (medians)\n", count, records, rounds);
    std::printf("import (parse, classify, group): %.3f s, %.0f releases/s (goal >= 5000)\n", importMedian,
                count / importMedian);
    std::printf("baseline (case-folded copy):     %.3f s, %.0f releases/s\n", foldMedian, count / foldMedian);
    std::printf("import / baseline time ratio:    %.1f\n", importMedian / foldMedian);
    // Exits with 1 only when no bytes were folded in any round.
    return folded > 0 ? 0 : 1;
}
