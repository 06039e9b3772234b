#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "support/http_test_server.h"

namespace velmor::test {

// Bodies that pass a client's size cap, for an HttpTestServer: `prefix` and then blanks,
// either without end (chunked, no length) or up to a declared Content-Length. Each answer
// counts the bytes it has handed to the socket, so a test can tell that the client stopped
// reading, not only that it reported a failure. The server itself gives up after
// `stopAfter` bytes, so that a client without a cap fails its test instead of the machine.
struct OversizedBody {
    std::string type = "application/json";
    std::string prefix;
    std::int64_t declaredLength = -1;   // -1: no length, the body never ends
    std::int64_t stopAfter = 256LL * 1024 * 1024;

    void serve(HttpTestServer& server) const
    {
        auto sent = m_sent;
        server.respond([body = *this, sent](const HttpTestServer::Request&, httplib::Response& res) {
            auto provide = [body, sent](std::size_t offset, std::size_t end, httplib::DataSink& sink) {
                static const std::string blanks(64 * 1024, ' ');
                if (end <= offset)
                    return false;
                if (offset >= static_cast<std::size_t>(body.stopAfter)) {
                    sink.done();   // a short body: the declared length is not reached
                    return false;
                }
                std::string chunk;
                if (offset < body.prefix.size())
                    chunk = body.prefix.substr(offset);
                else
                    chunk = blanks.substr(0, std::min(blanks.size(), end - offset));
                chunk.resize(std::min(chunk.size(), end - offset));
                if (!sink.write(chunk.data(), chunk.size()))
                    return false;
                *sent += static_cast<std::int64_t>(chunk.size());
                return true;
            };
            res.status = 200;
            if (body.declaredLength < 0) {
                res.set_chunked_content_provider(body.type, [provide](std::size_t offset, httplib::DataSink& sink) {
                    return provide(offset, SIZE_MAX, sink);
                });
            } else {
                const auto length = static_cast<std::size_t>(body.declaredLength);
                res.set_content_provider(length, body.type,
                                         [provide, length](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                             return provide(offset, length, sink);
                                         });
            }
        });
    }

    // Bytes the server has written so far, over all answers.
    std::int64_t sent() const { return *m_sent; }

    // Shared with the server's handler, which outlives no test.
    std::shared_ptr<std::atomic<std::int64_t>> m_sent = std::make_shared<std::atomic<std::int64_t>>(0);
};

} // namespace velmor::test
