#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace velmor::test {

// A real HTTP server on 127.0.0.1 for client tests. Each GET is recorded and answered by the
// responder; a responder may hold a request until release() (a server that never answers).
class HttpTestServer {
public:
    struct Request {
        std::string path;
        std::string target;                          // path with the raw query
        std::multimap<std::string, std::string> params;
        httplib::Headers headers;
    };
    using Responder = std::function<void(const Request&, httplib::Response&)>;

    HttpTestServer()
    {
        m_server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            Request recorded{req.path, req.target, {}, req.headers};
            for (const auto& [k, v] : req.params)
                recorded.params.emplace(k, v);
            Responder responder;
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(recorded);
                responder = m_responder;
            }
            if (responder)
                responder(recorded, res);
        });
        // The socket listens once bound; connections wait in the backlog until the loop runs.
        // One request per connection, so stop() never waits out a client's idle keep-alive.
        m_server.set_keep_alive_max_count(1);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] {
            m_server.listen_after_bind();
            m_listenerDone = true;
        });
        // stop() does nothing until the accept loop reports itself running: a test that
        // ends at once would otherwise leave the thread in accept() and the join hanging.
        while (!m_server.is_running() && !m_listenerDone)
            std::this_thread::yield();
    }

    ~HttpTestServer()
    {
        release();
        m_server.stop();
        m_thread.join();
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    void respond(Responder responder)
    {
        std::lock_guard lock(m_mutex);
        m_responder = std::move(responder);
    }

    // Answers every request with this status and body.
    void respondWith(int status, std::string body, std::string type = "application/json")
    {
        respond([status, body, type](const Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, type.c_str());
        });
    }

    // Blocks the calling handler until release() or the server's end.
    void holdUntilReleased()
    {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_isReleased; });
    }

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_isReleased = true;
        }
        m_released.notify_all();
    }

    std::vector<Request> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_listenerDone = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_isReleased = false;
    Responder m_responder;
    std::vector<Request> m_requests;
};

} // namespace velmor::test
