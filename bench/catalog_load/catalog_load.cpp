// The hosted catalog under load, two tools in one:
//
//   catalog_load fill --store=STORE [--releases=1000000]
//       fills a store (sqlite:FILE or postgresql://...) with the generated feed, in pages of
//       100 releases per transaction as the service imports them;
//   catalog_load load --urls=URL[,URL...] --viewers=N [--seconds=20]
//       N simulated viewers replay the app's requests against the service processes (taken in
//       turn, as a load balancer would): a start page (six requests at once), two text
//       searches and a category page, again and again. Prints one JSON line: requests, the
//       rate, p50/p95/p99 in ms and the failures.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "catalog/store/open_catalog_store.h"
#include "generated_feed.h"

namespace {

using Clock = std::chrono::steady_clock;

// Scans the arguments from the third one on, skipping the program name and the mode, and returns
// the text after the first one that starts with name plus "="; for example "--viewers=8" gives "8"
// for "--viewers". A bare "--viewers" with no "=" does not match, and the fallback is returned.
std::string option(int argc, char** argv, const std::string& name, const std::string& fallback)
{
    for (int i = 2; i < argc; ++i)
        if (std::strncmp(argv[i], (name + "=").c_str(), name.size() + 1) == 0)
            return argv[i] + name.size() + 1;
    return fallback;
}

int fill(const std::string& storeText, int count)
{
    const auto store = velmor::catalog::openCatalogStore(storeText);
    // parseAll keeps only the items that convert to a release, so releases.size(), which is what
    // gets printed, can be below count.
    const auto releases = velmor::bench::parseAll(velmor::bench::generatedFeed(count));
    // The clock starts after generating and parsing, so the printed rate covers the store writes
    // alone.
    const auto start = Clock::now();
    constexpr std::size_t page = 100;
    for (std::size_t first = 0; first < releases.size(); first += page) {
        // Clamps the last page: 250 releases give pages [0,100), [100,200) and [200,250).
        const auto last = std::min(releases.size(), first + page);
        store->upsertReleases({releases.begin() + static_cast<std::ptrdiff_t>(first),
                               releases.begin() + static_cast<std::ptrdiff_t>(last)},
                              velmor::bench::importMs);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("{\"releases\": %zu, \"seconds\": %.1f, \"per_second\": %.0f}\n", releases.size(), seconds,
                static_cast<double>(releases.size()) / seconds);
    return 0;
}

// The round-robin indices below use % 5, % 8 and % 4, so changing the length of categories, texts
// or sorts needs the matching modulus changed too.
const char* categories[] = {"Зарубежные фильмы", "Наши фильмы", "Зарубежные сериалы", "Наши сериалы", "Мультипликация"};
const char* texts[] = {"дюна", "ёлки 12", "master", "одни из нас", "кух", "the green mile 100", "чебурашка 3999",
                       "нет такого названия"};
const char* sorts[] = {"seeds", "date", "size", "leech"};

// Shared by every viewer thread. Each viewer takes the lock once, after its loop, to merge its own
// times and failures, so no lock is held while requests run.
struct Tally {
    std::mutex lock;
    std::vector<double> ms;
    long failures = 0;
};

int load(const std::vector<std::string>& urls, int viewers, int seconds)
{
    Tally tally;
    // Read only at the top of each round, so a round in progress still finishes after the sleep
    // ends.
    std::atomic<bool> stop = false;
    // A single counter for all viewers and their start-page threads. Every request takes the next
    // value modulo the URL count, which spreads consecutive requests over the processes in turn.
    // It is atomic because the page threads increment it concurrently.
    std::atomic<unsigned> turn = 0;
    auto viewer = [&](int id) {
        // One keep-alive client per URL, kept for the viewer's whole run, serves the three
        // follow-up requests of each round.
        std::vector<std::unique_ptr<httplib::Client>> clients;
        for (const std::string& url : urls) {
            clients.push_back(std::make_unique<httplib::Client>(url));
            clients.back()->set_keep_alive(true);
            clients.back()->set_read_timeout(30, 0);
        }
        std::vector<double> mine;
        long failed = 0;
        // Times every request, failed ones included, so failures also show up in the latency
        // figures.
        auto ask = [&](httplib::Client& client, httplib::Params params) {
            const auto start = Clock::now();
            const auto res = client.Get("/api/vm/search", params, httplib::Headers{});
            mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (!res || res->status != 200)
                ++failed;
        };
        // Starting round at id staggers the viewers: viewer 2 begins with sort "size" and text 2,
        // while viewer 0 begins with "seeds" and text 0.
        for (unsigned round = static_cast<unsigned>(id); !stop; ++round) {
            const std::string sort = sorts[round % 4];
            // The start page: six requests at once, each on a connection of its own.
            std::vector<std::thread> page;
            // One vector per page thread, so the six threads write to separate slots without a
            // lock; they are merged into mine only after the join.
            std::vector<std::vector<double>> pageTimes(6);
            std::atomic<long> pageFailures = 0;
            for (int i = 0; i < 6; ++i)
                page.emplace_back([&, i] {
                    httplib::Client client(urls[turn++ % urls.size()]);
                    client.set_read_timeout(30, 0);
                    httplib::Params params{{"q", ""}, {"sort", sort}};
                    // Request 0 is the list without a category; requests 1 to 5 take categories 0
                    // to 4.
                    if (i > 0)
                        params.emplace("category", categories[i - 1]);
                    const auto start = Clock::now();
                    const auto res = client.Get("/api/vm/search", params, httplib::Headers{});
                    pageTimes[static_cast<std::size_t>(i)].push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    if (!res || res->status != 200)
                        ++pageFailures;
                });
            for (auto& request : page)
                request.join();
            for (const auto& times : pageTimes)
                mine.insert(mine.end(), times.begin(), times.end());
            failed += pageFailures;
            ask(*clients[turn++ % clients.size()], {{"q", texts[round % 8]}, {"sort", "seeds"}});
            // The second search is offset by 3, so round 0 searches texts 0 and 3.
            ask(*clients[turn++ % clients.size()], {{"q", texts[(round + 3) % 8]}, {"sort", sort}});
            ask(*clients[turn++ % clients.size()], {{"q", ""}, {"sort", sort}, {"category", categories[round % 5]}});
        }
        std::lock_guard lock(tally.lock);
        tally.ms.insert(tally.ms.end(), mine.begin(), mine.end());
        tally.failures += failed;
    };
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < viewers; ++i)
        threads.emplace_back(viewer, i);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));  // the length of the run, not a wait for an event
    stop = true;
    for (auto& thread : threads)
        thread.join();
    // Measured after the join, so elapsed also includes the rounds that were still finishing when
    // stop was set; the rate is computed against it.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    auto& ms = tally.ms;
    std::sort(ms.begin(), ms.end());
    // Takes index floor(p·(n−1)) in the sorted times: with 1000 samples, p95 reads index 949. No
    // samples give 0.
    auto at = [&](double p) { return ms.empty() ? 0.0 : ms[static_cast<std::size_t>(p * static_cast<double>(ms.size() - 1))]; };
    std::printf("{\"viewers\": %d, \"requests\": %zu, \"per_second\": %.1f, \"p50_ms\": %.2f, \"p95_ms\": %.2f, "
                "\"p99_ms\": %.2f, \"failures\": %ld, \"seconds\": %.2f}\n",
                viewers, ms.size(), static_cast<double>(ms.size()) / elapsed, at(0.5), at(0.95), at(0.99),
                tally.failures, elapsed);
    // The exit status is 1 if any request failed, even when the JSON line was printed.
    return tally.failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "fill")
        return fill(option(argc, argv, "--store", ""), std::stoi(option(argc, argv, "--releases", "1000000")));
    if (mode == "load") {
        std::vector<std::string> urls;
        std::stringstream list(option(argc, argv, "--urls", ""));
        // Splits on commas: "a,,b" yields an empty middle URL, while a trailing comma adds
        // nothing.
        for (std::string url; std::getline(list, url, ',');)
            urls.push_back(url);
        if (!urls.empty())
            return load(urls, std::stoi(option(argc, argv, "--viewers", "1")),
                        std::stoi(option(argc, argv, "--seconds", "20")));
    }
    // Reached for an unknown mode, and for load with no URLs.
    std::fprintf(stderr, "usage: catalog_load fill --store=STORE [--releases=N] | load --urls=URL[,URL] --viewers=N [--seconds=S]\n");
    return 2;
}
