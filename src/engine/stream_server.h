#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
struct Request;
struct Response;
}

namespace velmor {

class HttpConnection;
class StreamSource;

// The local HTTP server behind stream URLs: 127.0.0.1 only, one random token per stream
// in the path, and nothing else on disk reachable. Each connection has its own thread;
// a request waits for the pieces it needs and then sends them from disk, and a player
// may pause reading for as long as it likes.
//
// Any local process can connect, so connections are bounded: a request head must arrive
// whole within a few seconds (also after the previous response: idle keep-alive), and
// at most kMaxConnections are open. When they all are, a new connection takes the place
// of the one that has waited longest for a request head; when every one is busy serving,
// the new one is refused at once. A player, which sends its request as it connects,
// therefore always gets a connection, however many idle or slow ones others hold.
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

    static constexpr int kMaxConnections = 64;

private:
    class Http;
    struct Open {
        std::shared_ptr<HttpConnection> connection;
        bool waiting = true;   // for a request head, since `since`
        std::chrono::steady_clock::time_point since;
    };

    void acceptLoop();
    void admit(int fd);
    void runConnection(std::shared_ptr<HttpConnection> connection);
    void setWaiting(const HttpConnection* connection, bool waiting);
    void stop();
    void serve(const httplib::Request& request, httplib::Response& response);
    bool hostAllowed(const httplib::Request& request) const;
    std::shared_ptr<StreamSource> find(const std::string& token) const;

    std::unique_ptr<Http> m_http;
    int m_listener = -1;
    std::thread m_acceptor;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<StreamSource>> m_streams;   // by token

    std::mutex m_connectionsMutex;
    std::condition_variable m_connectionsDone;
    std::map<const HttpConnection*, Open> m_open;   // connections counted against the limit
    int m_threads = 0;                               // connection threads still running
};

} // namespace velmor
