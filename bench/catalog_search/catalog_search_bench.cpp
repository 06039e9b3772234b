// The catalog service's answers from the SQLite store beside the embedded in-memory index, on
// the same records, over HTTP as the app asks: the start page (six requests at once: the list
// without category and one per video category) and typed text queries. Also how fast a feed
// of releases is parsed, grouped and stored, beside parsing alone in the same run.
//
//   build/bin/catalog_search_bench [--releases=100000] [--rounds=40]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "catalog/catalog_server.h"
#include "catalog/import/catalog_release.h"
#include "catalog/store/sqlite_catalog_store.h"
#include "generated_feed.h"

namespace {

using namespace velmor::bench;
using Clock = std::chrono::steady_clock;
using namespace velmor::catalog;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The CPU time of this process so far: on a machine shared with other work, wall time also
// holds the time spent waiting for a core.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

int intOption(int argc, char** argv, const char* name, int fallback)
{
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            return std::max(1, std::atoi(argv[i] + length + 1));
    }
    return fallback;
}

std::string get(const std::string& base, const httplib::Params& params)
{
    httplib::Client client(base);
    const auto res = client.Get("/api/vm/search", params, httplib::Headers{});
    if (!res || res->status != 200) {
        std::fprintf(stderr, "search failed on %s\n", base.c_str());
        std::exit(1);
    }
    return res->body;
}

struct Latencies {
    std::vector<double> request; // ms, one per request
    std::vector<double> page;    // ms, one per start page (all six answered)
};

// One start page: six requests at once, as the app sends them.
void startPage(const std::string& base, const std::string& sort, Latencies& out)
{
    const char* categories[] = {"", "Зарубежные фильмы", "Наши фильмы", "Зарубежные сериалы", "Наши сериалы",
                                "Мультипликация"};
    std::vector<double> times(6);
    const auto pageStart = Clock::now();
    std::vector<std::thread> requests;
    for (std::size_t i = 0; i < 6; ++i) {
        requests.emplace_back([&, i] {
            httplib::Params params{{"q", ""}, {"sort", sort}};
            if (*categories[i])
                params.emplace("category", categories[i]);
            const auto start = Clock::now();
            get(base, params);
            times[i] = seconds(Clock::now() - start) * 1000;
        });
    }
    for (auto& request : requests)
        request.join();
    out.page.push_back(seconds(Clock::now() - pageStart) * 1000);
    out.request.insert(out.request.end(), times.begin(), times.end());
}

const char* textQueries[] = {"дюна",   "ДЮНА 12", "master", "ёлки",     "елки 3",  "одни из нас", "the last of us",
                             "кух",    "ду",      "x",      "пацана 7", "green",   "Зеленая миля 100",
                             "нет такого названия",  "2024",   "чебурашка 3999"};

void textRound(const std::string& base, Latencies& out)
{
    for (const char* q : textQueries) {
        const auto start = Clock::now();
        get(base, {{"q", q}, {"sort", "seeds"}});
        out.request.push_back(seconds(Clock::now() - start) * 1000);
    }
}

// p95 of each text query, from rounds of textRound.
void reportEachQuery(const char* what, const Latencies& text)
{
    const std::size_t kinds = std::size(textQueries);
    std::printf("%s, p95 per text query (ms):", what);
    for (std::size_t k = 0; k < kinds; ++k) {
        std::vector<double> times;
        for (std::size_t i = k; i < text.request.size(); i += kinds)
            times.push_back(text.request[i]);
        std::printf(" \"%s\" %.1f;", textQueries[k], percentile(times, 0.95));
    }
    std::printf("\n");
}

