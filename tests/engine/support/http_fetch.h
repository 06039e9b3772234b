#pragma once

#include <functional>
#include <future>
#include <string>

#include <httplib.h>

#include <QString>

namespace velmor::test {

struct Fetched {
    bool ok = false;          // a whole response arrived
    int status = 0;
    httplib::Headers headers;
    std::string body;

    std::string header(const std::string& name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct FetchOptions {
    std::string method = "GET";
    httplib::Headers headers;
    std::string path;                 // instead of the URL's own path
    std::size_t hangUpAfter = 0;      // GET: hang up once this many body bytes came (0: never)
};

// Runs one HTTP request on its own thread, so the Qt event loop that the engine needs
// keeps turning on the test's thread while the request waits.
std::future<Fetched> fetchAsync(const QString& url, FetchOptions options = {});

// Waits for the request while the event loop runs; fails the test after the bound.
Fetched fetch(const QString& url, FetchOptions options = {});
bool await(std::future<Fetched>& pending, int timeoutMs = 20000);

// Runs the event loop until the condition holds or the bound passes.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

} // namespace velmor::test
