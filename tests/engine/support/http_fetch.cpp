/*
 * Runs HTTP requests through httplib on worker threads while the test thread keeps processing Qt
 * events, so a server driven by that thread's event loop can answer. fetchAsync starts a request,
 * await polls its future from inside QTest::qWaitFor, and fetch joins the two.
 */
#include "engine/support/http_fetch.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QUrl>

namespace velmor::test {

std::future<Fetched> fetchAsync(const QString& url, FetchOptions options)
{
    const QUrl parsed(url);
    const std::string host = parsed.host().toStdString();
    const int port = parsed.port();
    const std::string path = options.path.empty() ? parsed.path(QUrl::FullyEncoded).toStdString() : options.path;
    // Everything the thread needs is captured by value, so the caller's URL and options may go
    // away before the request runs.
    return std::async(std::launch::async, [host, port, path, options]() {
        httplib::Client client(host, port);
        client.set_read_timeout(30);
        Fetched fetched;
        std::size_t received = 0;
        httplib::Result result = options.method == "HEAD"
            ? client.Head(path.c_str(), options.headers)
            : client.Get(
                path.c_str(), options.headers,
                [&](const httplib::Response& response) {
                    fetched.status = response.status;
                    fetched.headers = response.headers;
                    return true;
                },
                [&](const char* data, std::size_t length) {
                    fetched.body.append(data, length);
                    received += length;
                    // Bytes are appended before the check, so the body can pass the limit: with
                    // hangUpAfter 1000 and two 600-byte chunks, the second returns false, 1200
                    // bytes are kept and ok stays false.
                    return options.hangUpAfter == 0 || received < options.hangUpAfter;
                });
        if (result) {
            fetched.ok = true;
            fetched.status = result->status;
            fetched.headers = result->headers;
        }
        return fetched;
    });
}

bool await(std::future<Fetched>& pending, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeoutMs);
}

Fetched fetch(const QString& url, FetchOptions options)
{
    std::future<Fetched> pending = fetchAsync(url, std::move(options));
    if (!await(pending))
        ADD_FAILURE() << "no response from " << url.toStdString();
    // get() still waits for the worker thread when await ran out of time.
    return pending.get();
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace velmor::test