void report(const char* what, const Latencies& memory, const Latencies& sqlite, bool pages)
{
    const double m50 = percentile(memory.request, 0.5), m95 = percentile(memory.request, 0.95);
    const double s50 = percentile(sqlite.request, 0.5), s95 = percentile(sqlite.request, 0.95);
    std::printf("%s, per request (ms): in-memory p50 %.2f p95 %.2f | sqlite p50 %.2f p95 %.2f | "
                "sqlite/in-memory p50 %.2f p95 %.2f\n",
                what, m50, m95, s50, s95, s50 / m50, s95 / m95);
    if (pages) {
        const double pm = percentile(memory.page, 0.95), ps = percentile(sqlite.page, 0.95);
        std::printf("%s, whole page p95 (ms): in-memory %.2f | sqlite %.2f | ratio %.2f\n", what, pm, ps, ps / pm);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int count = intOption(argc, argv, "--releases", 100000);
    const int rounds = intOption(argc, argv, "--rounds", 40);
    const auto folder = std::filesystem::temp_directory_path() / ("velmor-catalog-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    // Import: parsing alone is the baseline; the store's time includes it, in pages of 100
    // releases (one Torznab answer) per transaction, as the service imports them.
    const std::vector<TorznabItem> items = generatedFeed(count);
    auto start = Clock::now();
    double cpuStart = cpuSeconds();
    const std::vector<CatalogRelease> parsedOnce = parseAll(items);
    const double parseSeconds = seconds(Clock::now() - start);
    const double parseCpu = cpuSeconds() - cpuStart;
    auto store = std::make_shared<SqliteCatalogStore>(SqliteCatalogStore::Options{(folder / "catalog.db").string()});
    start = Clock::now();
    cpuStart = cpuSeconds();
    const std::vector<CatalogRelease> releases = parseAll(items);
    constexpr std::size_t page = 100;
    for (std::size_t first = 0; first < releases.size(); first += page) {
        const auto last = std::min(releases.size(), first + page);
        store->upsertReleases({releases.begin() + static_cast<std::ptrdiff_t>(first),
                               releases.begin() + static_cast<std::ptrdiff_t>(last)},
                              importMs);
    }
    const double storeSeconds = seconds(Clock::now() - start);
    const double storeCpu = cpuSeconds() - cpuStart;

    // The in-memory index gets the very records the store holds, in the store's order.
    StoreQuery everything;
    everything.limit = static_cast<std::size_t>(count);
    const auto all = nlohmann::ordered_json::parse(store->search(everything));
    const std::string catalogFile = (folder / "catalog.json").string();
    std::ofstream(catalogFile) << all.dump();
    std::printf("releases %d (%zu with a catalog category), records %zu, rounds %d\n", count, parsedOnce.size(),
                all["results"].size(), rounds);
    std::printf("import: parse only %.0f releases/s (%.2f s) | parse + group + store %.0f releases/s (%.2f s) | "
                "time ratio %.2f (goal >= 5000/s)\n",
                count / parseSeconds, parseSeconds, count / storeSeconds, storeSeconds, storeSeconds / parseSeconds);
    std::printf("import by CPU time: parse only %.0f releases/s | parse + group + store %.0f releases/s | ratio %.2f\n",
                count / parseCpu, count / storeCpu, storeCpu / parseCpu);

    CatalogServer::Options memoryOptions;
    memoryOptions.catalogPath = catalogFile;
    CatalogServer memoryServer(memoryOptions);
    CatalogServer::Options storeOptions;
    storeOptions.store = store;
    CatalogServer storeServer(storeOptions);
    memoryServer.start();
    storeServer.start();

    // Warm-up: one of everything on each, then rounds that alternate the two servers so a
    // change in the machine's load touches both alike.
    Latencies ignored, memoryPages, storePages, memoryText, storeText;
    for (const auto* server : {&memoryServer, &storeServer}) {
        startPage(server->baseUrl(), "seeds", ignored);
        textRound(server->baseUrl(), ignored);
    }
    const char* sorts[] = {"seeds", "date", "size", "leech"};
    for (int round = 0; round < rounds; ++round) {
        const char* sort = sorts[round % 4];
        startPage(memoryServer.baseUrl(), sort, memoryPages);
        startPage(storeServer.baseUrl(), sort, storePages);
        textRound(memoryServer.baseUrl(), memoryText);
        textRound(storeServer.baseUrl(), storeText);
    }
    report("start page (6 at once)", memoryPages, storePages, true);
    report("text queries", memoryText, storeText, false);
    reportEachQuery("in-memory", memoryText);
    reportEachQuery("sqlite", storeText);
    std::printf("goal: p95 <= 20 ms\n");

    memoryServer.stop();
    storeServer.stop();
    store.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
