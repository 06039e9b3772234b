#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace velmor {

class StreamSource;

// The local HTTP server behind stream URLs: 127.0.0.1 only, one random token per stream
// in the path, and nothing else on disk reachable. Requests run on the server's own
// worker threads; each waits for the pieces it needs and then sends them from disk.
class StreamServer {
public:
    StreamServer();
    ~StreamServer();

    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    // Listens on 127.0.0.1 at `port`, or at a free port for 0. Throws EngineError.
    void start(int port = 0);
    int port() const { return m_port; }

    // Serves the source under a new token; returns http://127.0.0.1:PORT/TOKEN/NAME.
    std::string publish(std::shared_ptr<StreamSource> source);
    // Stops serving the stream behind that URL; requests that wait for pieces end now.
    void withdraw(const std::string& url);

    // The content type players expect for the file name's extension.
    static std::string contentType(const std::string& fileName);

private:
    void serve(const httplib::Request& request, httplib::Response& response);
    bool hostAllowed(const std::string& host) const;
    std::shared_ptr<StreamSource> find(const std::string& token) const;

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<StreamSource>> m_streams;   // by token
};

} // namespace velmor
